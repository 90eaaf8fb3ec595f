/*
 * Reads whether Caps Lock, Num Lock and Scroll Lock are on, from the key states on Windows and
 * from the keyboard's named indicators on X11. Other builds give no answer.
 */
#include "platform/LockKeys.h"

#include <QGuiApplication>

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(ORVANE_HAVE_X11)
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#endif

#if defined(ORVANE_HAVE_X11)
namespace {
bool indicatorOn(Display* display, const char* name)
{
    // True asks only for an existing atom; if there is none, no indicator bears the name and the
    // lock counts as off.
    const Atom atom = XInternAtom(display, name, True);
    if (atom == 0)
        return false;
    Bool on = False;
    if (!XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr))
        return false;
    return on;
}
} // namespace
#endif

std::optional<LockKeyState> LockKeys::read()
{
#if defined(Q_OS_WIN)
    LockKeyState state;
    // The low bit is the toggle; the high bit only tells whether the key is held down.
    state.capsLock = (GetKeyState(VK_CAPITAL) & 1) != 0;
    state.numLock = (GetKeyState(VK_NUMLOCK) & 1) != 0;
    state.scrollLock = (GetKeyState(VK_SCROLL) & 1) != 0;
    return state;
#elif defined(ORVANE_HAVE_X11)
    // Null without an application object or when Qt runs on another platform than X11.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return std::nullopt;
    LockKeyState state;
    state.capsLock = indicatorOn(display, "Caps Lock");
    state.numLock = indicatorOn(display, "Num Lock");
    state.scrollLock = indicatorOn(display, "Scroll Lock");
    return state;
#else
    return std::nullopt;
#endif
}
