#pragma once

#include "system/Failure.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <array>
#include <optional>
#include <vector>

// One image as a page draws it: which image, where, and what of its
// dictionary decides how it looks on the page.
struct ImagePlacement
{
    int objectNumber = 0; // the image XObject's object number; 0 for an inline image
    int generation = 0;
    // The current transformation matrix when the image is drawn, a b c d e f,
    // in the page's default user space: the image's unit square mapped onto
    // the page before its /Rotate.
    std::array<double, 6> matrix{1, 0, 0, 1, 0, 0};
    int width = 0, height = 0; // /Width /Height (/W /H of an inline image)
    bool stencil = false;      // /ImageMask true (/IM of an inline image)
    // A stencil's fill when it is a plain device colour (g, rg, k, or sc
    // and scn in /DeviceGray, /DeviceRGB or /DeviceCMYK), in RGB, each 0 to
    // 1; CMYK is taken naively, (1 - c)(1 - k) and so on. None in any other
    // colour space, where only a colour-managed renderer knows the colour.
    std::optional<std::array<double, 3>> fillRgb;
    // The ICCBased stream's decoded data and its /N, when /ColorSpace is
    // [/ICCBased s] (for an inline image, through its resources' name).
    QByteArray iccProfile;
    int iccComponents = 0;
    std::optional<std::vector<double>> matte; // the /SMask's /Matte (XObjects only)
    std::vector<int> colourKey;               // /Mask [min max ...] (XObjects only)
    // A /Decode of [1 0]: a stencil's samples of 1 paint; and the same of
    // its /Mask stream, whose samples of 1 then are drawn (XObjects only).
    bool decodeInverted = false;
    bool maskDecodeInverted = false;
    // /BitsPerComponent (/BPC), 1 for a stencil without it; 0 when absent.
    int bitsPerComponent = 0;
    // The colour space's family: "/DeviceRGB", "/DeviceGray", "/ICCBased",
    // "/Indexed", ...; an inline image's abbreviations spelled out. Empty
    // for a stencil or when there is none.
    QByteArray colourSpaceName;
};

struct PagePlacementList
{
    int page = 0;   // 1-based
    int rotate = 0; // the page's /Rotate, inherited, as 0, 90, 180 or 270
    // The box a renderer shows: the (inherited) /CropBox clipped to the
    // /MediaBox, or the /MediaBox when there is no crop box; US Letter when
    // there is neither, as renderers take it.
    QSizeF mediaBoxSize;
    QPointF mediaBoxOrigin;
    QList<ImagePlacement> images; // in drawing order
};

// Where a PDF's pages draw their images, read with libqpdf by walking each
// page's content the way a renderer draws it: its content streams, the
// forms they draw, then its annotations' appearances.
namespace PagePlacements {
// Pages firstPage..lastPage, 1-based (lastPage 0, or past the end: to the
// last page); the password opens a locked PDF. The reason when the PDF
// cannot be read. A content stream that cannot be read is left out of its
// page, and logged.
Expected<QList<PagePlacementList>>
walk(const QString& pdfPath, const std::optional<QString>& password, int firstPage, int lastPage);
} // namespace PagePlacements
