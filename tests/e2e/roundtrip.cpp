// roundtrip WINDOW [LIMIT]: waits until the program owning a top-level window has handled what the
// X server sent it so far (input, exposures): it pings the window twice (_NET_WM_PING, which the
// toolkit answers from its event loop) and waits for both answers, up to LIMIT seconds (30 by
// default). The second ping reaches a loop that has gone round once since the first, so what the
// first answer's batch of events asked for (a repaint, a click's handler) has been done.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <poll.h>

namespace {

using Clock = std::chrono::steady_clock;

bool ping(Display* d, Window root, Window w, Atom protocols, Atom netWmPing, long stamp, Clock::time_point end) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = protocols;
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(netWmPing);
    e.xclient.data.l[1] = stamp;
    e.xclient.data.l[2] = long(w);
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
    while (Clock::now() < end) {
        while (XPending(d)) {
            XEvent r;
            XNextEvent(d, &r);
            // The answer comes back to the root window with the ping's own time stamp.
            if (r.type == ClientMessage && r.xclient.window == root && r.xclient.message_type == protocols &&
                Atom(r.xclient.data.l[0]) == netWmPing && r.xclient.data.l[1] == stamp)
                return true;
        }
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        poll(&p, 1, int(left.count() > 0 ? left.count() : 0));
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: roundtrip WINDOW [LIMIT]\n");
        return 2;
    }
    const Window w = Window(std::strtoul(argv[1], nullptr, 0));
    const double limit = argc > 2 ? std::atof(argv[2]) : 30.0;
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "roundtrip: cannot open display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(d);
    const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    const Atom netWmPing = XInternAtom(d, "_NET_WM_PING", False);
    // The answer is sent to the root window, for the clients listening there for structure or
    // substructure changes (toolkits differ in which they name).
    XSelectInput(d, root, StructureNotifyMask | SubstructureNotifyMask);
    XSync(d, False);
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit));
    for (long stamp : {0x5e71L, 0x5e72L}) {
        if (!ping(d, root, w, protocols, netWmPing, stamp, end)) {
            std::fprintf(stderr, "roundtrip: window 0x%lx did not answer within %g s\n", w, limit);
            XCloseDisplay(d);
            return 1;
        }
    }
    XCloseDisplay(d);
    return 0;
}
