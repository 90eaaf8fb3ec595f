#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// What stat() says about a file, as far as the program uses it to tell
// whether something on disk is still what it was: identity (device and
// inode), type, size, and modification and status-change times to the
// nanosecond.
struct FileStamp
{
    enum class Type
    {
        Regular,
        Directory,
        Other, // pipes, sockets, devices
    };

    quint64 device = 0;
    quint64 inode = 0;
    Type type = Type::Other;
    qint64 size = -1;
    qint64 modifiedNs = 0; // since the epoch
    qint64 changedNs = 0;

    // Follows symbolic links, as opening the path would. Empty when the
    // path cannot be reached.
    static std::optional<FileStamp> of(const QString& path);
    // Of the file behind an open descriptor.
    static std::optional<FileStamp> ofDescriptor(int descriptor);

    bool isRegularFile() const { return type == Type::Regular; }
    bool isDirectory() const { return type == Type::Directory; }

    // The same file, unchanged as far as its size and modification time tell.
    bool sameContentAs(const FileStamp& other) const
    {
        return device == other.device && inode == other.inode && size == other.size &&
               modifiedNs == other.modifiedNs;
    }
    friend bool operator==(const FileStamp& a, const FileStamp& b)
    {
        return a.sameContentAs(b) && a.type == b.type && a.changedNs == b.changedNs;
    }
    friend bool operator!=(const FileStamp& a, const FileStamp& b) { return !(a == b); }
};
