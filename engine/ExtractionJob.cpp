/*
 * Runs one extraction as a chain in which the end of each step calls the method that starts the
 * next: start(), launched(), follow(), followed(), then rerunEnded() or straight on to
 * removeSkipped(), skippedRemoved() and startPass(). Files pass along in m_toolFiles, which each
 * stage narrows or renames, while results gather in m_outcome. Every way out, be it failure,
 * cancellation or success, goes through conclude(), and finishWhenIdle() holds back finished()
 * until the conversion running beside the tool has ended too. Cancelling sets a flag that the
 * methods after the tool's end test before going on.
 */
#include "engine/ExtractionJob.h"

#include "engine/ConversionBehindTool.h"
#include "engine/ConversionPass.h"
#include "engine/ConversionRules.h"
#include "engine/OutputTypeInfo.h"
#include "engine/PageLookup.h"
#include "engine/SkipRemoval.h"
#include "engine/StagingFolder.h"
#include "engine/ToolFollower.h"
#include "engine/ToolLaunch.h"
#include "system/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cerrno>

// m_tool stays null here, which is how start() knows that it has to launch the tool itself.
ExtractionJob::ExtractionJob(ExtractionRequest request, int workers)
    : m_request(std::move(request)), m_workers(workers)
{
    m_request.options = m_request.options.normalized();
    m_request.pdfPath = QFileInfo(m_request.pdfPath).absoluteFilePath();
    m_request.outputFolder = QFileInfo(m_request.outputFolder).absoluteFilePath();
}

// Wraps the caller's process in a SingleToolRun that the job owns, so that the other methods deal
// with a ToolRun in either case.
ExtractionJob::ExtractionJob(ChildProcess& tool, OutputType type, const QString& outputFolder,
                             ToolFiles::FolderState before, int workers)
    : ExtractionJob(std::make_unique<SingleToolRun>(tool), nullptr, type, outputFolder,
                    std::move(before), workers)
{
}

// The run stays the caller's: the job keeps a plain pointer to it, so it must outlive the job's
// use of it.
ExtractionJob::ExtractionJob(ToolRun& tool, OutputType type, const QString& outputFolder,
                             ToolFiles::FolderState before, int workers)
    : ExtractionJob(nullptr, &tool, type, outputFolder, std::move(before), workers)
{
}

// One of `ownRun` and `tool` is set. m_tool is initialised from m_run, not from `ownRun`, which
// has been moved from by then; this relies on m_run being declared before m_tool.
ExtractionJob::ExtractionJob(std::unique_ptr<ToolRun> ownRun, ToolRun* tool, OutputType type,
                             const QString& outputFolder, ToolFiles::FolderState before,
                             int workers)
    : m_workers(workers), m_before(std::move(before)), m_run(std::move(ownRun)),
      m_tool(m_run ? m_run.get() : tool)
{
    m_request.type = type;
    m_request.outputFolder = QFileInfo(outputFolder).absoluteFilePath();
}

// Defined here because the header only forward-declares the step classes, and unique_ptr needs
// their full types to delete them.
ExtractionJob::~ExtractionJob() = default;

int ExtractionJob::defaultWorkers()
{
    return ConversionPass::defaultWorkers();
}

int ExtractionJob::otherRunsIn(const QString& folder)
{
    return StagingFolder::sweep(folder).live;
}

void ExtractionJob::removeCopiesLeftBehind()
{
    StagingFolder::sweep(ToolLaunch::copiesParent());
}

void ExtractionJob::setOptions(const ExtractionOptions& options)
{
    m_request.options = options.normalized();
}

// The looks are left unset: they may not be known yet. startPass() adds them for the last pass,
// and follow() hands them to the conversion behind the tool.
ConversionChoices ExtractionJob::conversionChoices() const
{
    ConversionChoices choices;
    choices.jpegQuality = m_request.options.jpegQuality;
    choices.keepJpeg = m_request.keepsToolJpeg();
    return choices;
}

ToolFileSelection::Choices ExtractionJob::selectionChoices() const
{
    ToolFileSelection::Choices choices;
    choices.skipDuplicates = m_request.options.skipDuplicates;
    // smallSize counts only while skipSmall is on: with skipSmall off and a smallSize of 64, the
    // limit passed on is 0.
    choices.smallerThan = m_request.options.skipSmall ? m_request.options.smallSize : 0;
    return choices;
}

void ExtractionJob::start()
{
    Expected<std::shared_ptr<const OutputFolder>> folder =
        OutputFolder::open(m_request.outputFolder);
    if (!folder) {
        m_outcome.stop = folder.failure().error == ENOENT
                             ? ExtractionOutcome::Stop::FolderGone
                             : ExtractionOutcome::Stop::FolderNotEntered;
        m_outcome.failure = folder.failure();
        // Queued, so that finished() comes after start() has returned, as it does for a job whose
        // steps run.
        QMetaObject::invokeMethod(this, &ExtractionJob::conclude, Qt::QueuedConnection);
        return;
    }
    m_outputFolder = *folder;
    // A run given by the caller is followed at once. Without a launch, m_plainStarter and m_lookup
    // stay empty, so such a job has neither a plain re-run nor page looks.
    if (m_tool) {
        follow(*m_tool);
        return;
    }
    // Nothing that runs now is shown or counted.
    StagingFolder::sweep(m_request.outputFolder);
    if (m_request.password)
        removeCopiesLeftBehind();
    // What the folder held before, to tell the files this run's tool writes.
    m_before = ToolFiles::in(m_request.outputFolder, m_request.keepsToolJpeg());
    // The folder has to be listed before this: a file the tool wrote ahead of the listing would
    // pass for an old one.
    m_launch =
        std::make_unique<ToolLaunch>(m_request, m_outputFolder, ConversionPass::defaultWorkers());
    connect(m_launch.get(), &ToolLaunch::finished, this, &ExtractionJob::launched);
    m_launch->start();
}

// Takes over what the launch produced. A refused password, no run at all and a run that failed to
// start each conclude the job here; otherwise the run becomes the job's own and is followed.
void ExtractionJob::launched()
{
    if (m_launch->refusal() == ToolLaunch::Refusal::Password) {
        m_outcome.tool.passwordRefused = true;
        conclude();
        return;
    }
    // Two layers: an empty optional means that the launch has no run to give, and the job ends
    // without a stop reason being set here; a failure inside it says why the start went wrong.
    std::optional<Expected<std::unique_ptr<ToolRun>>> run = m_launch->takeRun();
    if (!run) {
        conclude();
        return;
    }
    if (!*run) {
        m_outcome.stop = m_launch->refusal() == ToolLaunch::Refusal::Unreadable
                             ? ExtractionOutcome::Stop::PdfUnreadable
                             : ExtractionOutcome::Stop::ToolNotStarted;
        m_outcome.failure = run->failure();
        conclude();
        return;
    }
    m_copyFolder = m_launch->takeCopyFolder();
    // The plain re-run reads what the tool read, and is given no password
    // either.
    const QString toolPath = Paths::findTool(m_request.toolDirectory, QStringLiteral("pdfimages"));
    // Path and request are captured by value, so the starter does not depend on m_launch when the
    // re-run calls it later.
    m_plainStarter = [toolPath, request = m_launch->toolRequest()](ChildProcess& tool,
                                                                   const QString& root) {
        return tool.start(toolPath, request.plainToolArguments(root));
    };
    m_run = std::move(**run);
    m_tool = m_run.get();
    // How the pictures stand on their pages is found while the tool writes
    // them.
    if (m_request.options.asOnPage && m_request.type != OutputType::Pbm) {
        const ExtractionOptions& options = m_launch->toolRequest().options;
        // In the other cases m_lookup stays null, which the later steps take to mean that no looks
        // are to be waited for or applied.
        m_lookup =
            std::make_unique<PageLookup>(toolPath, m_launch->toolRequest().pdfPath,
                                         options.searchedFirstPage(), options.searchedLastPage());
        m_lookup->start();
    }
    follow(*m_tool);
}

// Sets up the conversion behind the tool, where it applies, and then the follower that feeds it.
// The order matters: the follower is given a pointer to the list of taken files that m_behind
// holds.
void ExtractionJob::follow(ToolRun& tool)
{
    const OutputTypeInfo* type = OutputTypes::info(m_request.type);
    if (m_request.type != OutputType::Pbm && type &&
        !ToolFileSelection::isActive(selectionChoices())) {
        m_behind =
            std::make_unique<ConversionBehindTool>(m_request.type, m_request.outputFolder,
                                                   m_before.keys(), conversionChoices(), m_workers);
        // Saved as their pages show them, the files wait for the looks; a
        // picture with a mask, and the mask, wait for the pass after the
        // tool, which takes both together.
        if (m_lookup) {
            m_behind->waitForLooks();
            connect(m_lookup.get(), &PageLookup::finished, m_behind.get(), [this] {
                const auto& outcome = m_lookup->outcome();
                // setLooks() is called in every case, with null when the lookup failed or gave
                // nothing, so that the files held back by waitForLooks() get an answer.
                m_behind->setLooks(outcome && *outcome ? **outcome : nullptr);
            });
        }
        connect(m_behind.get(), &ConversionBehindTool::progressed, this,
                &ExtractionJob::conversionHandled);
        // Leads to finishWhenIdle() and not to conclude(): when this conversion ends first, the
        // job still has its later steps to run.
        connect(m_behind.get(), &ConversionBehindTool::finished, this,
                &ExtractionJob::finishWhenIdle);
    }
    m_follower = std::make_unique<ToolFollower>(tool, m_request.outputFolder, m_before,
                                                m_request.keepsToolJpeg(),
                                                m_behind ? &m_behind->taken() : nullptr);
    if (m_behind) {
        connect(m_follower.get(), &ToolFollower::listed, m_behind.get(),
                [this, &tool](const QList<FoundFile>& files, const QStringList& writtenSince) {
                    // Each listing is offered together with what the tool has reported as not
                    // written, and with whether the run moves in files that are already finished.
                    m_behind->offer(files, writtenSince, m_follower->reportedNotWritten(),
                                    tool.movesInFinishedFiles());
                });
        connect(m_follower.get(), &ToolFollower::toolEnded, m_behind.get(),
                &ConversionBehindTool::close);
    }
    connect(m_follower.get(), &ToolFollower::progressed, this, &ExtractionJob::progressed);
    connect(m_follower.get(), &ToolFollower::finished, this, &ExtractionJob::followed);
    m_follower->start();
}

void ExtractionJob::followed()
{
    const Expected<ToolOutcome>& tool = *m_follower->outcome();
    // Read before the failure test below, since the count belongs to the outcome of a run that
    // lost its folder; in a run that did not, it is 0.
    m_outcome.movedInBeforeLoss = m_tool->lostOutputFolder() ? m_tool->filesMovedIn() : 0;
    if (!tool) {
        m_outcome.stop = tool.failure().error == ENOENT ? ExtractionOutcome::Stop::FolderGone
                                                        : ExtractionOutcome::Stop::FolderNotEntered;
        m_outcome.failure = tool.failure();
        conclude();
        return;
    }
    // Stored before the cancel test, because tally() counts from the written names even when the
    // job was cancelled.
    m_outcome.tool = *tool;
    if (m_cancelRequested) {
        conclude();
        return;
    }
    m_toolFiles = m_follower->toolFiles();
    // m_plainStarter is set only when the job launched the tool itself, so a job that follows a
    // caller's tool skips the re-run.
    if (m_request.keepsToolJpeg() && m_plainStarter) {
        QStringList unusual;
        for (const QString& name : std::as_const(m_outcome.tool.written)) {
            // Collects the JPEG files that were fully written but cannot be kept. A four-component
            // one, for example, loads its header as 32 bits, keepsAsIs() accepts 8 or 24, and so
            // its name is listed.
            if (name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) &&
                !m_outcome.tool.notWritten.contains(name) &&
                !ConversionRules::keepsAsIs(QDir(m_request.outputFolder).filePath(name)))
                unusual << name;
        }
        if (!unusual.isEmpty()) {
            m_rerun = std::make_unique<PlainRerun>(m_plainStarter, m_outputFolder, unusual);
            connect(m_rerun.get(), &PlainRerun::finished, this, &ExtractionJob::rerunEnded);
            m_rerun->start();
            return;
        }
    }
    removeSkipped();
}

// Puts the re-run's files in the place of the JPEG files they replace, in m_toolFiles for the
// steps to come and in the written names for tally(). This is done before the cancel test, so that
// a cancelled job also reports the new names.
void ExtractionJob::rerunEnded()
{
    const QHash<QString, QString>& replaced = m_rerun->replaced();
    for (auto it = replaced.cbegin(); it != replaced.cend(); ++it) {
        const QString target = QDir(m_request.outputFolder).filePath(it.value());
        for (FoundFile& file : m_toolFiles) {
            if (file.name == it.key())
                file = FoundFile{it.value(), FileFinder::titleOf(it.value()), target, false};
        }
        QStringList& written = m_outcome.tool.written;
        // Needs the old name to be in the list, since indexOf() would otherwise give -1, which
        // replace() does not accept. The names handed to the re-run were picked from this same
        // list.
        written.replace(written.indexOf(it.key()), it.value());
    }
    // A new name took the old one's position, so the list is put back in name order.
    std::sort(m_outcome.tool.written.begin(), m_outcome.tool.written.end());
    m_outcome.jpegFromToolPixels = int(replaced.size());
    if (m_cancelRequested) {
        conclude();
        return;
    }
    removeSkipped();
}

// Reached when removeSkipped() had to wait for the lookup; it calls that method again, which now
// gets past its first test.
void ExtractionJob::lookedUp()
{
    if (m_cancelRequested) {
        conclude();
        return;
    }
    removeSkipped();
}

// Settles which files are left to convert. It may run twice: the first call returns early while
// the page lookup is still at work, and lookedUp() makes the second.
void ExtractionJob::removeSkipped()
{
    if (m_lookup && !m_lookup->isFinished()) {
        connect(m_lookup.get(), &PageLookup::finished, this, &ExtractionJob::lookedUp,
                Qt::UniqueConnection);
        return;
    }
    // Null unless there was a lookup, it has an outcome and that outcome is a success; the tests
    // go in this order because each dereference needs the one before.
    const std::shared_ptr<PageLooks> looks =
        m_lookup && m_lookup->outcome() && *m_lookup->outcome() ? **m_lookup->outcome() : nullptr;
    // What the tool failed to write stays as it is, for the user to see;
    // what was converted behind the tool is done.
    const QStringList& notWritten = m_outcome.tool.notWritten;
    const QSet<QString> keep(notWritten.cbegin(), notWritten.cend());
    // Results are dropped as well as tool files, because a converted file's name can match the
    // tool's pattern and would then be converted again.
    m_toolFiles.removeIf([this, &keep](const FoundFile& file) {
        return keep.contains(file.name) ||
               (m_behind && (m_behind->taken().names.contains(file.name) ||
                             m_behind->taken().results.contains(file.name)));
    });
    const ToolFileSelection::Choices choices = selectionChoices();
    if (!ToolFileSelection::isActive(choices)) {
        startPass();
        return;
    }
    // Only this run's pictures are weighed; files of earlier runs are
    // converted as they always were.
    const QSet<QString> written(m_outcome.tool.written.cbegin(), m_outcome.tool.written.cend());
    QList<FoundFile> ofThisRun;
    for (const FoundFile& file : std::as_const(m_toolFiles)) {
        // A mask is no picture of its own: it goes with its picture.
        if (!file.isFolder && written.contains(file.name) && !(looks && looks->isMask(file)))
            ofThisRun << file;
    }
    m_skips = std::make_unique<SkipRemoval>(ofThisRun, choices);
    connect(m_skips.get(), &SkipRemoval::finished, this, &ExtractionJob::skippedRemoved);
    m_skips->start();
}

// A removal that failed does not stop the job: the reason is kept in skipFailure and the pass
// converts the list as it stands. Without any outcome the job concludes.
void ExtractionJob::skippedRemoved()
{
    if (m_cancelRequested || !m_skips->outcome()) {
        conclude();
        return;
    }
    const Expected<SkipOutcome>& skipped = *m_skips->outcome();
    if (skipped) {
        m_outcome.skipped = *skipped;
        const QSet<QString> removed(skipped->removed.cbegin(), skipped->removed.cend());
        m_toolFiles.removeIf(
            [&removed](const FoundFile& file) { return removed.contains(file.name); });
    } else {
        m_outcome.skipFailure = skipped.failure();
    }
    startPass();
}

void ExtractionJob::startPass()
{
    ConversionChoices choices = conversionChoices();
    if (m_lookup && m_lookup->outcome() && *m_lookup->outcome()) {
        const std::shared_ptr<PageLooks>& looks = **m_lookup->outcome();
        const QStringList& written = m_outcome.tool.written;
        // The list is bound to the looks before the pass is built, since the pass takes its files
        // in the constructor.
        m_toolFiles = looks->bind(m_toolFiles, QSet<QString>(written.cbegin(), written.cend()));
        choices.looks = looks;
    }
    m_pass = std::make_unique<ConversionPass>(m_request.type, m_request.outputFolder, m_toolFiles,
                                              m_workers);
    m_pass->setChoices(choices);
    connect(m_pass.get(), &ConversionPass::progressed, this, &ExtractionJob::conversionHandled);
    connect(m_pass.get(), &ConversionPass::finished, this, &ExtractionJob::conclude);
    // Sent once m_pass exists, so that a listener already finds isConverting() true and the pass's
    // files counted in toConvert().
    emit progressed();
    m_pass->start();
}

void ExtractionJob::cancel()
{
    if (m_finished || m_cancelRequested)
        return;
    m_cancelRequested = true;
    if (m_behind)
        m_behind->cancel();
    // It runs beside the steps; the job waits for it only to convert.
    if (m_lookup)
        m_lookup->cancel();
    // The step at work; those after it never start.
    for (ExtractionStep* step : std::initializer_list<ExtractionStep*>{
             m_pass.get(), m_skips.get(), m_rerun.get(), m_follower.get(), m_launch.get()}) {
        // The list goes from the latest step back, and steps not yet created are null. During the
        // re-run, m_pass and m_skips are null, so m_rerun is the one cancelled. If the job is only
        // waiting for the lookup, nothing matches here, and the lookup's end brings lookedUp(),
        // which concludes.
        if (step && !step->isFinished()) {
            step->cancel();
            return;
        }
    }
}

int ExtractionJob::filesWritten() const
{
    return m_follower ? m_follower->filesWritten() : 0;
}

// Can grow while the tool runs, as the conversion behind it takes more files.
int ExtractionJob::toConvert() const
{
    return (m_pass ? m_pass->total() : 0) + (m_behind ? m_behind->pass().total() : 0);
}

void ExtractionJob::conversionHandled()
{
    const int handled =
        (m_pass ? m_pass->handled() : 0) + (m_behind ? m_behind->pass().handled() : 0);
    // Keeps the count from going back and sends no signal when it has not risen.
    if (handled <= m_converted)
        return;
    m_converted = handled;
    emit progressed();
}

void ExtractionJob::conclude()
{
    m_concluded = true;
    // The conversion behind the tool may still be saving what it took.
    if (m_behind) {
        // Also needed when the tool never came to its end, where toolEnded() has not closed it.
        m_behind->close();
        // After a normal end the files already taken are left to finish; they are given up only
        // when the job was cancelled or stopped.
        if (m_cancelRequested || m_outcome.stop != ExtractionOutcome::Stop::None)
            m_behind->cancel();
    }
    finishWhenIdle();
}

// Called from both sides, by conclude() and at the end of the conversion behind the tool;
// whichever comes last gets through. The m_finished test lets finished() out once and keeps
// tally(), which adds to its counters, from running again.
void ExtractionJob::finishWhenIdle()
{
    if (m_finished || !m_concluded || (m_behind && !m_behind->isFinished()))
        return;
    tally();
    m_outcome.cancelled = m_cancelRequested;
    // Set after the tally and before the signal, so that listeners see a finished job with its
    // final outcome.
    m_finished = true;
    emit finished();
}

// Works out which tool files remain by striking names from those written. With 10 written, 1
// removed as cut off, 2 skipped and 5 converted, one of them taking in its mask, 10 - 1 - 2 - 5 -
// 1 leaves 1 kept.
void ExtractionJob::tally()
{
    const QStringList& written = m_outcome.tool.written;
    QSet<QString> kept(written.cbegin(), written.cend());
    for (const QString& name : std::as_const(m_outcome.tool.removedCutOff))
        kept.remove(name);
    for (const QString& name : std::as_const(m_outcome.skipped.removed))
        kept.remove(name);
    const QSet<QString> ofThisRun(written.cbegin(), written.cend());
    ConversionTally& tally = m_outcome.conversion;
    m_converted = 0;
    const ConversionPass* behind = m_behind ? &m_behind->pass() : nullptr;
    for (const ConversionPass* pass : {behind, static_cast<const ConversionPass*>(m_pass.get())}) {
        if (!pass)
            continue;
        // Counts every file handled, failed and cancelled ones included, so it can be higher than
        // tally.converted.
        m_converted += pass->handled();
        for (const ConversionPass::FileOutcome& outcome : pass->outcomes()) {
            if (outcome.kind == ConversionPass::FileOutcome::Kind::Converted) {
                ++tally.converted;
                tally.bilevelAsPng += outcome.bilevelAsPng ? 1 : 0;
                tally.jpegKept += outcome.keptAsIs ? 1 : 0;
                // Does nothing for a file of an earlier run, which was not in the set, although
                // tally.converted does count it.
                kept.remove(outcome.name);
                kept.remove(outcome.mergedMask);
            } else if (outcome.kind == ConversionPass::FileOutcome::Kind::Failed &&
                       ofThisRun.contains(outcome.name)) {
                // Failures are listed for this run's files alone. A cancelled file gets no entry,
                // but its name stays in `kept`.
                tally.failures << outcome;
            }
        }
    }
    tally.keptToolFiles = int(kept.size());
}
