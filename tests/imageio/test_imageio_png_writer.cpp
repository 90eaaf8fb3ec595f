/*
 * Builds bitmaps in memory from seeded random data, encodes each one twice, with PngWriter::write
 * and with FreeImage, and compares what the two files decode to. The comparison runs through
 * FreeImage's reader and then through libpng used directly, with a Decoded holding all that one
 * file yields. Photographs are compared by file size as well. Further tests check which bitmaps
 * and flags PngWriter::accepts turns down, that the writer stops once its sink refuses bytes, and
 * that saveReplacing uses the writer and leaves the older file alone when cancelled.
 */
#include "imageio/FreeImageBitmap.h"
#include "imageio/PngWriter.h"
#include "support/BitmapComparison.h"
#include "support/Pictures.h"
#include "support/Xorshift.h"
#include "system/Cancellation.h"

#include <FreeImage.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <csetjmp>
#include <cstring>
#include <png.h>
#include <vector>

// The program's PNG files must read back as the very bitmap FreeImage's own
// PNG writer's file reads back as, in FreeImage's reader and in libpng's,
// for every kind of bitmap the conversion pass saves and for palettes, and
// must not grow on photographs.
namespace {
// The flags the conversion pass saves PNG with (engine/OutputType.cpp):
// FreeImage's defaults.
constexpr int kPassFlags = 0;

// makeBitmap turns each kind into a pixel format and, up to 8 bits, a palette. The kinds named
// FromWhite differ from their partners in the order of the palette only.
enum class Kind
{
    Grey,
    GreyFromWhite, // a grey palette from white to black
    Rgb,
    Palette8,
    Palette4,
    Bilevel,          // black index 0, as the Netpbm reader gives it
    BilevelFromWhite, // white index 0
    Grey16,
    Rgb48,
};

// Gradients with grain: rows that different filters suit, no flat run.
unsigned sampleAt(fixtures::Xorshift32& random, unsigned x, unsigned y, unsigned maximum)
{
    // The gradient falls back to 0 after the maximum: with a maximum of 255, x = 100 and y = 10
    // give 730 % 256 = 218.
    const unsigned smooth = (x * 7 + y * 3) % (maximum + 1);
    const unsigned grain = random.next() % 9;
    // Without the limit, 255 plus a grain of 8 would be 263, which is 7 once stored in a byte.
    return std::min(maximum, smooth + grain);
}

// The same arguments give the same bitmap on every run, since palette and pixels draw from one
// generator started from the seed.
FreeImageBitmap makeBitmap(Kind kind, unsigned width, unsigned height, uint32_t seed)
{
    fixtures::Xorshift32 random(seed, 0x1234567u);
    FreeImageBitmap bitmap;
    switch (kind) {
    case Kind::Grey16:
        // Bitmaps with 16-bit samples need FreeImage_AllocateT and a type; FreeImage_Allocate
        // makes only the standard kinds, of up to 8 bits a channel.
        bitmap.reset(FreeImage_AllocateT(FIT_UINT16, int(width), int(height)));
        break;
    case Kind::Rgb48:
        bitmap.reset(FreeImage_AllocateT(FIT_RGB16, int(width), int(height)));
        break;
    case Kind::Rgb:
        bitmap.reset(FreeImage_Allocate(int(width), int(height), 24, FI_RGBA_RED_MASK,
                                        FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
        break;
    default: {
        const int bpp = kind == Kind::Palette4                                    ? 4
                        : kind == Kind::Bilevel || kind == Kind::BilevelFromWhite ? 1
                                                                                  : 8;
        bitmap.reset(FreeImage_Allocate(int(width), int(height), bpp));
        RGBQUAD* palette = FreeImage_GetPalette(bitmap.get());
        const unsigned entries = 1u << bpp;
        for (unsigned i = 0; i < entries; ++i) {
            const bool fromWhite = kind == Kind::GreyFromWhite || kind == Kind::BilevelFromWhite;
            // Spreads the entries evenly over 0 to 255: two entries give 0 and 255, 256 entries
            // give i itself. From white the order is turned round, so index 0 gets 255.
            const BYTE grey = BYTE((fromWhite ? entries - 1 - i : i) * 255 / (entries - 1));
            const bool colour = kind == Kind::Palette8 || kind == Kind::Palette4;
            // Grey kinds draw nothing from the generator here, so at equal size and seed Grey and
            // GreyFromWhite get the same pixel bytes, and so do the two 1-bit kinds.
            palette[i].rgbRed = colour ? BYTE(random.next()) : grey;
            palette[i].rgbGreen = colour ? BYTE(random.next()) : grey;
            palette[i].rgbBlue = colour ? BYTE(random.next()) : grey;
        }
        break;
    }
    }
    if (!bitmap)
        return {};
    // The bytes that hold pixels, without the padding FreeImage adds to reach a multiple of four:
    // 333 RGB pixels give 999, though the lines lie 1000 apart.
    const unsigned lineBytes = FreeImage_GetLine(bitmap.get());
    for (unsigned y = 0; y < height; ++y) {
        BYTE* line = FreeImage_GetScanLine(bitmap.get(), int(y));
        if (kind == Kind::Grey16 || kind == Kind::Rgb48) {
            auto* samples = reinterpret_cast<WORD*>(line);
            // Counts samples, three to a pixel for Rgb48. A value times 257 has two equal bytes,
            // which would hide a wrong byte order; the random addition makes them differ. Sums
            // past 65535 wrap round.
            for (unsigned i = 0; i < lineBytes / 2; ++i)
                samples[i] = WORD(sampleAt(random, i, y, 255) * 257 + random.next() % 200);
        } else if (FreeImage_GetBPP(bitmap.get()) < 8) {
            // Every bit of the line, those past the last pixel too: the
            // Netpbm reader leaves them set.
            for (unsigned i = 0; i < lineBytes; ++i)
                line[i] = BYTE(random.next());
        } else {
            for (unsigned i = 0; i < lineBytes; ++i)
                line[i] = BYTE(sampleAt(random, i, y, 255));
        }
    }
    return bitmap;
}

// Collects the pieces the writer hands to its sink, which returns true to ask for more. An empty
// result means the write failed, so callers test for that.
QByteArray writtenByWriter(FIBITMAP* bitmap, const PngWriter::Options& options = {})
{
    QByteArray file;
    const bool written = PngWriter::write(
        bitmap,
        [&file](const unsigned char* data, size_t size) {
            file.append(reinterpret_cast<const char*>(data), qsizetype(size));
            return true;
        },
        options);
    return written ? file : QByteArray();
}

QByteArray writtenByFreeImage(FIBITMAP* bitmap, int flags)
{
    FIMEMORY* memory = FreeImage_OpenMemory();
    QByteArray file;
    BYTE* data = nullptr;
    DWORD size = 0;
    if (FreeImage_SaveToMemory(FIF_PNG, bitmap, memory, flags) &&
        FreeImage_AcquireMemory(memory, &data, &size))
        file = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    // Closed only after the copy: data points into the stream's own buffer, which goes away with
    // the stream.
    FreeImage_CloseMemory(memory);
    return file;
}

FreeImageBitmap readByFreeImage(const QByteArray& file)
{
    // The stream reads straight from the array's bytes, so the array must stay alive until the
    // stream is closed. The cast is there because the C interface takes a pointer to non-const
    // data.
    FIMEMORY* memory = FreeImage_OpenMemory(
        reinterpret_cast<BYTE*>(const_cast<char*>(file.constData())), DWORD(file.size()));
    FreeImageBitmap bitmap(FreeImage_LoadFromMemory(FIF_PNG, memory, 0));
    FreeImage_CloseMemory(memory);
    return bitmap;
}

// What libpng reads from a file, without any transformation.
struct Decoded
{
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    int interlace = 0;
    // A copy, because the palette libpng returns belongs to its info struct and is freed with it.
    std::vector<png_color> palette;
    // Both resolutions stay 0 when the file has no pHYs chunk, so a chunk present in one file only
    // shows up as a difference, unless it holds zeros.
    png_uint_32 resolutionX = 0;
    png_uint_32 resolutionY = 0;
    std::vector<std::vector<unsigned char>> rows;
    // Kept here and not as a local of decodeWithLibpng: a longjmp past a local vector would skip
    // its destructor.
    std::vector<png_bytep> rowPointers;
    QByteArray file;
    // Offset of the next byte to hand to libpng; readFromDecoded moves it on.
    size_t at = 0;
    QString error;
};

// libpng calls this whenever it wants bytes and counts on getting all of them, as there is no
// return value to report fewer.
void readFromDecoded(png_structp png, png_bytep out, size_t size)
{
    auto* decoded = static_cast<Decoded*>(png_get_io_ptr(png));
    // png_error does not return, so the copy below is never reached with too few bytes left.
    if (decoded->at + size > size_t(decoded->file.size()))
        png_error(png, "the file ends early");
    std::memcpy(out, decoded->file.constData() + decoded->at, size);
    decoded->at += size;
}

// Serves as both the error and the warning handler, so a mere warning from libpng fails the
// decoding too. It must not return to libpng after an error; it keeps the message and jumps back
// to the setjmp in decodeWithLibpng.
void recordError(png_structp png, png_const_charp message)
{
    static_cast<Decoded*>(png_get_error_ptr(png))->error = QString::fromUtf8(message);
    png_longjmp(png, 1);
}

// Nothing but C data lives in this frame between setjmp and longjmp.
bool decodeWithLibpng(Decoded& decoded)
{
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &decoded, recordError, recordError);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        // Accepts a null png as well as a png without an info struct, so one call clears up after
        // either failure.
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Gives 0 when first passed and non-zero when recordError jumps back here. Neither png nor
    // info is assigned between the two, so both still hold good values for the clean-up.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // A wrong checksum in any chunk is an error, not a warning.
    png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    // Has to come before png_read_info, which already reads through it.
    png_set_read_fn(png, &decoded, readFromDecoded);
    png_read_info(png, info);
    png_get_IHDR(png, info, &decoded.width, &decoded.height, &decoded.bitDepth, &decoded.colourType,
                 &decoded.interlace, nullptr, nullptr);
    png_colorp palette = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &palette, &entries))
        decoded.palette.assign(palette, palette + entries);
    int unit = 0;
    png_get_pHYs(png, info, &decoded.resolutionX, &decoded.resolutionY, &unit);
    // No transformation was asked for, so rows keep the file's packing: 333 one-bit pixels take 42
    // bytes. The rows must have their final size before the loop below takes their addresses.
    decoded.rows.assign(decoded.height, std::vector<unsigned char>(png_get_rowbytes(png, info)));
    for (std::vector<unsigned char>& row : decoded.rows)
        decoded.rowPointers.push_back(row.data());
    png_read_image(png, decoded.rowPointers.data());
    // Reads on to the end chunk, so a file cut off after the image data, or a bad checksum there,
    // still counts as an error.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Empty when libpng reads both files alike in everything it reports.
QString libpngDifference(const QByteArray& actual, const QByteArray& expected)
{
    Decoded a, e;
    a.file = actual;
    e.file = expected;
    if (!decodeWithLibpng(a))
        return QStringLiteral("libpng refuses the file: ") + a.error;
    if (!decodeWithLibpng(e))
        return QStringLiteral("libpng refuses FreeImage's file: ") + e.error;
    if (a.width != e.width || a.height != e.height)
        return QStringLiteral("size %1 x %2, expected %3 x %4")
            .arg(a.width)
            .arg(a.height)
            .arg(e.width)
            .arg(e.height);
    if (a.bitDepth != e.bitDepth || a.colourType != e.colourType || a.interlace != e.interlace)
        return QStringLiteral("depth %1 colour type %2, expected depth %3 colour type %4")
            .arg(a.bitDepth)
            .arg(a.colourType)
            .arg(e.bitDepth)
            .arg(e.colourType);
    // The sizes are compared first because std::equal reads as many entries from the second
    // palette as the first one has.
    if (a.palette.size() != e.palette.size() ||
        !std::equal(a.palette.begin(), a.palette.end(), e.palette.begin(),
                    [](const png_color& x, const png_color& y) {
                        return x.red == y.red && x.green == y.green && x.blue == y.blue;
                    }))
        return QStringLiteral("palette");
    if (a.resolutionX != e.resolutionX || a.resolutionY != e.resolutionY)
        return QStringLiteral("resolution");
    // The heights were found equal above, so both files have a row y.
    for (size_t y = 0; y < a.rows.size(); ++y) {
        if (a.rows[y] != e.rows[y])
            return QStringLiteral("row %1").arg(y);
    }
    return {};
}

FreeImageBitmap photoBitmap(QSize size, uint32_t seed)
{
    QImage image = fixtures::picture(fixtures::Variant::Photo, size, seed)
                       .convertToFormat(QImage::Format_RGB32);
    // The pixels are copied, so the image may go when the function returns. TRUE says the first
    // line is the top one, as in QImage; FreeImage itself counts lines from the bottom.
    FreeImageBitmap wide(FreeImage_ConvertFromRawBits(
        image.bits(), image.width(), image.height(), int(image.bytesPerLine()), 32,
        FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, TRUE));
    // Drops the unused fourth byte of each pixel; with 32 bits the bitmap would count as one with
    // alpha.
    return wide.convertTo24Bits();
}
} // namespace

class TestPngWriter : public QObject
{
    Q_OBJECT

private slots:
    void readsBackAsFreeImagesFile_data();
    void readsBackAsFreeImagesFile();
    void noLargerThanFreeImageOnPhotographs_data();
    void noLargerThanFreeImageOnPhotographs();
    void everyRowFilterDecodesAlike_data();
    void everyRowFilterDecodesAlike();
    void leavesToFreeImageWhatItDoesNotWriteAlike_data();
    void leavesToFreeImageWhatItDoesNotWriteAlike();
    void stopsWhenTheSinkRefuses();
    void savesThroughTheCheckedFileReplacement();
};

void TestPngWriter::readsBackAsFreeImagesFile_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<unsigned>("width");
    QTest::addColumn<unsigned>("height");
    const std::pair<const char*, Kind> kinds[] = {
        {"grey", Kind::Grey},
        {"grey from white", Kind::GreyFromWhite},
        {"RGB", Kind::Rgb},
        {"palette of 256", Kind::Palette8},
        {"palette of 16", Kind::Palette4},
        {"1-bit", Kind::Bilevel},
        {"1-bit from white", Kind::BilevelFromWhite},
        {"16-bit grey", Kind::Grey16},
        {"48-bit RGB", Kind::Rgb48},
    };
    for (const auto& [name, kind] : kinds) {
        // One pixel is the smallest picture there is, and one column gives the shortest rows with
        // others above them. A width of 333 ends inside a byte for the 1-bit and 4-bit kinds.
        QTest::addRow("%s, 1 x 1", name) << kind << 1u << 1u;
        QTest::addRow("%s, 1 wide", name) << kind << 1u << 17u;
        QTest::addRow("%s, 333 wide", name) << kind << 333u << 61u;
    }
}

void TestPngWriter::readsBackAsFreeImagesFile()
{
    QFETCH(Kind, kind);
    QFETCH(unsigned, width);
    QFETCH(unsigned, height);
    // The seed follows from the size, 333 x 61 giving 10384, so a failing row can be repeated
    // exactly.
    const FreeImageBitmap bitmap = makeBitmap(kind, width, height, width * 31 + height);
    QVERIFY(bitmap);
    // Without this, a kind that the writer can encode but turns away when asked would pass
    // unnoticed.
    QVERIFY(PngWriter::accepts(bitmap.get(), kPassFlags));

    const QByteArray ours = writtenByWriter(bitmap.get());
    const QByteArray theirs = writtenByFreeImage(bitmap.get(), kPassFlags);
    QVERIFY(!ours.isEmpty());
    QVERIFY(!theirs.isEmpty());
    const FreeImageBitmap oursRead = readByFreeImage(ours);
    const FreeImageBitmap theirsRead = readByFreeImage(theirs);
    QVERIFY(theirsRead);
    QCOMPARE(fixtures::bitmapDifference(oursRead.get(), theirsRead.get()), QString());
    // FreeImage converts what it reads to its own layout, which could cover up a difference;
    // libpng shows the depth, colour type, palette and rows as the file has them.
    QCOMPARE(libpngDifference(ours, theirs), QString());
}

void TestPngWriter::noLargerThanFreeImageOnPhotographs_data()
{
    QTest::addColumn<bool>("grey");
    QTest::addColumn<uint32_t>("seed");
    QTest::addRow("RGB") << false << 7u;
    QTest::addRow("grey") << true << 8u;
}

void TestPngWriter::noLargerThanFreeImageOnPhotographs()
{
    QFETCH(bool, grey);
    QFETCH(uint32_t, seed);
    FreeImageBitmap bitmap = photoBitmap(QSize(640, 480), seed);
    if (grey)
        bitmap = bitmap.convertTo8Bits();
    QVERIFY(bitmap);
    const QByteArray ours = writtenByWriter(bitmap.get());
    const QByteArray theirs = writtenByFreeImage(bitmap.get(), kPassFlags);
    QVERIFY(!ours.isEmpty() && !theirs.isEmpty());
    // Allows one part in a hundred: against 500000 bytes from FreeImage, up to 505000 pass.
    QVERIFY2(
        double(ours.size()) <= 1.01 * double(theirs.size()),
        qPrintable(
            QStringLiteral("%1 bytes against FreeImage's %2").arg(ours.size()).arg(theirs.size())));
    // A small file proves nothing unless it still holds the same picture.
    QCOMPARE(fixtures::bitmapDifference(readByFreeImage(ours).get(), readByFreeImage(theirs).get()),
             QString());
}

void TestPngWriter::everyRowFilterDecodesAlike_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<PngWriter::RowFilter>("filter");
    QTest::addColumn<int>("level");
    const std::pair<const char*, PngWriter::RowFilter> filters[] = {
        {"minimum sum", PngWriter::RowFilter::MinimumSum},
        {"none", PngWriter::RowFilter::None},
        {"Up", PngWriter::RowFilter::Up},
        {"Paeth", PngWriter::RowFilter::Paeth},
    };
    for (const auto& [name, filter] : filters) {
        // Each filter meets a low, a middle and a high level. Level 12 lies beyond 9, the highest
        // that zlib knows.
        QTest::addRow("RGB, %s, level 1", name) << Kind::Rgb << filter << 1;
        QTest::addRow("48-bit RGB, %s, level 12", name) << Kind::Rgb48 << filter << 12;
        QTest::addRow("1-bit, %s, level 6", name) << Kind::Bilevel << filter << 6;
    }
}

void TestPngWriter::everyRowFilterDecodesAlike()
{
    QFETCH(Kind, kind);
    QFETCH(PngWriter::RowFilter, filter);
    QFETCH(int, level);
    const FreeImageBitmap bitmap = makeBitmap(kind, 97, 23, 5);
    // The options hold two pairs of level and filter. Both get the same values, so the row tests
    // its own filter whichever pair the writer applies to this bitmap.
    const QByteArray ours = writtenByWriter(bitmap.get(), {level, filter, level, filter});
    // Stays at FreeImage's defaults for every row: filter and level may change the bytes of a file
    // but not the picture it decodes to.
    const QByteArray theirs = writtenByFreeImage(bitmap.get(), kPassFlags);
    QCOMPARE(fixtures::bitmapDifference(readByFreeImage(ours).get(), readByFreeImage(theirs).get()),
             QString());
    QCOMPARE(libpngDifference(ours, theirs), QString());
}

void TestPngWriter::leavesToFreeImageWhatItDoesNotWriteAlike_data()
{
    QTest::addColumn<int>("bpp");
    QTest::addColumn<bool>("transparent");
    QTest::addColumn<int>("flags");
    QTest::addRow("32-bit with alpha") << 32 << false << kPassFlags;
    QTest::addRow("palette with transparency") << 8 << true << kPassFlags;
    QTest::addRow("interlaced") << 24 << false << (kPassFlags | PNG_INTERLACED);
    QTest::addRow("stored") << 24 << false << PNG_Z_NO_COMPRESSION;
}

void TestPngWriter::leavesToFreeImageWhatItDoesNotWriteAlike()
{
    QFETCH(int, bpp);
    QFETCH(bool, transparent);
    QFETCH(int, flags);
    FreeImageBitmap bitmap(
        FreeImage_Allocate(20, 10, bpp, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
    QVERIFY(bitmap);
    if (transparent) {
        // Alpha values by palette index: all opaque except index 3. One transparent entry must be
        // enough for the writer to turn the bitmap down.
        BYTE table[256];
        std::fill(std::begin(table), std::end(table), BYTE(255));
        table[3] = 0;
        FreeImage_SetTransparencyTable(bitmap.get(), table, 256);
    }
    QVERIFY(!PngWriter::accepts(bitmap.get(), flags));

    // FreeImage still saves it, by way of the same checked writes.
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("kept.png");
    QVERIFY(bitmap.saveReplacing(FIF_PNG, path, flags));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    QCOMPARE(
        fixtures::bitmapDifference(readByFreeImage(saved).get(),
                                   readByFreeImage(writtenByFreeImage(bitmap.get(), flags)).get()),
        QString());
}

void TestPngWriter::stopsWhenTheSinkRefuses()
{
    const FreeImageBitmap bitmap = photoBitmap(QSize(300, 200), 3);
    // The length of an undisturbed run. The last round below relies on a second run giving the
    // same length, so that one byte less cannot be enough.
    const qsizetype whole = writtenByWriter(bitmap.get()).size();
    QVERIFY(whole > 0);
    // Refused at the start, inside the first chunk, in the image data and
    // at the very end.
    for (const qsizetype room : {qsizetype(0), qsizetype(20), whole / 2, whole - 1}) {
        qsizetype taken = 0;
        int callsAfterRefusal = 0;
        bool refused = false;
        const bool written = PngWriter::write(bitmap.get(), [&](const unsigned char*, size_t size) {
            if (refused)
                ++callsAfterRefusal;
            // A piece is taken whole or not at all: with room for 20 and 8 already taken, a piece
            // of 25 would make 33 and is refused.
            if (taken + qsizetype(size) > room) {
                refused = true;
                return false;
            }
            taken += qsizetype(size);
            return true;
        });
        QVERIFY2(!written, qPrintable(QStringLiteral("room for %1 of %2").arg(room).arg(whole)));
        // The first refusal must end the write; further calls would offer bytes to a sink that has
        // already failed.
        QCOMPARE(callsAfterRefusal, 0);
    }
}

void TestPngWriter::savesThroughTheCheckedFileReplacement()
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("picture.png");
    const FreeImageBitmap bitmap = makeBitmap(Kind::Rgb48, 120, 40, 9);
    QVERIFY(bitmap.saveReplacing(FIF_PNG, path, kPassFlags));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    // Compares bytes, not pixels: this shows that the save went through PngWriter with its default
    // options and that nothing was lost on the way to the disk.
    QCOMPARE(saved, writtenByWriter(bitmap.get()));

    // A cancelled save writes nothing and leaves the older file be.
    Cancellation cancel;
    cancel.cancel();
    // A different picture, so that a save carried out in spite of the cancellation would change
    // the file.
    const FreeImageBitmap other = makeBitmap(Kind::Grey, 50, 50, 2);
    QVERIFY(!other.saveReplacing(FIF_PNG, path, kPassFlags, &cancel));
    // Opened anew by name: if the save had put another file in its place, the handle opened
    // earlier could go on reading the old one.
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), saved);
    // Hidden entries are listed too, so that a temporary file left behind by either save would be
    // seen.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"picture.png"});
}

// Starts without a GUI application, which the QImage work in photoBitmap does not need, so the
// test runs without a display.
QTEST_GUILESS_MAIN(TestPngWriter)
#include "test_imageio_png_writer.moc"
