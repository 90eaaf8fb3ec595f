// Any bytes as a tool file: the Netpbm check and reader must never crash,
// never load what the check refuses, and, where the fast reader takes the
// file, give exactly the bitmap FreeImage's own reader gives.
#include "FuzzFolder.h"
#include "imageio/FreeImageBitmap.h"
#include "imageio/NetpbmFile.h"
#include "support/BitmapComparison.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder folder;
    const QString path = folder.plant(QStringLiteral("pdf-000.ppm"), data, size);

    const Expected<Netpbm::Header> header = Netpbm::inspect(path);
    const Expected<FreeImageBitmap> loaded = Netpbm::load(path);
    if (!header) {
        if (loaded)
            std::abort(); // a refused file was read all the same
        return 0;
    }
    if (!loaded)
        return 0; // a checked form FreeImage's reader turns down
    if (loaded->width() != unsigned(header->width) || loaded->height() != unsigned(header->height))
        std::abort();
    if (Netpbm::hasDirectReader(*header)) {
        const FreeImageBitmap reference = FreeImageBitmap::load(FIF_PPM, path);
        const QString difference = fixtures::bitmapDifference(loaded->get(), reference.get());
        if (!difference.isEmpty()) {
            std::fprintf(stderr, "fast reader differs from FreeImage: %s\n", qPrintable(difference));
            std::abort();
        }
    }
    return 0;
}
