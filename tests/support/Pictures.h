#pragma once

#include "support/NetpbmFixture.h"

#include <QImage>
#include <QRgb>
#include <QSize>
#include <cstdint>

namespace fixtures {

// The pictures the tests and the benchmarks draw, from one generator. Each
// variant keeps its pixels for good: the tests compare against them and the
// benchmarks' figures depend on them. Variants that take no seed draw the
// same picture for every seed.
enum class Variant
{
    // Distinct for every pixel up to 512 x 512, so that where a pixel shows
    // up tells where it came from (no seed).
    Card,
    // Stripes across and down with a product term, shifted by the seed: the
    // small pictures of the extraction tests' PDFs.
    Weave,
    // Stripes of other steps (no seed): the PDF writer's own check.
    Plaid,
    // Finer stripes with an exclusive-or term, shifted by the seed: images
    // that must differ from their neighbours everywhere.
    Lattice,
    // A gradient that runs a different way in each channel, with noise of
    // about a sixteenth of the range: neither flat nor easy to compress.
    Noise,
    // The statistics of a photograph rather than of a test card: smooth
    // gradients, detail at several scales (value noise of 256 down to 4
    // pixels), hard-edged and soft shapes, and fine grain. Encoders spend on
    // it about what they spend on a photograph, where a flat picture would
    // make them look fast and random pixels slow.
    Photo,
};

QImage picture(Variant variant, QSize size, uint32_t seed);
// The Noise variant as Netpbm samples of the kind's depth; a bitmap is
// dense on the left and sparse on the right.
NetpbmFixture::Image picture(NetpbmFixture::Kind kind, QSize size, uint32_t seed);
// The Card variant's pixel at a point.
QRgb cardPixel(int x, int y);

} // namespace fixtures
