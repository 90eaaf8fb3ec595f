#include "imageio/FreeImageBitmap.h"

#include "imageio/NetpbmFile.h"
#include "imageio/PngWriter.h"
#include "imageio/ReplacingFile.h"
#include "system/Paths.h"

FreeImageBitmap& FreeImageBitmap::operator=(FreeImageBitmap&& other) noexcept
{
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
    if (m_bitmap)
        FreeImage_Unload(m_bitmap);
    m_bitmap = bitmap;
}

FreeImageBitmap FreeImageBitmap::load(FREE_IMAGE_FORMAT format, const QString& path, int flags)
{
    if (format == FIF_UNKNOWN)
        return {};
    return FreeImageBitmap(FreeImage_Load(format, Paths::toNative(path).constData(), flags));
}

FREE_IMAGE_FORMAT FreeImageBitmap::formatFromFileName(const QString& name)
{
    return FreeImage_GetFIFFromFilename(Paths::toNative(name).constData());
}

namespace {
constexpr unsigned kWbmpMaxSide = 65535;
} // namespace

bool FreeImageBitmap::canSave(FREE_IMAGE_FORMAT format) const
{
    if (!m_bitmap || format == FIF_UNKNOWN)
        return false;
    // FreeImage_Save does not consult these itself: the BMP writer, for one,
    // takes a 16-bit grey bitmap and writes a picture that is not it.
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(m_bitmap);
    if (!FreeImage_FIFSupportsExportType(format, type))
        return false;
    if (type != FIT_BITMAP)
        return true;
    const unsigned bpp = bitsPerPixel();
    // FreeImage's Netpbm writer claims 1-bit bitmaps but puts out their
    // palette indices with the row padding: the picture comes out inverted
    // (its reader gives black the index 0) and sheared unless the width is a
    // multiple of 8.
    if (bpp == 1 && Netpbm::isNetpbmFormat(format))
        return false;
    // FreeImage's WBMP writer keeps only the low 16 bits of the width and
    // the height, and still reports success.
    if (format == FIF_WBMP && (width() > kWbmpMaxSide || height() > kWbmpMaxSide))
        return false;
    return FreeImage_FIFSupportsExportBPP(format, int(bpp));
}

Expected<void> FreeImageBitmap::saveReplacing(FREE_IMAGE_FORMAT format, const QString& path,
                                              int flags, const Cancellation* cancel) const
{
    if (!canSave(format))
        return Failure{
            QStringLiteral("FreeImage cannot write this bitmap in format %1").arg(int(format))};
    ReplacingFile file(path, cancel);
    if (Expected<void> opened = file.open(); !opened)
        return opened;
    FreeImageIO io = ReplacingFile::freeImageIO();
    // PNG goes to the program's own encoder, through the same checked writes.
    const bool saved = PngWriter::saveToHandle(format, m_bitmap, &io, file.handle(), flags);
    if (!file.flushed())
        return file.failure();
    if (!saved)
        return Failure{QStringLiteral("the writer failed")};
    return file.commit();
}

FreeImageBitmap FreeImageBitmap::convertTo24Bits() const
{
    if (!m_bitmap)
        return {};
    return FreeImageBitmap(FreeImage_ConvertTo24Bits(m_bitmap));
}

FreeImageBitmap FreeImageBitmap::convertTo8Bits() const
{
    if (!m_bitmap)
        return {};
    return FreeImageBitmap(FreeImage_ConvertTo8Bits(m_bitmap));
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
