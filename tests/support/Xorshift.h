#pragma once

#include <cstdint>

namespace fixtures {

// A small, fast generator (Marsaglia's xorshift32): the fixtures' content
// only has to be reproducible. The seed is spread by Knuth's multiplicative
// hash plus `offset`, so that fixtures with different offsets draw
// different streams from the same seed; each fixture keeps its own offset,
// which fixes the bytes it writes.
class Xorshift32
{
public:
    Xorshift32(uint32_t seed, uint32_t offset) : m_state(seed * 2654435761u + offset) {}

    uint32_t next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // In [0, 1).
    float unit() { return float(next() >> 8) / float(1u << 24); }
    int below(int bound) { return int(next() % uint32_t(bound)); }

private:
    uint32_t m_state;
};

} // namespace fixtures
