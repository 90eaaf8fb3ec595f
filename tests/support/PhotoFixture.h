#pragma once

#include <QImage>
#include <QSize>
#include <cstdint>

namespace fixtures {

// A picture with the statistics of a photograph rather than of a test card:
// smooth gradients, detail at several scales (value noise of 256 down to
// 4 pixels), hard-edged and soft shapes, and fine grain. Encoders spend on
// it about what they spend on a photograph, where a flat picture would make
// them look fast and random pixels slow.
QImage photoLike(QSize size, uint32_t seed);

} // namespace fixtures
