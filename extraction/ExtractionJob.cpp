#include "extraction/ExtractionJob.h"

#include "extraction/ConversionChoices.h"
#include "extraction/Logging.h"
#include "imageio/NetpbmFile.h"
#include "system/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <filesystem>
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

// pdfimages says one of these through poppler's error(), after "Command
// Line Error: ", and ends with status 99, when the first page asked for
// lies past the document's last: "Wrong page range given:
// the first page (7) can not be larger then the number of pages in the
// document (6)." or, once it has cut the last page down to the document's,
// "... can not be after the last page (6).". The number of pages, or 0 for
// any other line.
int pagesWhenRangeRefused(const QByteArray& line)
{
    static const QRegularExpression refused(
        QStringLiteral("^(?:Command Line Error: )?Wrong page range given: the first page "
                       "\\(\\d+\\) can not be (?:larger then the "
                       "number of pages in the document|after the last page) \\((\\d+)\\)"));
    const QRegularExpressionMatch match = refused.match(QString::fromLocal8Bit(line));
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// The name of the image file that a line of the tool's messages says it
// could not write; empty for any other line.
QString fileNotWritten(const QByteArray& line)
{
    const QRegularExpressionMatch match = notWrittenLine().match(QString::fromLocal8Bit(line));
    return match.hasMatch() ? QFileInfo(match.captured(1)).fileName() : QString();
}
} // namespace

ExtractionJob::FolderState ExtractionJob::toolFilesIn(const QString& folder, bool withJpeg)
{
    return stateOf(ConversionPass::listIntermediates(folder, withJpeg));
}

bool ExtractionJob::keepsToolJpeg(const ExtractionOptions& options, OutputType type)
{
    return options.keepJpeg && type == OutputType::Jpg;
}

void ExtractionJob::setOptions(const ExtractionOptions& options)
{
    m_options = options.normalized();
    m_withJpeg = keepsToolJpeg(m_options, m_type);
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
    m_selection.discard();
    m_listing.waitForDone();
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
    else if (m_plainTool)
        m_plainTool->kill();
    else if (m_selection.isValid() && !m_selection.isFinished())
        m_selection.cancel();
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
    if (const int pages = pagesWhenRangeRefused(line))
        m_result.pagesInPdf = pages;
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
        [folder = m_outputFolder, withJpeg = m_withJpeg](const Cancellation&) {
            return toolFilesIn(folder, withJpeg);
        },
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
    QList<FoundFile> toolFiles = ConversionPass::listIntermediates(m_outputFolder, m_withJpeg);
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
        // A JPEG file is the PDF's own stream, which the tool copies as it
        // is: nothing in it to hold its length against.
        if (!notWritten.contains(name) &&
            !name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) &&
            !Netpbm::inspect(QDir(m_outputFolder).filePath(name)))
            notWritten << name;
    }
    m_result.written = written;
    m_result.notWritten = notWritten;

    if (m_cancelRequested) {
        removeCutOffFiles();
        finish();
        return;
    }
    if (m_withJpeg && m_plainToolStarter) {
        QStringList unusual;
        for (const QString& name : std::as_const(written)) {
            if (name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) &&
                !notWritten.contains(name) &&
                !ConversionChoice::keepsAsIs(QDir(m_outputFolder).filePath(name)))
                unusual << name;
        }
        if (!unusual.isEmpty() && startPlainTool(toolFiles, unusual))
            return;
    }
    startConversion(std::move(toolFiles));
}

bool ExtractionJob::startPlainTool(QList<FoundFile> toolFiles, QStringList unusualJpegs)
{
    // Inside the output folder, so that its files move out by a rename; its
    // name matches no pattern of the tool's or the view's.
    auto folder = std::make_unique<QTemporaryDir>(
        QDir(m_outputFolder).filePath(QStringLiteral(".orvane-pixels-XXXXXX")));
    if (!folder->isValid()) {
        qCDebug(lcExtraction) << "no folder for the tool's pixels:" << folder->errorString();
        return false;
    }
    auto tool = std::make_unique<ChildProcess>();
    connect(tool.get(), &ChildProcess::ended, this, &ExtractionJob::plainToolEnded,
            Qt::QueuedConnection);
    if (!m_plainToolStarter(*tool, QDir(folder->path()).filePath(QStringLiteral("pdf")))) {
        qCDebug(lcExtraction) << "the tool did not start again for its pixels";
        return false;
    }
    m_plainTool = std::move(tool);
    m_plainToolFolder = std::move(folder);
    m_waitingFiles = std::move(toolFiles);
    m_unusualJpegs = std::move(unusualJpegs);
    if (m_plainTool->hasEnded())
        QMetaObject::invokeMethod(this, &ExtractionJob::plainToolEnded, Qt::QueuedConnection);
    return true;
}

void ExtractionJob::plainToolEnded()
{
    if (m_finished || !m_plainTool)
        return;
    QList<FoundFile> toolFiles = std::move(m_waitingFiles);
    for (const QString& name : std::as_const(m_unusualJpegs)) {
        if (m_cancelRequested)
            break;
        const QString title = FileFinder::titleOf(name);
        const QList<FoundFile> pixels =
            FileFinder::find(m_plainToolFolder->path(), title + QStringLiteral(".p*"));
        if (pixels.size() != 1 || !Netpbm::inspect(pixels[0].path)) {
            qCDebug(lcExtraction) << "no pixels of the tool's for" << name;
            continue;
        }
        const QString target = QDir(m_outputFolder).filePath(pixels[0].name);
        std::error_code error;
        std::filesystem::rename(Paths::toFilesystem(pixels[0].path), Paths::toFilesystem(target),
                                error);
        if (error) {
            qCDebug(lcExtraction) << "the tool's pixels for" << name
                                  << "stay apart:" << QString::fromStdString(error.message());
            continue;
        }
        const QString jpeg = QDir(m_outputFolder).filePath(name);
        if (!Paths::removeFile(jpeg))
            qCDebug(lcExtraction) << "a JPEG file converted from the tool's pixels stays:" << jpeg;
        for (FoundFile& file : toolFiles) {
            if (file.name == name)
                file = FoundFile{pixels[0].name, title, target, false};
        }
        m_result.written.replace(m_result.written.indexOf(name), pixels[0].name);
        ++m_result.jpegFromToolPixels;
    }
    std::sort(m_result.written.begin(), m_result.written.end());
    // Not from inside its own signal.
    m_plainTool.release()->deleteLater();
    m_plainToolFolder.reset();
    if (m_cancelRequested) {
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

    ToolFileSelection::Choices choices;
    choices.skipDuplicates = m_options.skipDuplicates;
    choices.smallerThan = m_options.skipSmall ? m_options.smallSize : 0;
    if (!ToolFileSelection::isActive(choices)) {
        startPass(std::move(toolFiles));
        return;
    }
    // Only this run's pictures are weighed; files of earlier runs are
    // converted as they always were.
    const QSet<QString> written(m_result.written.cbegin(), m_result.written.cend());
    QList<FoundFile> ofThisRun;
    for (const FoundFile& file : std::as_const(toolFiles)) {
        if (!file.isFolder && written.contains(file.name))
            ofThisRun << file;
    }
    m_selection = BackgroundTask::run(
        m_listing, this,
        [ofThisRun, choices](const Cancellation& cancel) {
            try {
                return ToolFileSelection::select(ofThisRun, choices, &cancel);
            } catch (const std::exception& error) {
                qCWarning(lcExtraction) << "no picture skipped:" << error.what();
                return ToolFileSelection::Skipped();
            }
        },
        [this, toolFiles, ofThisRun](const ToolFileSelection::Skipped& skipped) {
            selected(toolFiles, ofThisRun, skipped);
        });
}

void ExtractionJob::selected(QList<FoundFile> toolFiles, const QList<FoundFile>& ofThisRun,
                             const ToolFileSelection::Skipped& skipped)
{
    if (m_cancelRequested) {
        finish();
        return;
    }
    QSet<QString> removed;
    const auto removeAll = [&](const QList<int>& indexes, int& count) {
        for (const int index : indexes) {
            const FoundFile& file = ofThisRun[index];
            if (Paths::removeFile(file.path)) {
                removed.insert(file.name);
                ++count;
            } else {
                qCDebug(lcExtraction) << "a skipped picture stays:" << file.path;
            }
        }
    };
    removeAll(skipped.small, m_result.skippedSmall);
    removeAll(skipped.duplicates, m_result.skippedDuplicates);
    m_result.removedSkipped = QStringList(removed.cbegin(), removed.cend());
    toolFiles.removeIf([&removed](const FoundFile& file) { return removed.contains(file.name); });
    startPass(std::move(toolFiles));
}

void ExtractionJob::startPass(QList<FoundFile> toolFiles)
{
    m_pass =
        std::make_unique<ConversionPass>(m_type, m_outputFolder, std::move(toolFiles), m_workers);
    ConversionChoices choices;
    choices.jpegQuality = m_options.jpegQuality;
    choices.keepJpeg = m_withJpeg;
    m_pass->setChoices(choices);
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
    for (const QString& name : std::as_const(m_result.removedSkipped))
        kept.remove(name);
    if (m_pass) {
        m_pass->waitForFinished();
        m_converted = m_pass->handled();
        const QSet<QString> ofThisRun(m_result.written.cbegin(), m_result.written.cend());
        for (const ConversionPass::FileOutcome& outcome : m_pass->outcomes()) {
            if (outcome.kind == ConversionPass::FileOutcome::Kind::Converted) {
                ++m_result.converted;
                m_result.bilevelAsPng += outcome.bilevelAsPng ? 1 : 0;
                m_result.jpegKept += outcome.keptAsIs ? 1 : 0;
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
