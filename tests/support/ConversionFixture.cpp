#include "support/ConversionFixture.h"

#include "extraction/ConvertIntermediates.h"
#include "extraction/OutputTypeInfo.h"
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
    m_startDirectory = Paths::current();
}

void ConversionFixture::restoreDirectory() const
{
    Paths::setCurrent(m_startDirectory);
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

NetpbmFixture::Rgb16 ConversionFixture::writeIntermediate(const QString& path, Kind kind,
                                                          uint32_t seed, bool ascii)
{
    const NetpbmFixture::Image image = picture(kind, QSize(kWidth, kHeight), seed);
    if (!NetpbmFixture::write(path, image, ascii))
        return {};
    return NetpbmFixture::toRgb16(image);
}

void ConversionFixture::convertIn(const QString& folder, OutputType type)
{
    QVERIFY(Paths::setCurrent(folder));
    ConvertIntermediates(type, folder);
}

QString ConversionFixture::extensionOf(OutputType type)
{
    return QString::fromLatin1(OutputTypes::info(type)->extension);
}

int ConversionFixture::toleranceFor(OutputType type)
{
    return type == OutputType::Jpg ? 64 : 0;
}

void ConversionFixture::verifyResults(const QString& folder, const Expected& expected,
                                      OutputType type)
{
    QStringList wanted;
    for (const QString& title : expected.keys())
        wanted << title + extensionOf(type);
    wanted.sort();
    QCOMPARE(fixtures::entryNames(folder), wanted);
    const FREE_IMAGE_FORMAT format = OutputTypes::info(type)->format;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QString path = QDir(folder).filePath(it.key() + extensionOf(type));
        const int difference = NetpbmFixture::maxDifference(decode(path, format), it.value());
        QVERIFY2(difference >= 0 && difference <= toleranceFor(type),
                 qPrintable(QStringLiteral("%1 differs by %2").arg(path).arg(difference)));
    }
}

} // namespace fixtures
