#pragma once

#include <optional>

// The state of the keyboard's three lock keys.
struct LockKeyState
{
    bool capsLock = false;
    bool numLock = false;
    bool scrollLock = false;

    bool operator==(const LockKeyState& other) const
    {
        return capsLock == other.capsLock && numLock == other.numLock &&
               scrollLock == other.scrollLock;
    }
};

namespace LockKeys {
// Asks the window system; nothing where it cannot tell (no X server, the
// offscreen platform).
std::optional<LockKeyState> read();
} // namespace LockKeys
