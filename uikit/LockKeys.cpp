/*
 * Reads the three lock keys' indicators from the X server over Qt's own connection. Builds without
 * X11, and platforms without an X display, give no state at all rather than three keys that are
 * off.
 */
#include "uikit/LockKeys.h"

#include <QGuiApplication>

#if defined(ORVANE_HAVE_X11)
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#endif

#if defined(ORVANE_HAVE_X11)
namespace {
bool indicatorOn(Display* display, Atom name)
{
    Bool on = False;
    // An indicator whose name the server does not know, or that the keyboard lacks, counts as off.
    if (name == None || !XkbGetNamedIndicator(display, name, nullptr, &on, nullptr, nullptr))
        return false;
    return on;
}
} // namespace
#endif

std::optional<LockKeyState> LockKeys::read()
{
#if defined(ORVANE_HAVE_X11)
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return std::nullopt;
    // The panes are polled, so the names are looked up on the server once
    // rather than at every reading.
    static const Atom caps = XInternAtom(display, "Caps Lock", True);
    // True asks for an existing atom only; an unknown name gives None instead of being created.
    static const Atom num = XInternAtom(display, "Num Lock", True);
    static const Atom scroll = XInternAtom(display, "Scroll Lock", True);
    LockKeyState state;
    state.capsLock = indicatorOn(display, caps);
    state.numLock = indicatorOn(display, num);
    state.scrollLock = indicatorOn(display, scroll);
    return state;
#else
    return std::nullopt;
#endif
}
