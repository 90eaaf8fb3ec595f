#include "engine/ToolFollower.h"

#include "engine/ConversionBehindTool.h"
#include "engine/ConversionRules.h"
#include "engine/Logging.h"
#include "engine/ToolMessages.h"
#include "imageio/NetpbmFile.h"
#include "system/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace {
// Often enough that the count moves while the user watches, seldom enough
// that listing a folder of thousands of files costs nothing to speak of.
constexpr int kPollMilliseconds = 250;

// Whether the folder can still be listed and its files opened by name.
Expected<void> enterable(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.exists())
        return Failure::ofErrno(QStringLiteral("%1 is gone").arg(folder), ENOENT);
    if (!info.isDir())
        return Failure::ofErrno(QStringLiteral("%1 is no folder").arg(folder), ENOTDIR);
    if (::access(QFile::encodeName(folder).constData(), X_OK) != 0)
        return Failure::ofErrno(QStringLiteral("%1 cannot be entered").arg(folder), errno);
    return {};
}
} // namespace

ToolFollower::ToolFollower(ToolRun& tool, const QString& outputFolder,
                           ToolFiles::FolderState before, bool withJpeg, const TakenFiles* taken)
    : m_tool(tool), m_outputFolder(outputFolder), m_before(std::move(before)), m_withJpeg(withJpeg),
      m_taken(taken)
{
    m_poll.setInterval(kPollMilliseconds);
    connect(&m_poll, &QTimer::timeout, this, &ToolFollower::poll);
}

ToolFollower::~ToolFollower()
{
    m_listing.discard();
}

void ToolFollower::start()
{
    connect(&m_tool, &ToolRun::errorLine, this, &ToolFollower::heard);
    connect(&m_tool, &ToolRun::ended, this, &ToolFollower::ended);
    // Whatever the tool said before it was followed (it may even have ended
    // already) is in what it kept; a line heard twice counts once.
    for (const QByteArray& line : m_tool.standardError().split('\n'))
        heard(line);
    if (m_tool.hasEnded()) {
        QMetaObject::invokeMethod(this, &ToolFollower::ended, Qt::QueuedConnection);
        return;
    }
    m_poll.start();
}

void ToolFollower::cancel()
{
    if (isFinished() || m_cancelled)
        return;
    m_cancelled = true;
    m_tool.kill();
}

QStringList ToolFollower::writtenSince(const ToolFiles::FolderState& now) const
{
    QStringList written;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        const auto earlier = m_before.constFind(it.key());
        if (earlier == m_before.cend() || !earlier.value().sameContentAs(it.value()))
            written << it.key();
    }
    return written;
}

QStringList ToolFollower::writtenByTool(const ToolFiles::FolderState& now) const
{
    const QStringList written = writtenSince(now);
    return m_taken ? m_taken->writtenByTool(written) : written;
}

void ToolFollower::heard(const QByteArray& line)
{
    if (ToolMessages::refusesPassword(line))
        m_passwordRefused = true;
    if (const int pages = ToolMessages::pagesWhenRangeRefused(line))
        m_pagesInPdf = pages;
    const QString path = ToolMessages::pathNotWritten(line);
    const QString name = path.isEmpty() ? QString() : QFileInfo(path).fileName();
    if (!name.isEmpty() && !m_reportedNotWritten.contains(name))
        m_reportedNotWritten << name;
}

void ToolFollower::poll()
{
    if (!m_listing.isFinished())
        return;
    struct Listing
    {
        QList<FoundFile> files;
        ToolFiles::FolderState state;
        int staged = 0;
    };
    m_listing = BackgroundTask::run(
        m_pool, this,
        [folder = m_outputFolder, withJpeg = m_withJpeg,
         stagingFolders = m_tool.stagingFolders()](const Cancellation&) {
            Listing now;
            now.files = ToolFiles::list(folder, withJpeg);
            now.state = ToolFiles::stateOf(now.files);
            // Listed after the output folder: a file that moves in meanwhile
            // is missed until the next listing, never counted twice.
            for (const QString& staging : stagingFolders) {
                for (const FoundFile& file : FileFinder::find(staging, QStringLiteral("pdf-*")))
                    now.staged += file.isFolder ? 0 : 1;
            }
            return now;
        },
        [this](const Listing& now) { polled(now.files, now.state, now.staged); });
}

void ToolFollower::polled(const QList<FoundFile>& files, const ToolFiles::FolderState& now,
                          int staged)
{
    // A listing taken while the tool was still running says nothing new once
    // it has ended.
    if (m_tool.hasEnded())
        return;
    if (!m_cancelled)
        emit listed(files, writtenSince(now));
    const int written = int(writtenByTool(now).size()) + staged;
    if (written == m_filesWritten)
        return;
    m_filesWritten = written;
    emit progressed();
}

void ToolFollower::ended()
{
    if (isFinished() || m_outcome)
        return;
    m_poll.stop();
    m_listing.discard();
    ToolOutcome outcome;
    outcome.process = m_tool.outcome();
    outcome.passwordRefused = m_passwordRefused;
    outcome.pagesInPdf = m_pagesInPdf;
    // Listed once: what the tool has left is both what it wrote and what
    // the conversion starts from.
    m_toolFiles = ToolFiles::list(m_outputFolder, m_withJpeg);
    QStringList written = writtenByTool(ToolFiles::stateOf(m_toolFiles));
    m_filesWritten = int(written.size());
    emit toolEnded();
    emit progressed();

    const Expected<void> folder =
        m_tool.lostOutputFolder()
            ? Failure::ofErrno(QStringLiteral("%1 left its place").arg(m_outputFolder), ENOENT)
            : enterable(m_outputFolder);
    if (!folder) {
        m_outcome.emplace(folder.failure());
        finish();
        return;
    }
    QStringList notWritten = m_reportedNotWritten;
    std::sort(written.begin(), written.end());
    for (const QString& name : std::as_const(written)) {
        // A JPEG file is the PDF's own stream, which the tool copies as it
        // is: nothing in it to hold its length against.
        if (!notWritten.contains(name) && !(m_taken && m_taken->names.contains(name)) &&
            !name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) &&
            !Netpbm::inspect(QDir(m_outputFolder).filePath(name)))
            notWritten << name;
    }
    outcome.written = written;
    outcome.notWritten = notWritten;
    if (m_cancelled)
        removeCutOffFiles(outcome);
    m_outcome.emplace(std::move(outcome));
    finish();
}

// The file the tool was writing when it was stopped is garbage of this
// run's making; a file that was there before the run is never touched, and
// neither is a complete one.
void ToolFollower::removeCutOffFiles(ToolOutcome& outcome) const
{
    for (const QString& name : std::as_const(outcome.notWritten)) {
        if (m_before.contains(name))
            continue;
        const Expected<void> removed = Paths::removeFile(QDir(m_outputFolder).filePath(name));
        if (removed)
            outcome.removedCutOff << name;
        else
            qCDebug(lcEngine) << "a cut-off file stays:" << removed.failure().text();
    }
}
