/*
 * Makes a folder with a random name inside the output folder and holds a lock on a file in it for
 * as long as the object lives. The system drops such a lock when its process ends, even by a
 * crash, so a free lock marks a folder left behind. sweep() goes by this to remove leftovers and
 * count the live ones.
 */
#include "engine/StagingFolder.h"

#include "engine/Logging.h"
#include "system/Paths.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kLockName = QStringLiteral(".lock");
// The names earlier versions gave their staging folders, which held no lock.
const QStringList kEarlierPrefixes{QStringLiteral(".orvane-chunks-"),
                                   QStringLiteral(".orvane-pixels-")};
// A folder this young without its lock may be one a live run has just made.
constexpr qint64 kLocklessGraceSeconds = 10;

QString randomTail()
{
    static const char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString tail;
    // The size less one leaves out the terminating zero, so the index runs from 0 to 61 over the
    // 62 characters.
    for (int i = 0; i < 6; ++i)
        tail += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))]);
    return tail;
}

// A lock on the file, taken without waiting: the handle, or -1 when another
// process holds it (or the file cannot be opened; `error` says which).
int tryLock(const QString& path, int flags, int& error)
{
    // Close-on-exec matters here: a tool started by the run would otherwise inherit the handle and
    // keep the lock held after the run is gone. The mode counts only when the file is created.
    const int handle = ::open(Paths::toNative(path).constData(), flags | O_RDWR | O_CLOEXEC, 0600);
    if (handle < 0) {
        error = errno;
        return -1;
    }
    if (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
        // Saved before the close, which may change errno.
        error = errno;
        ::close(handle);
        return -1;
    }
    return handle;
}
} // namespace

Expected<std::unique_ptr<StagingFolder>>
StagingFolder::make(std::shared_ptr<const OutputFolder> parent)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = QString::fromLatin1(kPrefix) + randomTail();
        const QString reached = parent->reach(name);
        // mkdir both tests and takes the name in one step, so two runs cannot share a folder. Only
        // a taken name leads to another try; any other error would come back each time.
        if (::mkdir(Paths::toNative(reached).constData(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            return Failure::ofErrno(
                QStringLiteral("no staging folder in %1").arg(parent->path()), errno);
        }
        int error = 0;
        // Between the mkdir and this lock the folder looks abandoned; the grace period in sweep()
        // covers that moment.
        const int lock = tryLock(QDir(reached).filePath(kLockName), O_CREAT | O_EXCL, error);
        if (lock < 0) {
            QDir(reached).removeRecursively();
            return Failure::ofErrno(QStringLiteral("no lock in %1").arg(reached), error);
        }
        return std::unique_ptr<StagingFolder>(new StagingFolder(std::move(parent), name, lock));
    }
    return Failure::ofErrno(QStringLiteral("no free staging name in %1").arg(parent->path()),
                            EEXIST);
}

StagingFolder::StagingFolder(std::shared_ptr<const OutputFolder> parent, QString name, int lock)
    : m_parent(std::move(parent)), m_name(std::move(name)), m_lock(lock)
{
}

StagingFolder::~StagingFolder()
{
    const Expected<void> removed = remove();
    if (!removed)
        qCWarning(lcEngine) << "a staging folder stays:" << removed.failure().text();
}

QString StagingFolder::path() const
{
    return QDir(m_parent->path()).filePath(m_name);
}

Expected<void> StagingFolder::remove()
{
    if (m_removed)
        return {};
    // Set before the attempt, so a failed removal is not retried and the lock's handle is closed
    // just once; by a second close its number could belong to another file.
    m_removed = true;
    // Through the handle on the output folder: found where it went.
    const QString reached = m_parent->reach(m_name);
    // A folder already gone counts as removed. The lock is let go only after the removal, so a
    // sweep does not take the folder for a leftover meanwhile.
    const bool there = QFileInfo::exists(reached);
    const bool removed = !there || QDir(reached).removeRecursively();
    ::close(m_lock);
    if (!removed)
        return Failure{QStringLiteral("cannot remove %1").arg(path())};
    return {};
}

StagingFolder::Sweep StagingFolder::sweep(const QString& folder)
{
    Sweep sweep;
    QStringList patterns{QString::fromLatin1(kPrefix) + QLatin1Char('*')};
    for (const QString& prefix : kEarlierPrefixes)
        patterns << prefix + QLatin1Char('*');
    const QDir dir(folder);
    // Links are left out, so a link with a matching name is neither followed nor removed.
    const QFileInfoList found =
        dir.entryInfoList(patterns, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& entry : found) {
        const QString path = entry.absoluteFilePath();
        // Folders with the earlier prefixes skip these checks and are removed straight away, as
        // they hold no lock to test.
        if (entry.fileName().startsWith(QLatin1String(kPrefix))) {
            int error = 0;
            const int lock = tryLock(QDir(path).filePath(kLockName), 0, error);
            if (lock < 0 && error == EWOULDBLOCK) {
                ++sweep.live;
                continue;
            }
            // Any other failure, such as a lock file that does not exist, is judged by age: a
            // folder changed 3 seconds ago counts as live, one changed 10 seconds ago is removed.
            if (lock < 0 && entry.lastModified().secsTo(QDateTime::currentDateTime()) <
                                kLocklessGraceSeconds) {
                ++sweep.live;
                continue;
            }
            if (lock >= 0)
                ::close(lock);
        }
        if (QDir(path).removeRecursively()) {
            qCDebug(lcEngine) << "removed the staging folder of a run that is gone:" << path;
            ++sweep.removed;
        } else {
            qCWarning(lcEngine) << "the staging folder of a run that is gone stays:" << path;
        }
    }
    return sweep;
}
