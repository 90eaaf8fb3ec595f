#include "engine/ExtractionJob.h"

#include "engine/ConversionChoices.h"
#include "engine/FinishedToolFiles.h"
#include "engine/Logging.h"
#include "engine/OutputTypeInfo.h"
#include "engine/ToolMessages.h"
#include "imageio/NetpbmFile.h"
#include "system/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <filesystem>
#include <optional>

namespace {
// Often enough that the count moves while the user watches, seldom enough
// that listing a folder of thousands of files costs nothing to speak of.
constexpr int kPollMilliseconds = 250;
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

ConversionChoices ExtractionJob::conversionChoices() const
{
    ConversionChoices choices;
    choices.jpegQuality = m_options.jpegQuality;
    choices.keepJpeg = m_withJpeg;
    return choices;
}

ToolFileSelection::Choices ExtractionJob::selectionChoices() const
{
    ToolFileSelection::Choices choices;
    choices.skipDuplicates = m_options.skipDuplicates;
    choices.smallerThan = m_options.skipSmall ? m_options.smallSize : 0;
    return choices;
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
    : ExtractionJob(std::make_unique<SingleToolRun>(tool), nullptr, type, outputFolder,
                    std::move(before), workers)
{
}

ExtractionJob::ExtractionJob(ToolRun& tool, OutputType type, const QString& outputFolder,
                             FolderState before, int workers)
    : ExtractionJob(nullptr, &tool, type, outputFolder, std::move(before), workers)
{
}

ExtractionJob::ExtractionJob(std::unique_ptr<ToolRun> ownRun, ToolRun* tool, OutputType type,
                             const QString& outputFolder, FolderState before, int workers)
    : m_ownRun(std::move(ownRun)), m_tool(m_ownRun ? *m_ownRun : *tool), m_type(type),
      m_outputFolder(outputFolder), m_before(std::move(before)), m_workers(workers)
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
    connect(&m_tool, &ToolRun::errorLine, this, &ExtractionJob::toolSaid);
    connect(&m_tool, &ToolRun::ended, this, &ExtractionJob::toolEnded);
    // Whatever the tool said before the job listened (it may even have
    // ended already) is in what it kept; a line heard twice counts once.
    for (const QByteArray& line : m_tool.standardError().split('\n'))
        toolSaid(line);
    if (m_tool.hasEnded()) {
        QMetaObject::invokeMethod(this, &ExtractionJob::toolEnded, Qt::QueuedConnection);
        return;
    }
    // Skipping repeated or small pictures weighs all of the run's files
    // before any is converted, so those runs convert after the tool.
    if (m_type != OutputType::Pbm && OutputTypes::info(m_type) &&
        !ToolFileSelection::isActive(selectionChoices())) {
        m_early = ConversionPass::open(m_type, m_outputFolder, m_workers);
        m_early->setChoices(conversionChoices());
        connect(m_early.get(), &ConversionPass::progressed, this,
                &ExtractionJob::conversionHandled);
        connect(m_early.get(), &ConversionPass::finished, this, &ExtractionJob::passFinished);
    }
    m_poll.start();
}

void ExtractionJob::cancel()
{
    if (m_finished || m_cancelRequested)
        return;
    m_cancelRequested = true;
    if (m_early)
        m_early->cancel();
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

// The files the tool has written: those converted already are gone, or
// rewritten in place, and their results, which the tool's pattern may
// match (PNG), are none of its.
QStringList ExtractionJob::writtenByTool(const FolderState& now) const
{
    QStringList written = writtenSince(now);
    written.removeIf([this](const QString& name) {
        return m_earlyResults.contains(name) && !m_earlyNames.contains(name);
    });
    for (const QString& name : std::as_const(m_earlyNames)) {
        if (!written.contains(name))
            written << name;
    }
    return written;
}

void ExtractionJob::toolSaid(const QByteArray& line)
{
    if (ToolMessages::refusesPassword(line))
        m_result.passwordRefused = true;
    if (const int pages = ToolMessages::pagesWhenRangeRefused(line))
        m_result.pagesInPdf = pages;
    const QString path = ToolMessages::pathNotWritten(line);
    const QString name = path.isEmpty() ? QString() : QFileInfo(path).fileName();
    if (!name.isEmpty() && !m_reportedNotWritten.contains(name))
        m_reportedNotWritten << name;
}

void ExtractionJob::pollFolder()
{
    if (!m_polling.isFinished())
        return;
    struct Listing
    {
        QList<FoundFile> files;
        FolderState state;
        int staged = 0;
    };
    m_polling = BackgroundTask::run(
        m_listing, this,
        [folder = m_outputFolder, withJpeg = m_withJpeg,
         stagingFolders = m_tool.stagingFolders()](const Cancellation&) {
            Listing now;
            now.files = ConversionPass::listIntermediates(folder, withJpeg);
            now.state = stateOf(now.files);
            // Listed after the output folder: a file that moves in meanwhile
            // is missed until the next listing, never counted twice.
            for (const QString& staging : stagingFolders) {
                for (const FoundFile& file : FileFinder::find(staging, QStringLiteral("pdf-*")))
                    now.staged += file.isFolder ? 0 : 1;
            }
            return now;
        },
        [this](const Listing& now) { folderPolled(now.files, now.state, now.staged); });
}

void ExtractionJob::folderPolled(const QList<FoundFile>& files, const FolderState& now, int staged)
{
    // A listing taken while the tool was still running says nothing new once
    // it has ended.
    if (m_tool.hasEnded())
        return;
    if (m_early && !m_cancelRequested)
        convertFinishedFiles(files, now);
    const int written = int(writtenByTool(now).size()) + staged;
    if (written == m_filesWritten)
        return;
    m_filesWritten = written;
    emit progressed();
}

void ExtractionJob::convertFinishedFiles(const QList<FoundFile>& files, const FolderState& now)
{
    const QStringList written = writtenByTool(now);
    QSet<QString> passedOver = m_earlyNames;
    passedOver.unite(QSet<QString>(m_reportedNotWritten.cbegin(), m_reportedNotWritten.cend()));
    const FinishedToolFiles::Ready ready = FinishedToolFiles::select(
        *OutputTypes::info(m_type), files, QSet<QString>(written.cbegin(), written.cend()),
        m_before.keys(), passedOver);
    for (const FoundFile& file : ready.files)
        m_earlyNames.insert(file.name);
    m_earlyResults.unite(QSet<QString>(ready.results.cbegin(), ready.results.cend()));
    m_early->add(ready.files);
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
    QStringList written = writtenByTool(stateOf(toolFiles));
    m_filesWritten = int(written.size());
    if (m_early)
        m_early->close();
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
        if (!notWritten.contains(name) && !m_earlyNames.contains(name) &&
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
        qCDebug(lcEngine) << "no folder for the tool's pixels:" << folder->errorString();
        return false;
    }
    auto tool = std::make_unique<ChildProcess>();
    connect(tool.get(), &ChildProcess::ended, this, &ExtractionJob::plainToolEnded,
            Qt::QueuedConnection);
    if (!m_plainToolStarter(*tool, QDir(folder->path()).filePath(QStringLiteral("pdf")))) {
        qCDebug(lcEngine) << "the tool did not start again for its pixels";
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
            qCDebug(lcEngine) << "no pixels of the tool's for" << name;
            continue;
        }
        const QString target = QDir(m_outputFolder).filePath(pixels[0].name);
        std::error_code error;
        std::filesystem::rename(Paths::toFilesystem(pixels[0].path), Paths::toFilesystem(target),
                                error);
        if (error) {
            qCDebug(lcEngine) << "the tool's pixels for" << name
                              << "stay apart:" << QString::fromStdString(error.message());
            continue;
        }
        const QString jpeg = QDir(m_outputFolder).filePath(name);
        if (!Paths::removeFile(jpeg))
            qCDebug(lcEngine) << "a JPEG file converted from the tool's pixels stays:" << jpeg;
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
    toolFiles.removeIf([this, &keep](const FoundFile& file) {
        return keep.contains(file.name) || m_earlyNames.contains(file.name) ||
               m_earlyResults.contains(file.name);
    });

    const ToolFileSelection::Choices choices = selectionChoices();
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
                qCWarning(lcEngine) << "no picture skipped:" << error.what();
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
                qCDebug(lcEngine) << "a skipped picture stays:" << file.path;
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
    m_pass->setChoices(conversionChoices());
    connect(m_pass.get(), &ConversionPass::progressed, this, &ExtractionJob::conversionHandled);
    connect(m_pass.get(), &ConversionPass::finished, this, &ExtractionJob::passFinished);
    emit progressed();
    m_pass->start();
}

void ExtractionJob::conversionHandled()
{
    const int handled = (m_pass ? m_pass->handled() : 0) + (m_early ? m_early->handled() : 0);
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
            qCDebug(lcEngine) << "a cut-off file stays:" << path;
    }
}

// Once both the pass after the tool and the files converted while it ran
// are done.
void ExtractionJob::passFinished()
{
    if (!m_pass || !m_pass->isFinished() || (m_early && !m_early->isFinished()))
        return;
    finish();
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
    m_converted = 0;
    const QSet<QString> ofThisRun(m_result.written.cbegin(), m_result.written.cend());
    for (ConversionPass* pass : {m_early.get(), m_pass.get()}) {
        if (!pass)
            continue;
        pass->waitForFinished();
        m_converted += pass->handled();
        for (const ConversionPass::FileOutcome& outcome : pass->outcomes()) {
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
