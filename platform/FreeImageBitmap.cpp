/*
 * Owns one FreeImage bitmap and unloads it when another takes its place. Loading and converting
 * return new owners, while an empty object answers with false, zero or another empty object.
 * saveReplacing builds on save: it writes a temporary file first and renames it over the target
 * only once that has succeeded.
 */
#include "platform/FreeImageBitmap.h"

#include "platform/NativePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <system_error>

#ifndef _WIN32
#include <sys/stat.h>
#endif

FreeImageBitmap& FreeImageBitmap::operator=(FreeImageBitmap&& other) noexcept
{
    // release empties the other object before reset stores the pointer, so the bitmap never has
    // two owners.
    if (this != &other)
        reset(other.release());
    return *this;
}

FIBITMAP* FreeImageBitmap::release()
{
    FIBITMAP* bitmap = m_bitmap;
    m_bitmap = nullptr;
    return bitmap;
}

void FreeImageBitmap::reset(FIBITMAP* bitmap)
{
    // The bitmap passed in must not be the one already held, since that one is unloaded first.
    if (m_bitmap)
        FreeImage_Unload(m_bitmap);
    m_bitmap = bitmap;
}

FreeImageBitmap FreeImageBitmap::load(FREE_IMAGE_FORMAT format, const QString& path, int flags)
{
    if (format == FIF_UNKNOWN)
        return {};
#ifdef _WIN32
    return FreeImageBitmap(
        FreeImage_LoadU(format, reinterpret_cast<const wchar_t*>(path.utf16()), flags));
#else
    return FreeImageBitmap(FreeImage_Load(format, NativePath::toLocal8Bit(path).constData(), flags));
#endif
}

FREE_IMAGE_FORMAT FreeImageBitmap::formatFromFileName(const QString& name)
{
#ifdef _WIN32
    return FreeImage_GetFIFFromFilenameU(reinterpret_cast<const wchar_t*>(name.utf16()));
#else
    return FreeImage_GetFIFFromFilename(NativePath::toLocal8Bit(name).constData());
#endif
}

bool FreeImageBitmap::save(FREE_IMAGE_FORMAT format, const QString& path, int flags) const
{
    if (!m_bitmap)
        return false;
#ifdef _WIN32
    return FreeImage_SaveU(format, m_bitmap, reinterpret_cast<const wchar_t*>(path.utf16()),
                           flags) != FALSE;
#else
    return FreeImage_Save(format, m_bitmap, NativePath::toLocal8Bit(path).constData(), flags) !=
           FALSE;
#endif
}

namespace {
// QTemporaryFile creates its file readable by the owner only; the result
// should get the mode any newly written file gets.
void giveNewFileMode(const QString& path)
{
#ifndef _WIN32
    // umask can be read only by setting it, so the old value is put back at once. A mask of 022
    // gives the file mode 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(QFile::encodeName(path).constData(), 0666 & ~mask);
#else
    Q_UNUSED(path);
#endif
}
} // namespace

bool FreeImageBitmap::saveReplacing(FREE_IMAGE_FORMAT format, const QString& path, int flags) const
{
    if (!m_bitmap)
        return false;
    // The temporary file goes in the target's own folder, because a rename cannot cross file
    // systems.
    const QFileInfo target(path);
    // A hidden name that matches none of the program's listing patterns.
    QTemporaryFile temporary(target.absoluteDir().filePath(QStringLiteral(".orvane-save-XXXXXX")));
    if (!temporary.open())
        return false;
    const QString temporaryPath = temporary.fileName();
    temporary.close();
    if (!save(format, temporaryPath, flags))
        return false; // QTemporaryFile removes the file
    // Done before the rename, so the target does not appear under its name with the owner-only
    // mode.
    giveNewFileMode(temporaryPath);
    std::error_code error;
    std::filesystem::rename(NativePath::toFilesystem(temporaryPath),
                            NativePath::toFilesystem(target.absoluteFilePath()), error);
    // The old target is still in place here, and the temporary file is removed on return.
    if (error)
        return false;
    // The file now lives under the target's name, so there is nothing left to remove under the
    // temporary one.
    temporary.setAutoRemove(false);
    return true;
}

FreeImageBitmap FreeImageBitmap::convertTo24Bits() const
{
    if (!m_bitmap)
        return {};
    return FreeImageBitmap(FreeImage_ConvertTo24Bits(m_bitmap));
}

unsigned FreeImageBitmap::width() const
{
    return m_bitmap ? FreeImage_GetWidth(m_bitmap) : 0;
}

unsigned FreeImageBitmap::height() const
{
    return m_bitmap ? FreeImage_GetHeight(m_bitmap) : 0;
}

unsigned FreeImageBitmap::bitsPerPixel() const
{
    return m_bitmap ? FreeImage_GetBPP(m_bitmap) : 0;
}
