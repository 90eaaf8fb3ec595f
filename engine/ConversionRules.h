#pragma once

#include "engine/OutputTypeInfo.h"
#include "imageio/FreeImageBitmap.h"
#include "imageio/RowConversion.h"
#include "system/Failure.h"
#include "system/FileFinder.h"

#include <QString>
#include <memory>

class PageLooks;

// How one tool file is saved: the choices of the run that bear on a
// single picture, apart from the loading and saving themselves.
struct ConversionChoices
{
    // FreeImage's JPEG flags carry the quality, 1 to 100; 0 is the
    // library's own.
    int jpegQuality = 0;
    // The tool's JPEG files (written with -j) are kept as the PDF holds
    // them, where they can be drawn as they are.
    bool keepJpeg = false;
    // Each picture saved as its page shows it, where its look is known.
    std::shared_ptr<const PageLooks> looks;
};

namespace ConversionRules {
// The tool writes a JPEG image of the PDF as pdf-NNN.jpg when asked to
// keep them; its other files are Netpbm files, pdf-NNN.p?m.
bool isToolJpeg(const FoundFile& file);
// A bilevel image (the tool's .pbm) is never saved as JPEG: its sharp
// edges come out blurred in a file many times larger. Under Jpg it is saved
// as PNG instead.
bool isBilevelAsPng(const OutputTypeInfo& type, const FoundFile& file);
// The extension the file's result bears: the type's, or ".png" for a
// bilevel image under Jpg.
QString outputExtension(const OutputTypeInfo& type, const FoundFile& file);

struct Save
{
    FREE_IMAGE_FORMAT format = FIF_UNKNOWN;
    int flags = 0;
    // The depth of the copy to save, or 0 to save the loaded bitmap.
    unsigned copyDepth = 0;
};
// How the loaded picture of the file is saved.
Save saveFor(const OutputTypeInfo& type, const ConversionChoices& choices, const FoundFile& file,
             const FreeImageBitmap& loaded);

// The same, for a Netpbm tool file converted a batch of rows at a time,
// before its picture is loaded: the copy to 24 bits is the target's.
RowConversion::Target rowTarget(const OutputTypeInfo& type, const ConversionChoices& choices,
                                const FoundFile& file);

// A JPEG file is kept as it is when the view draws it as the PDF shows it:
// a well-formed Huffman-coded (baseline, extended or progressive) file
// whose picture FreeImage reads, without converting colours, as 8-bit grey
// or 24-bit colour. Four-component (CMYK, YCCK) pictures, which FreeImage
// turns into colour by a guess at their inversion, 12-bit and arithmetic-
// coded ones are decoded and saved again instead.
bool keepsAsIs(const QString& jpegPath);

// The picture in a tool file: Netpbm, or JPEG for the tool's .jpg.
Expected<FreeImageBitmap> load(const FoundFile& file, const Cancellation* cancel);
} // namespace ConversionRules
