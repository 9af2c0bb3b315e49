// Counts the X server's bell events for a number of seconds and prints the count: a real X
// client that hears the programs' beeps. A second argument ends the count early once that many
// have come (bellcount 5 1: the first beep, waiting up to 5 seconds).
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <poll.h>

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    const int enough = argc > 2 ? std::atoi(argv[2]) : 0;
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "bellcount: cannot open display\n");
        return 2;
    }
    int opcode, event, error, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!XkbQueryExtension(d, &opcode, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "bellcount: no XKB\n");
        return 2;
    }
    XkbSelectEvents(d, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    XSync(d, False);
    std::printf("listening\n");
    std::fflush(stdout);
    int count = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end && (enough <= 0 || count < enough)) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == event && reinterpret_cast<XkbAnyEvent*>(&e)->xkb_type == XkbBellNotify) ++count;
        }
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        poll(&p, 1, int(left.count() > 0 ? left.count() : 0));
    }
    std::printf("%d\n", count);
    XCloseDisplay(d);
    return 0;
}
