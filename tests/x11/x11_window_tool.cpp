// Finds a top-level window by its title and closes it the way a window
// manager's close button does, for the smoke test under Xvfb.
//   x11_window_tool find TITLE SECONDS   prints the window's id
//   x11_window_tool close ID             asks the window to close
//   x11_window_tool caps on|off          locks or unlocks Caps Lock
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {
// Reads _NET_WM_NAME and nothing else, so a window without that property, or with one of another
// type, has an empty title here.
std::string titleOf(Display* display, Window window)
{
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // The length is counted in 32-bit units, so 1024 asks for at most 4096 bytes of title.
    if (XGetWindowProperty(display, window, netWmName, 0, 1024, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return title;
}

// Searches depth first below parent, since a window manager may put a program's window inside a
// frame of its own. A window is compared before its children, the title must match exactly, and 0
// means no match.
Window findByTitle(Display* display, Window parent, const std::string& title)
{
    Window root = 0, up = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        if (titleOf(display, children[i]) == title)
            found = children[i];
        else
            found = findByTitle(display, children[i], title);
    }
    if (children)
        XFree(children);
    return found;
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s find TITLE SECONDS | close ID | caps on|off\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    // 1 stands for a window not found, a request that failed or an unknown command; 2 is kept for
    // wrong usage and a missing display.
    int status = 1;
    if (std::strcmp(argv[1], "find") == 0) {
        // Text that is not a number gives 0 seconds; the deadline has then passed at once, no
        // search is made and the status stays 1.
        const int seconds = argc > 3 ? std::atoi(argv[3]) : 10;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            if (const Window window = findByTitle(display, DefaultRootWindow(display), argv[2])) {
                std::printf("0x%lx\n", window);
                status = 0;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    } else if (std::strcmp(argv[1], "close") == 0) {
        // Base 0 accepts the 0x form that find prints as well as a decimal id.
        const Window window = std::strtoul(argv[2], nullptr, 0);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        // The status says only that the event could be sent: the program owning the window decides
        // whether and when to close. With an empty event mask the event goes to the client that
        // created the window.
        status = XSendEvent(display, window, False, NoEventMask, &event) ? 0 : 1;
        XFlush(display);
    } else if (std::strcmp(argv[1], "caps") == 0) {
        const unsigned int value = std::strcmp(argv[2], "on") == 0 ? LockMask : 0;
        // LockMask as the mask confines the change to Caps Lock, leaving other locked modifiers
        // alone; the value then sets or clears it.
        status = XkbLockModifiers(display, XkbUseCoreKbd, LockMask, value) ? 0 : 1;
        // Waits until the server has handled the request, so the new state holds by the time the
        // tool exits.
        XSync(display, False);
    }
    XCloseDisplay(display);
    return status;
}
