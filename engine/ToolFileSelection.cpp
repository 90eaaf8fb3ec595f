/*
 * Goes through the files once, in order, and sorts out the small pictures and those whose pixels
 * repeat a kept one. Each picture that loads is first held against the size limit, then hashed,
 * and compared pixel by pixel only with kept pictures of the same hash. Hash and comparison look
 * at the same properties and leave out the same unused row bits, so equal pictures always meet
 * under one hash. The result holds indexes into the list, and no file is changed.
 */
#include "engine/ToolFileSelection.h"

#include "engine/ConversionRules.h"

#include <QHash>
#include <cstring>
#include <optional>

namespace {
// The bytes of a row that hold pixels; the padding to 32 bits holds
// nothing, and neither do the bits past the last pixel of a 1-bit row.
struct RowShape
{
    unsigned fullBytes;
    unsigned char lastMask; // of the byte after the full ones; 0 when none
};

// A 1-bit row ten pixels wide has one full byte and two bits left: 0xff00 shifted right by two
// ends in 0xc0, the two highest bits, where the leftmost pixels of a byte lie.
RowShape rowShape(const FreeImageBitmap& bitmap)
{
    const unsigned long long bits =
        static_cast<unsigned long long>(bitmap.width()) * bitmap.bitsPerPixel();
    const unsigned rest = unsigned(bits % 8);
    return {unsigned(bits / 8), static_cast<unsigned char>(rest ? 0xff00u >> rest : 0)};
}

// What decides that two pictures are equal: type, size, depth, palette
// and pixels.
size_t pixelHash(const FreeImageBitmap& bitmap)
{
    FIBITMAP* dib = bitmap.get();
    size_t hash = qHashMulti(0, int(FreeImage_GetImageType(dib)), bitmap.width(), bitmap.height(),
                             bitmap.bitsPerPixel());
    // Each step takes the hash so far as its seed, so the order of palette and rows counts as
    // well. A picture without a palette goes straight to its rows.
    if (const RGBQUAD* palette = FreeImage_GetPalette(dib))
        hash = qHashBits(palette, FreeImage_GetColorsUsed(dib) * sizeof(RGBQUAD), hash);
    const RowShape shape = rowShape(bitmap);
    for (unsigned y = 0; y < bitmap.height(); ++y) {
        const BYTE* row = FreeImage_GetScanLine(dib, int(y));
        hash = qHashBits(row, shape.fullBytes, hash);
        // The masked byte is read only when the row has bits past its full bytes.
        if (shape.lastMask)
            hash = qHashMulti(hash, row[shape.fullBytes] & shape.lastMask);
    }
    return hash;
}

// The cheap properties come first, and they also make the later steps valid: the palettes are
// compared over one shared colour count, and the rows over one shared shape.
bool samePixels(const FreeImageBitmap& a, const FreeImageBitmap& b)
{
    FIBITMAP* da = a.get();
    FIBITMAP* db = b.get();
    if (FreeImage_GetImageType(da) != FreeImage_GetImageType(db) || a.width() != b.width() ||
        a.height() != b.height() || a.bitsPerPixel() != b.bitsPerPixel())
        return false;
    const unsigned colours = FreeImage_GetColorsUsed(da);
    if (colours != FreeImage_GetColorsUsed(db))
        return false;
    const RGBQUAD* pa = FreeImage_GetPalette(da);
    const RGBQUAD* pb = FreeImage_GetPalette(db);
    if ((pa == nullptr) != (pb == nullptr) ||
        (pa && std::memcmp(pa, pb, colours * sizeof(RGBQUAD)) != 0))
        return false;
    // Width and depth are equal by now, so the shape of one picture's rows holds for the other's
    // too.
    const RowShape shape = rowShape(a);
    for (unsigned y = 0; y < a.height(); ++y) {
        const BYTE* ra = FreeImage_GetScanLine(da, int(y));
        const BYTE* rb = FreeImage_GetScanLine(db, int(y));
        if (std::memcmp(ra, rb, shape.fullBytes) != 0)
            return false;
        if (shape.lastMask &&
            (ra[shape.fullBytes] & shape.lastMask) != (rb[shape.fullBytes] & shape.lastMask))
            return false;
    }
    return true;
}

bool isSmall(const FreeImageBitmap& bitmap, int smallerThan)
{
    // One short side is enough: with a limit of 50, 200 x 40 is small and 50 x 50 is not. The
    // limit is tested for being positive first, since a negative one would turn into a huge
    // unsigned number.
    return smallerThan > 0 &&
           (bitmap.width() < unsigned(smallerThan) || bitmap.height() < unsigned(smallerThan));
}
} // namespace

bool ToolFileSelection::isActive(const Choices& choices)
{
    return choices.skipDuplicates || choices.smallerThan > 0;
}

ToolFileSelection::Skipped ToolFileSelection::select(const QList<FoundFile>& files,
                                                     const Choices& choices,
                                                     const Cancellation* cancel)
{
    Skipped skipped;
    if (!isActive(choices))
        return skipped;
    // The kept files by the hash of their pixels; one picture at a time is
    // held, and an earlier one is loaded again only when the hashes meet.
    QMultiHash<size_t, int> kept;
    for (int i = 0; i < files.size(); ++i) {
        if (cancel && cancel->isCancelled())
            break;
        const Expected<FreeImageBitmap> loaded = ConversionRules::load(files[i], cancel);
        if (!loaded)
            continue;
        // A small picture goes no further, so no index lands in both lists and no later file is
        // compared with it.
        if (isSmall(*loaded, choices.smallerThan)) {
            skipped.small << i;
            continue;
        }
        if (!choices.skipDuplicates)
            continue;
        const size_t hash = pixelHash(*loaded);
        bool duplicate = false;
        // Entries with the same key lie next to each other in the hash, so the walk ends at the
        // first other key.
        for (auto it = kept.constFind(hash); it != kept.cend() && it.key() == hash; ++it) {
            const Expected<FreeImageBitmap> earlier =
                ConversionRules::load(files[it.value()], cancel);
            // An equal hash is only a hint. When the earlier file no longer loads, nothing proves
            // the two equal and the later one is kept.
            if (earlier && samePixels(*earlier, *loaded)) {
                duplicate = true;
                break;
            }
        }
        // Only kept files are entered: of three equal pictures 0, 1 and 2, both 1 and 2 are found
        // equal to 0.
        if (duplicate)
            skipped.duplicates << i;
        else
            kept.insert(hash, i);
    }
    return skipped;
}
