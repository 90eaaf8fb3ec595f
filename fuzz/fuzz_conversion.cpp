// Any bytes as the one tool file of a folder, converted by the pass: the
// first byte picks the output type, the second the file's extension (all
// of them match "pdf-*.p*"), the rest is the file. The pass must never
// crash, and must leave the folder in one of two states: the tool file as
// it was and no result, or the result and no tool file (the tool file
// itself, rewritten, where the type keeps its extension). A file the
// Netpbm check refuses is never converted; nothing temporary is left.
#include "FuzzFolder.h"
#include "engine/ConversionRules.h"
#include "engine/ConvertIntermediates.h"
#include "engine/OutputTypeInfo.h"
#include "imageio/NetpbmFile.h"
#include "support/ImageFixtures.h"

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <iterator>

namespace {
// Stays in this order: the seeds and regression inputs begin with indexes
// into these.
constexpr OutputType kTypes[] = {OutputType::Jpg,  OutputType::Tiff, OutputType::Bmp,
                                 OutputType::Wbmp, OutputType::Pgm,  OutputType::Ppm,
                                 OutputType::Png};
const char* const kExtensions[] = {"pbm", "pgm", "ppm", "pnm", "pam", "p"};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder folder;
    if (size < 2)
        return 0;
    const OutputTypeInfo& type = *OutputTypes::info(kTypes[data[0] % std::size(kTypes)]);
    const QString name =
        QStringLiteral("pdf-000.") + QLatin1String(kExtensions[data[1] % std::size(kExtensions)]);
    const QString path = folder.plant(name, data + 2, size - 2);
    const QByteArray planted(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    const bool sound = Netpbm::inspect(path).hasValue();

    ConvertIntermediates(type.type, folder.path(), 1);

    // A bilevel picture under jpg is saved as PNG.
    const QString resultName =
        QStringLiteral("pdf-000") +
        ConversionRules::outputExtension(type, FoundFile{name, QStringLiteral("pdf-000"), path});
    const bool inPlace = resultName.compare(name, Qt::CaseInsensitive) == 0;
    QStringList expectedIfKept{name};
    QStringList expectedIfConverted{inPlace ? name : resultName};
    const QStringList left = fixtures::entryNames(folder.path());
    const bool kept = left == expectedIfKept && fixtures::readFile(path) == planted;
    const bool converted = left == expectedIfConverted;
    if (!kept && !converted)
        std::abort(); // a half-done conversion, a lost file or a temporary left behind
    if (!sound && !kept)
        std::abort(); // a file the check refuses was converted
    if (converted && !kept && QFile(QDir(folder.path()).filePath(left.first())).size() == 0)
        std::abort(); // an empty result took the tool file's place
    return 0;
}
