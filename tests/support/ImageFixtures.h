#pragma once

#include "imageio/FreeImageBitmap.h"

#include <FreeImage.h>
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRgb>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

// Small real image files and PDFs that the tests write themselves.
namespace fixtures {

QByteArray ppm(QSize size, const std::function<QRgb(int, int)>& colour);
QByteArray ppm(const QImage& picture);
// A raw bitmap ("P4"); a set pixel is black.
QByteArray pbm(QSize size, const std::function<bool(int, int)>& black);
QByteArray solidPpm(QSize size, QRgb colour);
// A Netpbm file saved again by FreeImage in another format.
QByteArray convertedNetpbm(const QByteArray& netpbm, FREE_IMAGE_FORMAT format);
// The file FreeImage writes for the bitmap in the format, with its default
// flags; empty when FreeImage refuses.
QByteArray savedWithFreeImage(const FreeImageBitmap& bitmap, FREE_IMAGE_FORMAT format,
                              int flags = 0);
// The picture as a JPEG file that FreeImage writes at the quality (flags),
// in 8-bit grey or 24-bit colour.
QByteArray jpegOf(const QImage& picture, bool grey, int flags = 0);
bool writeFile(const QString& path, const QByteArray& data);
// The file's bytes, or "<unreadable>" when it cannot be read.
QByteArray readFile(const QString& path);
// The names of every entry of the folder, hidden ones and those that are
// no regular file included, in the order of their UTF-16 code units.
QStringList entryNames(const QString& folder);

// The 2 x 2 images below take their pixels top-left, top-right,
// bottom-left, bottom-right.
QByteArray paletteBmp(unsigned bpp, const QList<QRgb>& palette, const QList<int>& indices);
QByteArray rgb565Bmp(const QList<quint16>& pixels);
QByteArray rgbaPng(const QList<QRgb>& pixels);
QByteArray rgba16Png(const QList<QList<quint16>>& pixels);
// 2 x 2 16-bit Netpbm (one channel: "P5" grey; three: "P6" colour),
// samples in pixel order.
QByteArray netpbm16(int channels, const QList<quint16>& samples);
// Float map ("Pf" grey or "PF" colour), samples in pixel order.
QByteArray pfm(const char* magic, int channels, const QList<float>& samples);

} // namespace fixtures
