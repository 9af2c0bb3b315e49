// Counts the X server's bell events for a number of seconds and prints the count: a real X
// client that hears the programs' beeps.
//
// bellcount SECONDS [ENOUGH]     counts from the moment it listens; with ENOUGH, stops once that
//                                many have come (bellcount 5 1: the first beep, up to 5 seconds)
// bellcount --after-first SECONDS [LIMIT]
//                                waits up to LIMIT seconds (30 by default) for a first bell, says
//                                "first", then counts the bells of the SECONDS after it: a cadence
//                                measured from a beep heard, whatever the program's start-up took
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>

namespace {

using Clock = std::chrono::steady_clock;

// The bells heard until the deadline, or until `enough` of them have come (0: no such end).
int countBells(Display* d, int event, Clock::time_point end, int enough) {
    int count = 0;
    while (Clock::now() < end) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == event && reinterpret_cast<XkbAnyEvent*>(&e)->xkb_type == XkbBellNotify) {
                ++count;
                if (count == enough) return count;
            }
        }
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        poll(&p, 1, int(left.count() > 0 ? left.count() : 0));
    }
    return count;
}

Clock::time_point after(double seconds) {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

int main(int argc, char** argv) {
    const bool afterFirst = argc > 1 && std::strcmp(argv[1], "--after-first") == 0;
    const int at = afterFirst ? 2 : 1;
    const double seconds = argc > at ? std::atof(argv[at]) : 3.0;
    const double limit = afterFirst && argc > at + 1 ? std::atof(argv[at + 1]) : 30.0;
    const int enough = !afterFirst && argc > at + 1 ? std::atoi(argv[at + 1]) : 0;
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
    if (afterFirst) {
        if (countBells(d, event, after(limit), 1) == 0) {
            std::fprintf(stderr, "bellcount: no bell in %g s\n", limit);
            std::printf("0\n");
            XCloseDisplay(d);
            return 1;
        }
        std::printf("first\n");
        std::fflush(stdout);
    }
    std::printf("%d\n", countBells(d, event, after(seconds), enough));
    XCloseDisplay(d);
    return 0;
}
