/*
 * Runs copies of the tool over chunks of pages and joins what they write and say into the result
 * of a single run. Two indexes drive it: m_nextToStart, the next chunk to get a process, and
 * m_nextToPlace, the chunk whose files and lines go out now. Chunks may end in any order but are
 * placed strictly in list order, since m_imageOffset is known only once all chunks before have
 * been counted. A failure, a kill or a lost output folder sets m_stopped, and endWhenIdle() emits
 * ended() once no process runs.
 */
#include "engine/StagedToolRun.h"

#include "engine/Logging.h"
#include "engine/ToolMessages.h"
#include "system/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace {
// A kill takes effect at once; the wait only collects the process.
constexpr int kKilledWaitMilliseconds = 2000;
} // namespace

// m_chunks gets its full size here and is never resized, so the indexes and references to chunks
// used elsewhere stay valid.
StagedToolRun::StagedToolRun(QString toolPath, Arguments arguments,
                             std::shared_ptr<const OutputFolder> outputFolder,
                             QList<ToolChunks::PageRange> chunks, bool pageNames, int copies)
    : m_toolPath(std::move(toolPath)), m_arguments(std::move(arguments)),
      m_output(std::move(outputFolder)), m_pageNames(pageNames), m_copies(std::max(copies, 1)),
      m_chunks(size_t(chunks.size()))
{
    for (qsizetype i = 0; i < chunks.size(); ++i)
        m_chunks[size_t(i)].pages = chunks[i];
    m_moveIn.setInterval(kMoveInMilliseconds);
    connect(&m_moveIn, &QTimer::timeout, this, &StagedToolRun::moveInFinished);
}

// A failure to open the folder is kept, because a constructor cannot return it; start() gives it
// back before anything uses m_output.
StagedToolRun::StagedToolRun(QString toolPath, Arguments arguments, const QString& outputFolder,
                             QList<ToolChunks::PageRange> chunks, bool pageNames, int copies)
    : StagedToolRun(std::move(toolPath), std::move(arguments),
                    std::shared_ptr<const OutputFolder>(), std::move(chunks), pageNames, copies)
{
    Expected<std::shared_ptr<const OutputFolder>> opened = OutputFolder::open(outputFolder);
    if (opened)
        m_output = *opened;
    else
        m_openFailure = opened.failure();
}

StagedToolRun::~StagedToolRun()
{
    // All are killed before the first wait, so that the copies end side by side and the waits do
    // not add up. The staging folder goes after this, when the members are destroyed.
    for (Chunk& chunk : m_chunks) {
        if (chunk.process && !chunk.process->hasEnded())
            chunk.process->kill();
    }
    for (Chunk& chunk : m_chunks) {
        if (chunk.process && !chunk.process->hasEnded())
            chunk.process->waitForEnd(kKilledWaitMilliseconds);
    }
}

Expected<void> StagedToolRun::start()
{
    if (!m_output)
        return m_openFailure;
    if (m_chunks.empty())
        return Failure{QStringLiteral("no pages to search")};
    Expected<std::unique_ptr<StagingFolder>> staging = StagingFolder::make(m_output);
    if (!staging)
        return staging.failure();
    m_staging = std::move(*staging);
    // Only the first chunk's start decides whether the run starts; a later one that fails is
    // judged in placeEnded().
    const Expected<void> first = startChunk(0);
    if (!first) {
        m_staging.reset();
        return first;
    }
    startMore();
    m_moveIn.start();
    return {};
}

Expected<void> StagedToolRun::startChunk(int index)
{
    Chunk& chunk = m_chunks[size_t(index)];
    // Advanced before anything can fail, so a chunk is tried once and startMore() goes on to the
    // next.
    m_nextToStart = index + 1;
    chunk.folder = QDir(m_staging->path()).filePath(QString::number(index));
    chunk.process = std::make_unique<ChildProcess>();
    connect(chunk.process.get(), &ChildProcess::errorLine, this,
            [this, index](const QByteArray& line) { heard(index, line); });
    connect(chunk.process.get(), &ChildProcess::ended, this, &StagedToolRun::chunkEnded);
    // Made alone, never with the folders above it: when the output folder
    // is gone, nothing brings it back.
    Expected<void> started =
        ::mkdir(Paths::toNative(chunk.folder).constData(), 0700) == 0
            ? Expected<void>()
            : Failure::ofErrno(QStringLiteral("no folder %1").arg(chunk.folder), errno);
    if (started)
        started = chunk.process->start(m_toolPath,
                                       m_arguments(chunk.pages, QDir(chunk.folder).filePath("pdf")));
    if (!started) {
        qCDebug(lcEngine) << "the tool did not start for pages" << chunk.pages.first << "to"
                          << chunk.pages.last << "-" << started.failure().text();
        chunk.process.reset();
        chunk.startFailed = true;
        chunk.startError = started.failure().error;
    }
    return started;
}

// With 3 copies and 10 chunks this starts chunks until three run, and again one for each that
// ends. A failed start does not count as running.
void StagedToolRun::startMore()
{
    // A chunk that does not start fails in its turn, as a crash would.
    while (!m_stopped && m_nextToStart < int(m_chunks.size()) && running() < m_copies)
        startChunk(m_nextToStart);
}

int StagedToolRun::running() const
{
    return int(std::count_if(m_chunks.cbegin(), m_chunks.cend(), [](const Chunk& chunk) {
        return chunk.process && !chunk.process->hasEnded();
    }));
}

void StagedToolRun::chunkEnded()
{
    // Placing comes first, since it may find a failure and set m_stopped, and then startMore()
    // must start nothing.
    placeEnded();
    startMore();
    endWhenIdle();
}

void StagedToolRun::heard(int index, const QByteArray& line)
{
    Chunk& chunk = m_chunks[size_t(index)];
    // If the tool could not write number 7, images becomes at least 8, so the next chunk does not
    // reuse that number. A name that is no image gives -1 and so changes nothing.
    const QString path = ToolMessages::pathNotWritten(line);
    // A number the tool took for an image it could not write counts too.
    if (!path.isEmpty() && QFileInfo(path).absolutePath() == QDir(chunk.folder).absolutePath())
        chunk.images =
            std::max(chunk.images,
                     ToolChunks::imageNumber(QFileInfo(path).fileName(), m_pageNames) + 1);
    // A later chunk's line is held back because its file names cannot be renumbered before
    // m_imageOffset has reached that chunk. After a stop, lines are held too, and endWhenIdle()
    // tells those of the chunk at its turn after a kill.
    if (index == m_nextToPlace && !m_stopped)
        passOn(renamedLine(chunk, line));
    else
        chunk.lines.append(line);
}

QByteArray StagedToolRun::renamedLine(const Chunk& chunk, const QByteArray& line) const
{
    const QString path = ToolMessages::pathNotWritten(line);
    if (path.isEmpty() || QFileInfo(path).absolutePath() != QDir(chunk.folder).absolutePath())
        return line;
    // The listener sees the path in the output folder under the final number, never the staging
    // path.
    const QString name =
        ToolChunks::renumbered(QFileInfo(path).fileName(), m_pageNames, m_imageOffset);
    return ToolMessages::withPathNotWritten(line, QDir(m_output->path()).filePath(name));
}

void StagedToolRun::passOnHeld(Chunk& chunk)
{
    // The list is emptied before the first line is told, as passOn() emits a signal whose slots
    // could lead back here.
    const QList<QByteArray> lines = std::move(chunk.lines);
    chunk.lines.clear();
    for (const QByteArray& line : lines)
        passOn(renamedLine(chunk, line));
}

void StagedToolRun::moveInFinished()
{
    if (m_stopped || m_ended)
        return;
    if (!m_output->isInPlace()) {
        qCDebug(lcEngine) << "the output folder left" << m_output->path() << "; the tool stops";
        m_folderLost = true;
        // The copies are only killed here; if none runs any more, no process end would follow, so
        // endWhenIdle() is called directly as well.
        stopAll();
        endWhenIdle();
        return;
    }
    if (m_nextToPlace >= int(m_chunks.size()))
        return;
    Chunk& head = m_chunks[size_t(m_nextToPlace)];
    // A chunk that has ended is left to placeEnded(), which takes its last file too.
    if (head.process && !head.process->hasEnded())
        moveIn(head, true);
}

void StagedToolRun::moveIn(Chunk& chunk, bool finishedOnly)
{
    // Never into another folder that took the output folder's path.
    if (!m_output->isInPlace()) {
        m_folderLost = true;
        return;
    }
    const QDir staged(chunk.folder);
    // Hidden and system entries are listed as well, so that a file with an unusual name is not
    // lost with the staging folder.
    QStringList names = staged.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    int highest = -1;
    for (const QString& name : std::as_const(names))
        highest = std::max(highest, ToolChunks::imageNumber(name, m_pageNames));
    // The larger value is kept because files moved in earlier are no longer in the listing. With
    // numbers 0 to 3 present, images becomes 4; while the copy runs, 0 to 2 move and 3 waits.
    chunk.images = std::max(chunk.images, highest + 1);
    if (finishedOnly) {
        // The tool writes one file at a time, in number order: every file
        // but the one with the highest number is finished.
        names.removeIf([this, highest](const QString& name) {
            // A name without an image number says nothing about being finished, so it waits until
            // the copy has ended.
            const int number = ToolChunks::imageNumber(name, m_pageNames);
            return number < 0 || number >= highest;
        });
    }
    // Sorted by number, since by name 1000 would come before 999.
    std::sort(names.begin(), names.end(), [this](const QString& a, const QString& b) {
        return ToolChunks::imageNumber(a, m_pageNames) < ToolChunks::imageNumber(b, m_pageNames);
    });
    for (const QString& name : std::as_const(names)) {
        // With an offset of 12, the chunk's number 3 moves in as 15.
        const QString movedName = ToolChunks::renumbered(name, m_pageNames, m_imageOffset);
        // Through the handle on the output folder: a rename replaces the
        // entry of that name, whatever it is, and writes through nothing.
        const QString target = m_output->reach(movedName);
        if (std::rename(Paths::toNative(staged.filePath(name)).constData(),
                        Paths::toNative(target).constData()) != 0) {
            const Failure failure = Failure::ofErrno(
                QStringLiteral("%1 does not move in").arg(movedName), errno);
            qCDebug(lcEngine) << failure.text();
            // As the tool says of a file it cannot create where it writes.
            passOn(ToolMessages::lineNotWritten(QDir(m_output->path()).filePath(movedName)));
            continue;
        }
        ++m_movedIn;
    }
}

void StagedToolRun::placeEnded()
{
    while (!m_stopped && m_nextToPlace < int(m_chunks.size())) {
        Chunk& chunk = m_chunks[size_t(m_nextToPlace)];
        // A chunk with neither a process nor a failed start has not had its turn to start, so
        // placing stops there as well.
        const bool done = chunk.startFailed || (chunk.process && chunk.process->hasEnded());
        if (!done)
            return;
        passOnHeld(chunk);
        moveIn(chunk, false);
        if (m_folderLost) {
            stopAll();
            return;
        }
        // Only now is the count final, as moveIn() has just listed all files. Chunks giving 12 and
        // 5 images make the offset 12, then 17.
        m_imageOffset += chunk.images;
        ++m_nextToPlace;
        ChildProcess::Outcome outcome;
        // A chunk that never started has no process to ask, so its start error goes into a default
        // outcome.
        outcome.error = chunk.startError;
        if (chunk.process)
            outcome = chunk.process->outcome();
        // The failed chunk's files have already moved in above; only the chunks after it are
        // dropped.
        if (outcome.kind != ChildProcess::Outcome::Exited || outcome.exitCode != 0) {
            // One copy over the whole range would have stopped here.
            m_outcome = outcome;
            stopAll();
            return;
        }
        // The next chunk's turn: what it said so far is told now, and the
        // rest as it comes.
        if (m_nextToPlace < int(m_chunks.size()))
            passOnHeld(m_chunks[size_t(m_nextToPlace)]);
    }
    if (m_nextToPlace == int(m_chunks.size())) {
        m_outcome.kind = ChildProcess::Outcome::Exited;
        m_outcome.exitCode = 0;
    }
}

void StagedToolRun::passOn(const QByteArray& line)
{
    // The kept text stops at the capture limit, cutting a line if need be: with 10 bytes left, the
    // first 10 are kept. The signal carries every line whole.
    const qsizetype room = ChildProcess::kErrorCapture - m_standardError.size();
    if (room > 0)
        m_standardError.append((line + '\n').left(room));
    emit errorLine(line);
}

void StagedToolRun::stopAll()
{
    m_stopped = true;
    for (Chunk& chunk : m_chunks) {
        if (chunk.process && !chunk.process->hasEnded())
            chunk.process->kill();
    }
}

void StagedToolRun::kill()
{
    // A run already stopped by a failure or a lost folder keeps its own outcome.
    if (m_ended || m_stopped)
        return;
    m_outcome = ChildProcess::Outcome();
    m_outcome.kind = ChildProcess::Outcome::Crashed;
    m_killed = true;
    stopAll();
    // ended() follows, as after a process's kill.
    QMetaObject::invokeMethod(this, &StagedToolRun::endWhenIdle, Qt::QueuedConnection);
}

QStringList StagedToolRun::stagingFolders() const
{
    QStringList folders;
    if (m_stopped)
        return folders;
    // With chunks 0 and 1 placed and five started, these are the folders of chunks 2, 3 and 4.
    for (int i = m_nextToPlace; i < m_nextToStart; ++i) {
        if (!m_chunks[size_t(i)].startFailed)
            folders << m_chunks[size_t(i)].folder;
    }
    return folders;
}

void StagedToolRun::endWhenIdle()
{
    // Reached from several places, some of them after the end; this check makes ended() go out
    // once.
    if (m_ended || running() > 0)
        return;
    // With no process running, the run is still not over while chunks wait to be placed, unless it
    // was stopped.
    if (!m_stopped && m_nextToPlace < int(m_chunks.size()))
        return;
    m_moveIn.stop();
    // After a kill, only the chunk whose turn it was gives its files, as those of later chunks
    // would leave a gap in the numbers.
    if (m_killed && !m_folderLost && m_nextToPlace < int(m_chunks.size())) {
        Chunk& head = m_chunks[size_t(m_nextToPlace)];
        passOnHeld(head);
        moveIn(head, false);
    }
    // The tool had started, so losing the folder must not read as a failed start.
    if (m_folderLost && m_outcome.kind == ChildProcess::Outcome::FailedToStart)
        m_outcome.kind = ChildProcess::Outcome::Crashed;
    // Reached through the handle on the output folder, wherever it went.
    m_staging.reset();
    // Set before the signal, so that a slot asking hasEnded() gets true.
    m_ended = true;
    emit ended();
}
