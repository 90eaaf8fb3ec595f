/*
 * Runs the tool as several processes over the given page ranges and presents their files, error
 * lines and outcome as one run. Two counters move through the chunk list: m_nextToStart as
 * processes are launched, and m_nextToPlace as chunks are moved into the output folder in list
 * order, whatever order they end in. Each process's end goes through chunkEnded(), which places
 * what it can, starts more and checks whether the run is over. A failed chunk or kill() sets
 * m_stopped; ended() then waits until no process runs.
 */
#include "engine/ChunkedToolRun.h"

#include "engine/Logging.h"
#include "engine/ToolMessages.h"
#include "system/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <filesystem>

// With no copies allowed, startMore() would launch nothing after the first chunk, hence the
// minimum of one. The vector gets its full size here and is not resized later, so indices and
// references to chunks stay valid.
ChunkedToolRun::ChunkedToolRun(QString toolPath, Arguments arguments, QString outputFolder,
                               QList<ToolChunks::PageRange> chunks, bool pageNames, int copies)
    : m_toolPath(std::move(toolPath)), m_arguments(std::move(arguments)),
      m_outputFolder(std::move(outputFolder)), m_pageNames(pageNames),
      m_copies(std::max(copies, 1)), m_chunks(size_t(chunks.size()))
{
    for (qsizetype i = 0; i < chunks.size(); ++i)
        m_chunks[size_t(i)].pages = chunks[i];
}

namespace {
// A kill takes effect at once; the wait only collects the process.
constexpr int kKilledWaitMilliseconds = 2000;
} // namespace

ChunkedToolRun::~ChunkedToolRun()
{
    // All are killed before any is waited for, so they wind down together and the waits do not add
    // up needlessly.
    for (Chunk& chunk : m_chunks) {
        if (chunk.process && !chunk.process->hasEnded())
            chunk.process->kill();
    }
    for (Chunk& chunk : m_chunks) {
        if (chunk.process && !chunk.process->hasEnded())
            chunk.process->waitForEnd(kKilledWaitMilliseconds);
    }
}

bool ChunkedToolRun::start()
{
    // Inside the output folder because place() moves files by renaming, which does not work across
    // file systems.
    m_staging = std::make_unique<QTemporaryDir>(
        QDir(m_outputFolder).filePath(QString::fromLatin1(kStagingPrefix) + "XXXXXX"));
    if (!m_staging->isValid()) {
        qCDebug(lcEngine) << "no staging folder for the tool's chunks:" << m_staging->errorString();
        m_staging.reset();
        return false;
    }
    if (m_chunks.empty() || !startChunk(0)) {
        m_staging.reset();
        return false;
    }
    startMore();
    return true;
}

bool ChunkedToolRun::startChunk(int index)
{
    Chunk& chunk = m_chunks[size_t(index)];
    // Moved on before anything can fail, so the loop in startMore() gets past a chunk that does
    // not start.
    m_nextToStart = index + 1;
    chunk.folder = QDir(m_staging->path()).filePath(QString::number(index));
    chunk.process = std::make_unique<ChildProcess>();
    // Lines are only held here until place() passes them on, so messages of copies running side by
    // side do not mix.
    connect(chunk.process.get(), &ChildProcess::errorLine, this,
            [this, index](const QByteArray& line) { m_chunks[size_t(index)].lines.append(line); });
    connect(chunk.process.get(), &ChildProcess::ended, this, &ChunkedToolRun::chunkEnded);
    // Made alone, never with the folders above it: when the output folder
    // is gone, nothing brings it back.
    Expected<void> started =
        QDir().mkdir(chunk.folder)
            ? Expected<void>()
            : Failure::ofErrno(QStringLiteral("no folder %1").arg(chunk.folder),
                               errno ? errno : EIO);
    if (started)
        started = chunk.process->start(
            m_toolPath, m_arguments(chunk.pages, QDir(chunk.folder).filePath("pdf")));
    if (!started) {
        qCDebug(lcEngine) << "the tool did not start for pages" << chunk.pages.first << "to"
                          << chunk.pages.last << "-" << started.failure().text();
        chunk.process.reset();
        chunk.startFailed = true;
        chunk.startError = started.failure().error;
        return false;
    }
    return true;
}

void ChunkedToolRun::startMore()
{
    // A chunk that does not start fails in its turn, as a crash would.
    while (!m_stopped && m_nextToStart < int(m_chunks.size()) && running() < m_copies)
        startChunk(m_nextToStart);
}

int ChunkedToolRun::running() const
{
    return int(std::count_if(m_chunks.cbegin(), m_chunks.cend(), [](const Chunk& chunk) {
        return chunk.process && !chunk.process->hasEnded();
    }));
}

void ChunkedToolRun::chunkEnded()
{
    placeEnded();
    startMore();
    endWhenIdle();
}

void ChunkedToolRun::placeEnded()
{
    // Stops at the first chunk still running or not yet started. If chunk 2 ends while chunk 1
    // runs, it stays staged, and a successful end of chunk 1 then places both.
    while (!m_stopped && m_nextToPlace < int(m_chunks.size())) {
        Chunk& chunk = m_chunks[size_t(m_nextToPlace)];
        const bool done = chunk.startFailed || (chunk.process && chunk.process->hasEnded());
        if (!done)
            return;
        // Done before the outcome is looked at, so what a failing copy managed to write moves in
        // too.
        place(chunk);
        ++m_nextToPlace;
        ChildProcess::Outcome outcome;
        outcome.error = chunk.startError;
        if (chunk.process)
            outcome = chunk.process->outcome();
        if (outcome.kind != ChildProcess::Outcome::Exited || outcome.exitCode != 0) {
            // One copy over the whole range would have stopped here.
            m_outcome = outcome;
            // Set before the kills, so the ended() signals they bring neither place nor start a
            // chunk.
            m_stopped = true;
            for (Chunk& later : m_chunks) {
                if (later.process && !later.process->hasEnded())
                    later.process->kill();
            }
            return;
        }
    }
    if (m_nextToPlace == int(m_chunks.size())) {
        m_outcome.kind = ChildProcess::Outcome::Exited;
        m_outcome.exitCode = 0;
    }
}

void ChunkedToolRun::place(Chunk& chunk)
{
    const QDir staged(chunk.folder);
    const QStringList names =
        staged.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    // The highest image number plus one, not a count of files, so gaps are kept. With
    // m_imageOffset at 12 and files numbered 0, 1 and 4 this gives 5, and the next chunk's image 0
    // becomes 17.
    int images = 0;
    for (const QString& name : names)
        images = std::max(images, ToolChunks::imageNumber(name, m_pageNames) + 1);
    const QDir output(m_outputFolder);
    QList<QByteArray> lines;
    // A complaint about a path in the chunk's own folder is rewritten to the file's path in the
    // output folder; other lines pass unchanged.
    for (const QByteArray& line : std::as_const(chunk.lines)) {
        const QString path = ToolMessages::pathNotWritten(line);
        if (path.isEmpty() || QFileInfo(path).absolutePath() != staged.absolutePath()) {
            lines << line;
            continue;
        }
        // A number the tool took for an image it could not write counts too.
        const QString name = QFileInfo(path).fileName();
        images = std::max(images, ToolChunks::imageNumber(name, m_pageNames) + 1);
        lines << ToolMessages::withPathNotWritten(
            line, output.filePath(ToolChunks::renumbered(name, m_pageNames, m_imageOffset)));
    }
    for (const QString& name : names) {
        const QString target =
            output.filePath(ToolChunks::renumbered(name, m_pageNames, m_imageOffset));
        std::error_code error;
        std::filesystem::rename(Paths::toFilesystem(staged.filePath(name)),
                                Paths::toFilesystem(target), error);
        if (error) {
            // As the tool says of a file it cannot create where it writes.
            qCDebug(lcEngine) << "a chunk's file does not move in:" << target
                              << QString::fromStdString(error.message());
            lines << ToolMessages::lineNotWritten(target);
        }
    }
    m_imageOffset += images;
    // Sent last, so whoever hears errorLine() finds the chunk's files already moved.
    for (const QByteArray& line : std::as_const(lines))
        passOn(line);
}

void ChunkedToolRun::passOn(const QByteArray& line)
{
    const qsizetype room = ChildProcess::kErrorCapture - m_standardError.size();
    if (room > 0)
        m_standardError.append((line + '\n').left(room));
    emit errorLine(line);
}

// Does nothing once the run has ended or stopped, so an earlier failure's outcome is not replaced
// by Crashed. The queued call covers the case where no process is left whose end would finish the
// run.
void ChunkedToolRun::kill()
{
    if (m_ended || m_stopped)
        return;
    m_stopped = true;
    m_outcome = ChildProcess::Outcome();
    m_outcome.kind = ChildProcess::Outcome::Crashed;
    for (Chunk& chunk : m_chunks) {
        if (chunk.process && !chunk.process->hasEnded())
            chunk.process->kill();
    }
    // ended() follows, as after a process's kill.
    QMetaObject::invokeMethod(this, &ChunkedToolRun::endWhenIdle, Qt::QueuedConnection);
}

QStringList ChunkedToolRun::stagingFolders() const
{
    QStringList folders;
    if (m_stopped)
        return folders;
    // With m_nextToPlace at 2 and m_nextToStart at 5, these are the folders of chunks 2, 3 and 4.
    for (int i = m_nextToPlace; i < m_nextToStart; ++i) {
        if (!m_chunks[size_t(i)].startFailed)
            folders << m_chunks[size_t(i)].folder;
    }
    return folders;
}

// Reached from each chunk's end and from kill(), so m_ended keeps ended() from being sent twice.
// The staging folder goes only when no copy is still writing there.
void ChunkedToolRun::endWhenIdle()
{
    if (m_ended || running() > 0)
        return;
    if (!m_stopped && m_nextToPlace < int(m_chunks.size()))
        return;
    // Gone already when the output folder went with it.
    if (m_staging && !m_staging->remove() && QFileInfo::exists(m_staging->path()))
        qCWarning(lcEngine) << "the staging folder stays:" << m_staging->path();
    m_staging.reset();
    m_ended = true;
    emit ended();
}
