/*
 * Takes a tool file through the whole conversion and checks the outcome. writeToolFile() writes a
 * Netpbm picture and returns its pixels, convertIn() runs the pass on the folder, and
 * verifyResults() decodes what is there afterwards and compares it with those pixels. savedAs()
 * picks the format for a given tool file, so the check of names and the check of pixels rest on
 * the same choice. setUpCase() has to run before expectSameDirectory(), which compares with the
 * directory recorded there.
 */
#include "support/ConversionFixture.h"

#include "engine/ConvertIntermediates.h"
#include "engine/OutputTypeInfo.h"
#include "imageio/FreeImageBitmap.h"
#include "support/ImageFixtures.h"
#include "support/Pictures.h"
#include "system/Paths.h"

#include <QDir>
#include <QStandardPaths>
#include <QTest>

namespace fixtures {

void ConversionFixture::setUpCase()
{
    QStandardPaths::setTestModeEnabled(true);
    m_startDirectory = QDir::currentPath();
}

void ConversionFixture::expectSameDirectory() const
{
    const QString now = QDir::currentPath();
    // Restored before the comparison, because a failing QCOMPARE returns from the function at
    // once.
    QDir::setCurrent(m_startDirectory);
    QCOMPARE(now, m_startDirectory);
}

ConversionFixture::Snapshot ConversionFixture::snapshot(const QString& folder)
{
    Snapshot result;
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        result.insert(entry.fileName(), entry.isDir()
                                            ? QByteArray("<folder>")
                                            : fixtures::readFile(entry.absoluteFilePath()));
    }
    return result;
}

NetpbmFixture::Rgb16 ConversionFixture::decode(const QString& path, FREE_IMAGE_FORMAT format)
{
    const FreeImageBitmap bitmap = FreeImageBitmap::load(format, path);
    return NetpbmFixture::toRgb16(bitmap.get());
}

NetpbmFixture::Rgb16 ConversionFixture::writeToolFile(const QString& path, Kind kind, uint32_t seed,
                                                      bool ascii)
{
    const NetpbmFixture::Image image = picture(kind, QSize(kWidth, kHeight), seed);
    // A failed write gives an empty picture instead of the pixels.
    if (!NetpbmFixture::write(path, image, ascii))
        return {};
    return NetpbmFixture::toRgb16(image);
}

void ConversionFixture::convertIn(const QString& folder, OutputType type)
{
    ConvertIntermediates(type, folder);
}

QString ConversionFixture::extensionOf(OutputType type)
{
    return QString::fromLatin1(OutputTypes::info(type)->extension);
}

const OutputTypeInfo& ConversionFixture::savedAs(OutputType type, const QString& toolFile)
{
    // Under Jpg, "a.pbm" gets the PNG row and "a.ppm" the JPEG one; the case of the extension does
    // not matter.
    if (type == OutputType::Jpg && toolFile.endsWith(QLatin1String(".pbm"), Qt::CaseInsensitive))
        return *OutputTypes::info(OutputType::Png);
    return *OutputTypes::info(type);
}

QString ConversionFixture::extensionOf(OutputType type, const QString& toolFile)
{
    return QString::fromLatin1(savedAs(type, toolFile).extension);
}

int ConversionFixture::toleranceFor(OutputType type)
{
    return type == OutputType::Jpg ? 64 : 0;
}

void ConversionFixture::verifyResults(const QString& folder, const Expected& expected,
                                      OutputType type, const QStringList& bilevel)
{
    // The expected results are keyed by title alone, so the tool file's name is rebuilt to let
    // savedAs() see its extension.
    const auto toolFileOf = [&bilevel](const QString& title) {
        return title + (bilevel.contains(title) ? QStringLiteral(".pbm") : QStringLiteral(".ppm"));
    };
    QStringList wanted;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        wanted << it.key() + extensionOf(type, toolFileOf(it.key()));
    // The map's key order is not enough once extensions are added: "a" comes before "a-1", but
    // "a-1.png" before "a.png".
    wanted.sort();
    QCOMPARE(fixtures::entryNames(folder), wanted);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const OutputTypeInfo& saved = savedAs(type, toolFileOf(it.key()));
        const QString path = QDir(folder).filePath(it.key() + QString::fromLatin1(saved.extension));
        const int difference = NetpbmFixture::maxDifference(decode(path, saved.format), it.value());
        // A negative difference fails under every tolerance. The tolerance follows the format
        // really saved, so a .pbm title under Jpg is held to PNG's.
        QVERIFY2(difference >= 0 && difference <= toleranceFor(saved.type),
                 qPrintable(QStringLiteral("%1 differs by %2").arg(path).arg(difference)));
    }
}

} // namespace fixtures
