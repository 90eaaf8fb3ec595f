#pragma once

#include "system/BackgroundPool.h"
#include "system/BackgroundTask.h"
#include "system/FileFinder.h"
#include "system/ListingCache.h"

#include <QFileSystemWatcher>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

// The pictures of one folder as the disk has them: its entries matching
// "pdf-*.*" (folders included) in the program's stable order. They are
// listed on a worker of their own, so that a folder of tens of thousands of
// entries never holds up the window, and listed again whenever asked (each
// browsing command asks) and whenever the folder changes, so that files
// added, removed or renamed by anyone show without an extraction. Asking
// again of an unchanged folder costs a look at its stamp on the spot
// (ListingCache), and no listing.
//
// Only a folder given by its full path is followed: what a relative one
// names would depend on the process's current directory.
class FolderListing : public QObject
{
    Q_OBJECT
public:
    explicit FolderListing(QObject* parent = nullptr);
    ~FolderListing() override;

    // Follows another folder, whose listing is empty until its first is
    // taken; the same folder is only listed again.
    void follow(const QString& folder);
    // Lists the folder again, unless it is as its last listing found it.
    void refresh();

    const QString& folder() const { return m_folder; }
    const QList<FoundFile>& listing() const;
    // Whether a listing is being taken, or is to be taken after it.
    bool isListing() const { return m_running.isValid(); }
    // Waits until the listings asked for have come in (tests and
    // benchmarks).
    void waitForListing();

signals:
    // A listing of the folder followed came in; `filesChanged` when it
    // names other files than the one before.
    void listed(bool filesChanged);

private:
    struct Listed
    {
        ListingCache::Listing listing;
        QString failure; // why it was not taken; empty when it was
    };

    void start();
    void take(const QString& folder, Listed result);
    void watch();

    QString m_folder;
    // The folder's last listing; none before the first comes in.
    std::optional<ListingCache::Listing> m_last;
    BackgroundTask m_running;
    // Asked for again while a listing was being taken.
    bool m_again = false;
    QFileSystemWatcher m_watcher;
    // The watcher tells of every change; a burst of them, as an extraction
    // into the folder makes, gives one listing.
    QTimer m_changes;
    // Declared last, so that it goes first: its task holds what it uses.
    BackgroundPool m_pool;
};
