#include "extraction/ConvertIntermediates.h"

#include "extraction/OutputTypeInfo.h"
#include "platform/FileFinder.h"
#include "platform/FreeImageBitmap.h"
#include "platform/NetpbmFile.h"

#include <QDir>
#include <QFile>

namespace {
const QString kIntermediatePattern = QStringLiteral("pdf-*.p*");

// The depth at which to save a copy, or 0 to save the loaded bitmap as it
// is. FreeImage cannot write a 1-bit bitmap as a Netpbm file correctly, so
// a bilevel image becomes a grey map under Pgm and a pixmap under Ppm, as
// those types are named.
unsigned copyDepth(const OutputTypeInfo& type, const FreeImageBitmap& loaded)
{
    if (type.convertTo24Bits)
        return 24;
    if (loaded.bitsPerPixel() == 1 && type.type == OutputType::Pgm)
        return 8;
    if (loaded.bitsPerPixel() == 1 && type.type == OutputType::Ppm)
        return 24;
    return 0;
}

void convertOne(const OutputTypeInfo& type, const FoundFile& intermediate,
                const QString& outputFolder)
{
    // Read as FreeImage's PPM reader reads the whole Netpbm family, whatever
    // the extension; a file that fails the checks stays as it is.
    const FreeImageBitmap loaded = Netpbm::load(intermediate.name);
    if (!loaded)
        return;

    QString outputName = intermediate.title + QString::fromLatin1(type.extension);
    // Names that differ only in case are one file on Windows; keeping the
    // tool file's own spelling rewrites it in place here as well.
    const bool inPlace = outputName.compare(intermediate.name, Qt::CaseInsensitive) == 0;
    if (inPlace)
        outputName = intermediate.name;
    const QString outputPath = QDir(outputFolder).filePath(outputName);

    bool saved = false;
    if (const unsigned depth = copyDepth(type, loaded)) {
        const FreeImageBitmap copy =
            depth == 8 ? loaded.convertTo8Bits() : loaded.convertTo24Bits();
        saved = copy && copy.saveReplacing(type.format, outputPath, type.saveFlags);
    } else {
        saved = loaded.saveReplacing(type.format, outputPath, type.saveFlags);
    }

    if (saved && !inPlace)
        QFile::remove(intermediate.path);
}
} // namespace

void ConvertIntermediates(OutputType outputType, const QString& outputFolder)
{
    const OutputTypeInfo* type = OutputTypes::info(outputType);
    if (!type || outputType == OutputType::Pbm)
        return;

    // The whole list is taken first: ".pgm", ".ppm" and ".png" results match
    // the pattern too and must not be converted again.
    const QList<FoundFile> intermediates =
        FileFinder::find(QDir::currentPath(), kIntermediatePattern);
    for (const FoundFile& intermediate : intermediates) {
        try {
            convertOne(*type, intermediate, outputFolder);
        } catch (...) {
            // One file's failure ends that file only.
        }
    }
}
