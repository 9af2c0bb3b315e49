// bench_resizer: drives a program's window on a real X server from outside and reads what it cost.
//
//   bench_resizer steps WINDOW PID XPID N WxH WxH   N resize steps between the two sizes (down and
//                                                   back), each waited for until painted
//   bench_resizer ticks WINDOW PID XPID SECONDS     what the program draws by itself meanwhile
//
// Prints one line of key=value figures: CPU of the program and of the X server (schedstat, all
// threads, ns), bytes the program wrote (wchar: nearly all of it to the X socket), wall time, and
// for ticks the number of damage reports (one a burst: the program draws nothing else then).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <dirent.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

long long cpuNs(long pid) {
    long long sum = 0;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(dir.c_str());
    if (!d) return -1;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream in(dir + "/" + e->d_name + "/schedstat");
        long long run = 0;
        if (in >> run) sum += run;
    }
    closedir(d);
    return sum;
}

long long written(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/io");
    for (std::string key; in >> key;) {
        long long v = 0;
        in >> v;
        if (key == "wchar:") return v;
    }
    return -1;
}

struct Totals {
    long long program, server, bytes;
    Clock::time_point at;
};

Totals now(long pid, long xpid) { return {cpuNs(pid), cpuNs(xpid), written(pid), Clock::now()}; }

struct Session {
    Display* d;
    Window root, w;
    Atom protocols, netWmPing;
    int damageEvent = 0;
    long stamp = 0x5e00;

    // Waits for the next event matching the test, up to the end; false when it never came.
    template <class Test>
    bool waitEvent(Test test, Clock::time_point end) {
        while (Clock::now() < end) {
            while (XPending(d)) {
                XEvent e;
                XNextEvent(d, &e);
                if (test(e)) return true;
            }
            pollfd p{ConnectionNumber(d), POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            poll(&p, 1, int(left.count() > 0 ? left.count() : 0));
        }
        return false;
    }

    // The program has handled what the server sent it so far, and what it drew meanwhile has
    // reached the server: two pings answered from its event loop (the second after it has gone
    // round once); the server carries out one client's requests in order, so its drawing
    // requests were done before the answer came.
    bool settled() {
        const auto end = Clock::now() + std::chrono::seconds(30);
        for (int i = 0; i < 2; ++i) {
            const long s = ++stamp;
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = w;
            e.xclient.message_type = protocols;
            e.xclient.format = 32;
            e.xclient.data.l[0] = long(netWmPing);
            e.xclient.data.l[1] = s;
            e.xclient.data.l[2] = long(w);
            XSendEvent(d, w, False, NoEventMask, &e);
            XFlush(d);
            if (!waitEvent(
                    [&](const XEvent& r) {
                        return r.type == ClientMessage && r.xclient.window == root &&
                               r.xclient.message_type == protocols && Atom(r.xclient.data.l[0]) == netWmPing &&
                               r.xclient.data.l[1] == s;
                    },
                    end))
                return false;
        }
        return true;
    }

    // Asks the window manager for a client size and waits until the window has it and the
    // program has painted at it.
    bool resizeTo(int width, int height) {
        XResizeWindow(d, w, unsigned(width), unsigned(height));
        XFlush(d);
        const auto end = Clock::now() + std::chrono::seconds(30);
        if (!waitEvent(
                [&](const XEvent& e) {
                    return e.type == ConfigureNotify && e.xconfigure.window == w && e.xconfigure.width == width &&
                           e.xconfigure.height == height;
                },
                end))
            return false;
        return settled();
    }
};

bool parseSize(const char* s, int& w, int& h) { return std::sscanf(s, "%dx%d", &w, &h) == 2 && w > 0 && h > 0; }

void print(const Totals& a, const Totals& b, const char* extra) {
    std::printf("program_ns=%lld server_ns=%lld bytes=%lld wall_ns=%lld%s\n", b.program - a.program,
                b.server - a.server, b.bytes - a.bytes,
                (long long)std::chrono::duration_cast<std::chrono::nanoseconds>(b.at - a.at).count(), extra);
}

int usage() {
    std::fprintf(stderr,
                 "usage: bench_resizer steps WINDOW PID XPID N WxH WxH\n"
                 "       bench_resizer ticks WINDOW PID XPID SECONDS\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) return usage();
    const std::string mode = argv[1];
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "bench_resizer: cannot open display\n");
        return 2;
    }
    Session s{d, DefaultRootWindow(d), Window(std::strtoul(argv[2], nullptr, 0)), XInternAtom(d, "WM_PROTOCOLS", False),
              XInternAtom(d, "_NET_WM_PING", False)};
    const long pid = std::atol(argv[3]), xpid = std::atol(argv[4]);
    XSelectInput(d, s.root, StructureNotifyMask | SubstructureNotifyMask);
    XSelectInput(d, s.w, StructureNotifyMask);
    XSync(d, False);

    if (mode == "steps" && argc == 8) {
        const int n = std::atoi(argv[5]);
        int w1, h1, w2, h2;
        if (n < 2 || !parseSize(argv[6], w1, h1) || !parseSize(argv[7], w2, h2)) return usage();
        if (!s.resizeTo(w1, h1)) {
            std::fprintf(stderr, "bench_resizer: the window did not take %dx%d\n", w1, h1);
            return 1;
        }
        // Down to the second size in half the steps and back, as a hand dragging a corner would.
        const int half = n / 2;
        const Totals a = now(pid, xpid);
        for (int i = 1; i <= n; ++i) {
            const int k = i <= half ? i : n - i;
            const int w = w1 + (w2 - w1) * k / half, h = h1 + (h2 - h1) * k / half;
            if (!s.resizeTo(w, h)) {
                std::fprintf(stderr, "bench_resizer: step %d to %dx%d was not painted\n", i, w, h);
                return 1;
            }
        }
        const Totals b = now(pid, xpid);
        char extra[64];
        std::snprintf(extra, sizeof extra, " steps=%d", n);
        print(a, b, extra);
    } else if (mode == "ticks" && argc == 6) {
        const double seconds = std::atof(argv[5]);
        int error = 0;
        if (!XDamageQueryExtension(d, &s.damageEvent, &error)) {
            std::fprintf(stderr, "bench_resizer: the server has no Damage extension\n");
            return 1;
        }
        const Damage damage = XDamageCreate(d, s.w, XDamageReportNonEmpty);
        XSync(d, False);
        if (!s.settled()) return 1;
        // Each report is acknowledged at once, so that the next drawing reports again.
        long reports = 0;
        auto count = [&](const XEvent& e) {
            if (e.type == s.damageEvent + XDamageNotify) {
                ++reports;
                XDamageSubtract(d, damage, None, None);
            }
            return false;
        };
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
        }
        XDamageSubtract(d, damage, None, None);
        XSync(d, False);
        const Totals a = now(pid, xpid);
        s.waitEvent(count, a.at + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
        const Totals b = now(pid, xpid);
        char extra[64];
        std::snprintf(extra, sizeof extra, " reports=%ld", reports);
        print(a, b, extra);
        XDamageDestroy(d, damage);
    } else {
        return usage();
    }
    XCloseDisplay(d);
    return 0;
}
