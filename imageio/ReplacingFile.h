#pragma once

#include "system/Cancellation.h"
#include "system/Failure.h"

#include <FreeImage.h>
#include <QString>
#include <QTemporaryFile>

// A file written under a hidden temporary name beside the name it is meant
// for, and moved over that name only once every write, flush and the close
// have succeeded: a refused, failed or cancelled save leaves no empty or
// cut-off file behind and never touches an older file of that name.
//
// The C library's stream reports a failed write (a full disk, a file-size
// limit) only to whoever asks, and FreeImage's writers do not ask, so every
// write goes through here and the first failure is kept, with its reason.
// The file is buffered, since some writers put out a byte or a number at a
// time; a write the buffer takes fails later, in a flush, so the buffer is
// flushed, and checked, before every seek and size query, and once anything
// has failed nothing more is written: a later seek would clear the file's
// error and let the rest of the picture land over what went before.
class ReplacingFile
{
public:
    // Nothing is created until open().
    explicit ReplacingFile(const QString& path, const Cancellation* cancel = nullptr);
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    Expected<void> open();

    // Appends `size` bytes; false, writing nothing, once anything has failed
    // or `cancel` is set.
    bool write(const void* data, qint64 size);
    // Whether nothing has failed so far, the buffered bytes included.
    bool flushed();
    // The first failure; only once write() or flushed() returned false.
    const Failure& failure() const { return m_failure; }

    // The callbacks through which FreeImage's writers reach this file, and
    // the handle to give them with it.
    static FreeImageIO freeImageIO();
    fi_handle handle() { return this; }

    // Flushes, gives the file the mode a new file gets, closes it and moves
    // it over the path. On any failure, the first one is returned and the
    // temporary file removed, as it is when this goes without a commit.
    Expected<void> commit();

private:
    void fail(const QString& what);
    bool usable();

    QString m_path;
    const Cancellation* m_cancel;
    QTemporaryFile m_file;
    bool m_failed = false;
    Failure m_failure;

    static unsigned DLL_CALLCONV writeProc(void* buffer, unsigned size, unsigned count,
                                           fi_handle handle);
    static unsigned DLL_CALLCONV readProc(void* buffer, unsigned size, unsigned count,
                                          fi_handle handle);
    static int DLL_CALLCONV seekProc(fi_handle handle, long offset, int origin);
    static long DLL_CALLCONV tellProc(fi_handle handle);
};
