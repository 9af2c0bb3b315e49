// Prints every startup-notification message sent on the X display, one a line, for a number of
// seconds: what a launcher's busy cursor waits for.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <poll.h>
#include <string>

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "startupwatch: cannot open display\n");
        return 2;
    }
    const Atom begin = XInternAtom(d, "_NET_STARTUP_INFO_BEGIN", False);
    const Atom more = XInternAtom(d, "_NET_STARTUP_INFO", False);
    // The messages go to the root window with the property-change mask.
    XSelectInput(d, DefaultRootWindow(d), PropertyChangeMask);
    XSync(d, False);
    std::puts("listening");
    std::fflush(stdout);
    // A message comes in pieces of 20 bytes, per sending window, up to a NUL.
    std::map<Window, std::string> partial;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (!XPending(d)) {
            pollfd p{ConnectionNumber(d), POLLIN, 0};
            poll(&p, 1, 50);
            continue;
        }
        XEvent e;
        XNextEvent(d, &e);
        if (e.type != ClientMessage || e.xclient.format != 8) continue;
        if (e.xclient.message_type != begin && e.xclient.message_type != more) continue;
        std::string& text = partial[e.xclient.window];
        if (e.xclient.message_type == begin) text.clear();
        for (int i = 0; i < 20; ++i) {
            const char c = e.xclient.data.b[i];
            if (c == '\0') {
                std::printf("%s\n", text.c_str());
                std::fflush(stdout);
                text.clear();
                break;
            }
            text += c;
        }
    }
    XCloseDisplay(d);
    return 0;
}
