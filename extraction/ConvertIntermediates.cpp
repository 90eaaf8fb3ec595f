#include "extraction/ConvertIntermediates.h"

#include "platform/FileFinder.h"
#include "platform/FreeImageBitmap.h"

#include <QDir>
#include <QFile>

namespace {
const QString kIntermediatePattern = QStringLiteral("pdf-*.p*");

void convertOne(const OutputTypeInfo& type, const FoundFile& intermediate,
                const QString& outputFolder)
{
    // FreeImage's PPM reader takes the whole Netpbm family, so one id loads
    // every tool file whatever its extension.
    const FreeImageBitmap loaded = FreeImageBitmap::load(FIF_PPM, intermediate.name);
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
    if (type.convertTo24Bits) {
        const FreeImageBitmap copy = loaded.convertTo24Bits();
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
    const QList<FoundFile> intermediates = FileFinder::find(QDir::currentPath(), kIntermediatePattern);
    for (const FoundFile& intermediate : intermediates) {
        try {
            convertOne(*type, intermediate, outputFolder);
        } catch (...) {
            // One file's failure ends that file only.
        }
    }
}
