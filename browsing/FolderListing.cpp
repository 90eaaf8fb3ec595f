#include "browsing/FolderListing.h"

#include "browsing/Logging.h"
#include "system/Failure.h"

#include <QDir>
#include <utility>

namespace {
const QString kImagePattern = QStringLiteral("pdf-*.*");
const QList<FoundFile> kNoEntries;
// How long the watcher's changes are gathered before the folder is listed.
constexpr int kChangesGatheredMs = 100;
} // namespace

FolderListing::FolderListing(QObject* parent) : QObject(parent), m_pool(1)
{
    m_changes.setSingleShot(true);
    m_changes.setInterval(kChangesGatheredMs);
    connect(&m_changes, &QTimer::timeout, this, &FolderListing::refresh);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        if (!m_changes.isActive())
            m_changes.start();
    });
}

// The listing under way is dropped; the pool waits for it only as long as
// BackgroundPool does.
FolderListing::~FolderListing()
{
    m_running.discard();
}

void FolderListing::follow(const QString& folder)
{
    if (folder == m_folder) {
        refresh();
        return;
    }
    m_running.discard();
    m_running = BackgroundTask();
    m_again = false;
    m_folder = folder;
    m_last.reset();
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    if (!folder.isEmpty() && !QDir::isAbsolutePath(folder))
        qCDebug(lcBrowsing) << "not listed, since it is not a full path:" << folder;
    watch();
    start();
}

void FolderListing::refresh()
{
    if (m_running.isValid())
        m_again = true;
    else if (!m_last || !ListingCache::stillHolds(*m_last))
        start();
}

const QList<FoundFile>& FolderListing::listing() const
{
    return m_last ? m_last->entries : kNoEntries;
}

void FolderListing::start()
{
    if (m_folder.isEmpty() || !QDir::isAbsolutePath(m_folder))
        return;
    m_again = false;
    const QString folder = m_folder;
    m_running = BackgroundTask::run(
        m_pool, this,
        [folder](const Cancellation&) {
            Listed listed;
            try {
                listed.listing = ListingCache::take(folder, kImagePattern);
            } catch (...) {
                listed.failure = Failure::ofException(std::current_exception()).text();
            }
            return listed;
        },
        [this, folder](Listed result) { take(folder, std::move(result)); });
}

void FolderListing::take(const QString& folder, Listed result)
{
    m_running = BackgroundTask();
    if (folder != m_folder)
        return;
    bool filesChanged = false;
    if (result.failure.isEmpty()) {
        filesChanged = !FileFinder::sameFiles(result.listing.entries, listing());
        m_last = std::move(result.listing);
    } else {
        qCWarning(lcBrowsing) << "the listing of" << folder << "stays as it was:" << result.failure;
    }
    // A folder made after it was chosen is watched from its first listing.
    watch();
    // Asked again while this one was taken: listed again unless nothing
    // changed since.
    if (std::exchange(m_again, false) && (!m_last || !ListingCache::stillHolds(*m_last)))
        start();
    emit listed(filesChanged);
}

void FolderListing::watch()
{
    if (m_folder.isEmpty() || !QDir::isAbsolutePath(m_folder) ||
        m_watcher.directories().contains(m_folder) || !QDir(m_folder).exists())
        return;
    // Without a watch the folder is still listed at every command.
    if (!m_watcher.addPath(m_folder))
        qCDebug(lcBrowsing) << "changes to" << m_folder << "are seen only at the next command";
}

void FolderListing::waitForListing()
{
    while (m_running.isValid()) {
        BackgroundTask running = m_running;
        running.deliverNow();
    }
}
