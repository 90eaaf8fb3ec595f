#include "engine/ConversionRules.h"

#include "engine/OutputType.h"
#include "imageio/HeaderReader.h"
#include "imageio/ImageFile.h"
#include "imageio/NetpbmFile.h"

namespace {
bool hasSuffix(const QString& name, const char* suffix)
{
    return name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

// The Png row's flags, as a PNG result of any type is written.
int pngFlags()
{
    const OutputTypeInfo* png = OutputTypes::info(OutputType::Png);
    return png ? png->saveFlags : 0;
}
} // namespace

bool ConversionRules::isToolJpeg(const FoundFile& file)
{
    return hasSuffix(file.name, ".jpg");
}

bool ConversionRules::isBilevelAsPng(const OutputTypeInfo& type, const FoundFile& file)
{
    return type.type == OutputType::Jpg && hasSuffix(file.name, ".pbm");
}

QString ConversionRules::outputExtension(const OutputTypeInfo& type, const FoundFile& file)
{
    if (isBilevelAsPng(type, file))
        return QStringLiteral(".png");
    return QString::fromLatin1(type.extension);
}

ConversionRules::Save ConversionRules::saveFor(const OutputTypeInfo& type,
                                               const ConversionChoices& choices,
                                               const FoundFile& file, const FreeImageBitmap& loaded)
{
    Save save{type.format, type.saveFlags, 0};
    if (isBilevelAsPng(type, file)) {
        save.format = FIF_PNG;
        save.flags = pngFlags();
        return save;
    }
    // A JPEG is written from 24 bits, and a bitmap that has them already is
    // saved without a copy. FreeImage cannot write a 1-bit bitmap as a
    // Netpbm file correctly, so a bilevel image becomes a grey map under Pgm
    // and a pixmap under Ppm, as those types are named.
    if (type.convertTo24Bits)
        save.copyDepth = loaded.bitsPerPixel() == 24 ? 0 : 24;
    else if (loaded.bitsPerPixel() == 1 && type.type == OutputType::Pgm)
        save.copyDepth = 8;
    else if (loaded.bitsPerPixel() == 1 && type.type == OutputType::Ppm)
        save.copyDepth = 24;
    if (type.format == FIF_JPEG && choices.jpegQuality > 0)
        save.flags = choices.jpegQuality;
    return save;
}

RowConversion::Target ConversionRules::rowTarget(const OutputTypeInfo& type,
                                                 const ConversionChoices& choices,
                                                 const FoundFile& file)
{
    if (isBilevelAsPng(type, file))
        return {FIF_PNG, pngFlags(), false};
    RowConversion::Target target{type.format, type.saveFlags, type.convertTo24Bits};
    if (type.format == FIF_JPEG && choices.jpegQuality > 0)
        target.flags = choices.jpegQuality;
    return target;
}

bool ConversionRules::keepsAsIs(const QString& jpegPath)
{
    const Expected<ImageFile> file = ImageFile::open(jpegPath);
    if (!file || !HeaderReader::readJpeg(*file))
        return false;
    // JPEG_CMYK keeps four components as they are, so that they show as
    // 32 bits rather than as FreeImage's colour guess.
    const Expected<FreeImageBitmap> header = file->load(FIF_JPEG, FIF_LOAD_NOPIXELS | JPEG_CMYK);
    if (!header || FreeImage_GetImageType(header->get()) != FIT_BITMAP)
        return false;
    const unsigned depth = header->bitsPerPixel();
    return depth == 8 || depth == 24;
}

Expected<FreeImageBitmap> ConversionRules::load(const FoundFile& file, const Cancellation* cancel)
{
    if (!isToolJpeg(file))
        return Netpbm::load(file.path, cancel);
    const Expected<ImageFile> opened = ImageFile::open(file.path);
    if (!opened)
        return opened.failure();
    return opened->load(FIF_JPEG, JPEG_DEFAULT, cancel);
}
