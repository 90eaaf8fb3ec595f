#pragma once

#include "system/Cancellation.h"
#include "system/Failure.h"

#include <FreeImage.h>
#include <QString>

// Owns one FreeImage bitmap and unloads it when it goes, so that no path
// through the program leaks one. File names go to FreeImage without loss:
// the file system's own bytes on Linux, the wide-character calls on Windows.
class FreeImageBitmap
{
public:
    FreeImageBitmap() = default;
    explicit FreeImageBitmap(FIBITMAP* bitmap) : m_bitmap(bitmap) {}
    ~FreeImageBitmap() { reset(); }
    FreeImageBitmap(FreeImageBitmap&& other) noexcept : m_bitmap(other.release()) {}
    FreeImageBitmap& operator=(FreeImageBitmap&& other) noexcept;
    FreeImageBitmap(const FreeImageBitmap&) = delete;
    FreeImageBitmap& operator=(const FreeImageBitmap&) = delete;

    static FreeImageBitmap load(FREE_IMAGE_FORMAT format, const QString& path, int flags = 0);
    static FREE_IMAGE_FORMAT formatFromFileName(const QString& name);

    // Whether FreeImage's writer for the format takes this bitmap's type and
    // depth, by FreeImage's own table, and writes it correctly.
    bool canSave(FREE_IMAGE_FORMAT format) const;
    // Saves into a temporary file beside `path` and moves it over `path`
    // only when the save and every write, flush and seek of it succeeded,
    // so a refused or failed save leaves no empty or partial file and never
    // touches an older file of that name. Once `cancel` is set, the save
    // writes nothing more and fails in the same way.
    Expected<void> saveReplacing(FREE_IMAGE_FORMAT format, const QString& path, int flags = 0,
                                 const Cancellation* cancel = nullptr) const;

    FreeImageBitmap convertTo24Bits() const;
    FreeImageBitmap convertTo8Bits() const;

    FIBITMAP* get() const { return m_bitmap; }
    FIBITMAP* release();
    void reset(FIBITMAP* bitmap = nullptr);
    explicit operator bool() const { return m_bitmap != nullptr; }

    unsigned width() const;
    unsigned height() const;
    unsigned bitsPerPixel() const;

private:
    FIBITMAP* m_bitmap = nullptr;
};
