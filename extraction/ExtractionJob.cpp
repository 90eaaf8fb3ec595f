#include "extraction/ExtractionJob.h"

#include "extraction/Logging.h"
#include "imageio/NetpbmFile.h"
#include "system/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <optional>

namespace {
// Often enough that the count moves while the user watches, seldom enough
// that listing a folder of thousands of files costs nothing to speak of.
constexpr int kPollMilliseconds = 250;

// pdfimages reports through poppler's error(), "I/O Error: " and the text,
// on standard error, and still ends with status 0. It writes these when it
// cannot create an image file (a folder it may not write to) and when a
// writer reports a failed write; a full disk while it writes a Netpbm file
// goes unreported, and shows only as a file shorter than its header says.
const QRegularExpression& notWrittenLine()
{
    static const QRegularExpression line(QStringLiteral(
        "^I/O Error(?: \\(\\d+\\))?: (?:Couldn't open image file|Error writing) '(.*)'\\r?$"));
    return line;
}

// poppler's tools say this when a PDF does not open with the password they
// were given, or without one, and end with status 1.
bool refusesPassword(const QByteArray& line)
{
    return line.contains("Incorrect password");
}

// The name of the image file that a line of the tool's messages says it
// could not write; empty for any other line.
QString fileNotWritten(const QByteArray& line)
{
    const QRegularExpressionMatch match = notWrittenLine().match(QString::fromLocal8Bit(line));
    return match.hasMatch() ? QFileInfo(match.captured(1)).fileName() : QString();
}
} // namespace

ExtractionJob::FolderState ExtractionJob::toolFilesIn(const QString& folder)
{
    return stateOf(ConversionPass::listIntermediates(folder));
}

ExtractionJob::FolderState ExtractionJob::stateOf(const QList<FoundFile>& toolFiles)
{
    FolderState state;
    for (const FoundFile& file : toolFiles) {
        if (file.isFolder)
            continue;
        if (const std::optional<FileStamp> stamp = FileStamp::of(file.path))
            state.insert(file.name, *stamp);
    }
    return state;
}

ExtractionJob::ExtractionJob(ChildProcess& tool, OutputType type, const QString& outputFolder,
                             FolderState before, int workers)
    : m_tool(tool), m_type(type), m_outputFolder(outputFolder), m_before(std::move(before)),
      m_workers(workers)
{
    m_poll.setInterval(kPollMilliseconds);
    connect(&m_poll, &QTimer::timeout, this, &ExtractionJob::pollFolder);
    m_listing.setMaxThreadCount(1);
}

ExtractionJob::~ExtractionJob()
{
    m_polling.discard();
}

void ExtractionJob::start()
{
    connect(&m_tool, &ChildProcess::errorLine, this, &ExtractionJob::toolSaid);
    connect(&m_tool, &ChildProcess::ended, this, &ExtractionJob::toolEnded);
    // Whatever the tool said before the job listened (it may even have
    // ended already) is in what it kept; a line heard twice counts once.
    for (const QByteArray& line : m_tool.standardError().split('\n'))
        toolSaid(line);
    if (m_tool.hasEnded()) {
        QMetaObject::invokeMethod(this, &ExtractionJob::toolEnded, Qt::QueuedConnection);
        return;
    }
    m_poll.start();
}

void ExtractionJob::cancel()
{
    if (m_finished || m_cancelRequested)
        return;
    m_cancelRequested = true;
    if (m_pass)
        m_pass->cancel();
    else
        m_tool.kill();
}

QStringList ExtractionJob::writtenSince(const FolderState& now) const
{
    QStringList written;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        const auto earlier = m_before.constFind(it.key());
        if (earlier == m_before.cend() || !earlier.value().sameContentAs(it.value()))
            written << it.key();
    }
    return written;
}

void ExtractionJob::toolSaid(const QByteArray& line)
{
    if (refusesPassword(line))
        m_result.passwordRefused = true;
    const QString name = fileNotWritten(line);
    if (!name.isEmpty() && !m_reportedNotWritten.contains(name))
        m_reportedNotWritten << name;
}

void ExtractionJob::pollFolder()
{
    if (!m_polling.isFinished())
        return;
    m_polling = BackgroundTask::run(
        m_listing, this,
        [folder = m_outputFolder](const Cancellation&) { return toolFilesIn(folder); },
        [this](const FolderState& now) { folderPolled(now); });
}

void ExtractionJob::folderPolled(const FolderState& now)
{
    // A listing taken while the tool was still running says nothing new once
    // it has ended.
    if (m_tool.hasEnded())
        return;
    const int written = int(writtenSince(now).size());
    if (written == m_filesWritten)
        return;
    m_filesWritten = written;
    emit progressed();
}

void ExtractionJob::toolEnded()
{
    if (m_finished || m_pass)
        return;
    m_poll.stop();
    m_polling.discard();
    m_result.toolOutcome = m_tool.outcome();
    // Listed once: what the tool has left is both what it wrote and what
    // the conversion starts from.
    QList<FoundFile> toolFiles = ConversionPass::listIntermediates(m_outputFolder);
    QStringList written = writtenSince(stateOf(toolFiles));
    m_filesWritten = int(written.size());
    emit progressed();

    if (!Paths::setCurrent(m_outputFolder)) {
        m_result.folderGone = !QFileInfo::exists(m_outputFolder);
        finish();
        return;
    }
    m_result.folderEntered = true;

    QStringList notWritten = m_reportedNotWritten;
    std::sort(written.begin(), written.end());
    for (const QString& name : std::as_const(written)) {
        if (!notWritten.contains(name) && !Netpbm::inspect(QDir(m_outputFolder).filePath(name)))
            notWritten << name;
    }
    m_result.written = written;
    m_result.notWritten = notWritten;

    if (m_cancelRequested) {
        removeCutOffFiles();
        finish();
        return;
    }
    startConversion(std::move(toolFiles));
}

void ExtractionJob::startConversion(QList<FoundFile> toolFiles)
{
    // What the tool failed to write stays as it is, for the user to see.
    const QSet<QString> keep(m_result.notWritten.cbegin(), m_result.notWritten.cend());
    toolFiles.removeIf([&keep](const FoundFile& file) { return keep.contains(file.name); });

    m_pass =
        std::make_unique<ConversionPass>(m_type, m_outputFolder, std::move(toolFiles), m_workers);
    connect(m_pass.get(), &ConversionPass::progressed, this, &ExtractionJob::conversionHandled);
    connect(m_pass.get(), &ConversionPass::finished, this, &ExtractionJob::finish);
    emit progressed();
    m_pass->start();
}

void ExtractionJob::conversionHandled(int handled)
{
    if (handled <= m_converted)
        return;
    m_converted = handled;
    emit progressed();
}

// The file the tool was writing when it was stopped is garbage of this
// run's making; a file that was there before the run is never touched, and
// neither is a complete one.
void ExtractionJob::removeCutOffFiles()
{
    for (const QString& name : std::as_const(m_result.notWritten)) {
        if (m_before.contains(name))
            continue;
        const QString path = QDir(m_outputFolder).filePath(name);
        if (Paths::removeFile(path))
            m_result.removedCutOff << name;
        else
            qCDebug(lcExtraction) << "a cut-off file stays:" << path;
    }
}

void ExtractionJob::finish()
{
    if (m_finished)
        return;
    QSet<QString> kept(m_result.written.cbegin(), m_result.written.cend());
    for (const QString& name : std::as_const(m_result.removedCutOff))
        kept.remove(name);
    if (m_pass) {
        m_pass->waitForFinished();
        m_converted = m_pass->handled();
        const QSet<QString> ofThisRun(m_result.written.cbegin(), m_result.written.cend());
        for (const ConversionPass::FileOutcome& outcome : m_pass->outcomes()) {
            if (outcome.kind == ConversionPass::FileOutcome::Kind::Converted) {
                ++m_result.converted;
                kept.remove(outcome.name);
            } else if (outcome.kind == ConversionPass::FileOutcome::Kind::Failed &&
                       ofThisRun.contains(outcome.name)) {
                m_result.conversionFailures << outcome;
            }
        }
    }
    m_result.keptToolFiles = int(kept.size());
    m_result.cancelled = m_cancelRequested;
    m_finished = true;
    emit finished();
}
