// bench_probe: starts one program on the X server and measures it from outside, as the X server
// and /proc see it: exec to the first painted frame, memory, CPU time and context switches, and
// the one-second ticks, heard as X bells, with what each tick put on the screen; the bytes it
// wrote (to the X server, mostly); what changes when its window loses the focus or is covered;
// and how long a typed key takes to reach the screen.
//
// usage: bench_probe --out FILE [--ticks FILE] [--shot FILE.ppm] [--duration S] [--mem-at S]
//                    [--cpu-from S] [--cpu-window S] [--interval-ms N]
//                    [--unfocus-at S] [--cover-at S] [--cover-shot FILE.ppm] [--settle S]
//                    [--type-at S] [--type-count N] [--type-interval-ms N] -- PROGRAM [ARGS...]
// FILE gets one "key value..." line per figure; bench_table turns several into the table.
// --unfocus-at maps a small window of the probe's own away from the program's and has the window
// manager focus it; --cover-at maps one over the whole screen. Either ends the CPU window under
// way and starts the next one --settle seconds later (2 by default). --type-at gives the focus
// back to the program's window and types keys into whatever has its keyboard focus.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#ifdef BENCH_HAVE_XTEST
#include <X11/extensions/XTest.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <numeric>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using Ns = std::int64_t;

Ns clockNs(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return Ns(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
Ns mono() { return clockNs(CLOCK_MONOTONIC); }
double ms(Ns ns) { return double(ns) / 1e6; }

[[noreturn]] void die(const std::string& why) {
    std::fprintf(stderr, "bench_probe: %s\n", why.c_str());
    std::exit(2);
}

struct Options {
    std::string out, ticks, shot;
    std::string coverShot;
    double duration = 15, memAt = 10, cpuFrom = 10, cpuWindow = 60;
    double unfocusAt = -1, coverAt = -1, typeAt = -1, settle = 2;
    int intervalMs = 1000, typeCount = 50, typeIntervalMs = 100;
    std::vector<char*> command;
};

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) die("missing value after " + a);
            return argv[++i];
        };
        if (a == "--") {
            for (++i; i < argc; ++i) o.command.push_back(argv[i]);
        } else if (a == "--out")
            o.out = value();
        else if (a == "--ticks")
            o.ticks = value();
        else if (a == "--shot")
            o.shot = value();
        else if (a == "--duration")
            o.duration = std::stod(value());
        else if (a == "--mem-at")
            o.memAt = std::stod(value());
        else if (a == "--cpu-from")
            o.cpuFrom = std::stod(value());
        else if (a == "--cpu-window")
            o.cpuWindow = std::stod(value());
        else if (a == "--interval-ms")
            o.intervalMs = std::stoi(value());
        else if (a == "--unfocus-at")
            o.unfocusAt = std::stod(value());
        else if (a == "--cover-at")
            o.coverAt = std::stod(value());
        else if (a == "--cover-shot")
            o.coverShot = value();
        else if (a == "--settle")
            o.settle = std::stod(value());
        else if (a == "--type-at")
            o.typeAt = std::stod(value());
        else if (a == "--type-count")
            o.typeCount = std::stoi(value());
        else if (a == "--type-interval-ms")
            o.typeIntervalMs = std::stoi(value());
        else
            die("unknown option " + a);
    }
    if (o.out.empty() || o.command.empty()) die("usage: bench_probe --out FILE [options] -- PROGRAM [ARGS...]");
    o.command.push_back(nullptr);
    return o;
}

// ---- /proc ---------------------------------------------------------------------------------

std::map<std::string, long> statusFields(const std::string& path) {
    std::map<std::string, long> f;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::istringstream rest(line.substr(colon + 1));
        long v = 0;
        if (rest >> v) f[line.substr(0, colon)] = v;
    }
    return f;
}

struct TaskTotals {
    Ns cpu = 0;  // time on a CPU, all threads, from schedstat
    long voluntary = 0, involuntary = 0;
    long wchar = 0;  // bytes the process handed to write(2) and its kin: the X connection's, mostly
    int threads = 0;
};

long bytesWritten(pid_t pid) {
    auto io = statusFields("/proc/" + std::to_string(pid) + "/io");
    return io.count("wchar") ? io.at("wchar") : -1;
}

TaskTotals taskTotals(pid_t pid) {
    TaskTotals t;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(dir.c_str());
    if (!d) return t;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        const std::string task = dir + "/" + e->d_name;
        std::ifstream sched(task + "/schedstat");
        long long run = 0;
        if (!(sched >> run)) continue;
        auto st = statusFields(task + "/status");
        t.cpu += run;
        t.voluntary += st["voluntary_ctxt_switches"];
        t.involuntary += st["nonvoluntary_ctxt_switches"];
        ++t.threads;
    }
    closedir(d);
    t.wchar = bytesWritten(pid);
    return t;
}

// Proportional set size and resident size from smaps_rollup (kB): shared pages count in part.
std::map<std::string, long> smapsRollup(pid_t pid) {
    return statusFields("/proc/" + std::to_string(pid) + "/smaps_rollup");
}

// The Qt plugins the process has mapped, as "kind/file" (imageformats/libqgif.so), sorted.
std::vector<std::string> mappedPlugins(pid_t pid) {
    std::vector<std::string> found;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    const std::string marker = "/plugins/";
    for (std::string line; std::getline(maps, line);) {
        const auto at = line.find(marker);
        if (at == std::string::npos) continue;
        std::string plugin = line.substr(at + marker.size());
        if (std::find(found.begin(), found.end(), plugin) == found.end()) found.push_back(plugin);
    }
    std::sort(found.begin(), found.end());
    return found;
}

// ---- X -------------------------------------------------------------------------------------

int ignoreErrors(Display*, XErrorEvent*) { return 0; }  // windows come and go under us

std::optional<long> windowPid(Display* d, Window w, Atom pidAtom) {
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) != Success)
        return std::nullopt;
    std::optional<long> pid;
    if (data && n == 1 && format == 32) pid = *reinterpret_cast<long*>(data);
    if (data) XFree(data);
    return pid;
}

std::optional<Window> windowProperty(Display* d, Window w, Atom property) {
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, property, 0, 1, False, XA_WINDOW, &type, &format, &n, &after, &data) != Success)
        return std::nullopt;
    std::optional<Window> value;
    if (data && n == 1 && format == 32) value = Window(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return value;
}

// Whether w is ancestor or lies inside it.
bool within(Display* d, Window w, Window ancestor) {
    while (w && w != PointerRoot) {
        if (w == ancestor) return true;
        Window root, parent, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d, w, &root, &parent, &children, &n)) return false;
        if (children) XFree(children);
        if (parent == root) return false;
        w = parent;
    }
    return false;
}

// Where the focus is: on the window (or inside it) as the server has it, and the window as the
// window manager calls active.
struct Focus {
    bool input, active;
};
Focus focusOf(Display* d, Window w, Atom activeAtom) {
    Window focus = 0;
    int revert;
    XGetInputFocus(d, &focus, &revert);
    const auto active = windowProperty(d, DefaultRootWindow(d), activeAtom);
    return {within(d, focus, w), active && *active == w};
}

// Asks the window manager to focus a window, as a pager would (it honours those at once).
void activate(Display* d, Window w, Atom activeAtom) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = activeAtom;
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2;
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(d);
}

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    std::uint64_t hash = 0;
};

std::optional<Image> grab(Display* d, Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return std::nullopt;
    if (a.width == 0 || a.height == 0) return std::nullopt;
    XImage* xi = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!xi) return std::nullopt;
    Image img{a.width, a.height, {}, 1469598103934665603ull};
    img.rgb.reserve(std::size_t(a.width) * a.height * 3);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const unsigned long p = XGetPixel(xi, x, y);
            for (std::uint8_t c : {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p)}) {
                img.rgb.push_back(c);
                img.hash = (img.hash ^ c) * 1099511628211ull;
            }
        }
    XDestroyImage(xi);
    return img;
}

void writePpm(const std::string& path, const Image& img) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) die("cannot write " + path);
    std::fprintf(f, "P6\n%d %d\n255\n", img.width, img.height);
    std::fwrite(img.rgb.data(), 1, img.rgb.size(), f);
    std::fclose(f);
}

// ---- statistics ----------------------------------------------------------------------------

double quantile(std::vector<double> v, double q) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    const double at = q * double(v.size() - 1);
    const auto lo = std::size_t(std::floor(at));
    const auto hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (v[hi] - v[lo]) * (at - double(lo));
}

// What the probe has done to the program's window: 0 as it was launched (shown, and focused
// when the window manager focused it), 1 the focus moved to a window of the probe's, 2 covered
// by one, 3 focused again for typing.
enum State { Launched = 0, Unfocused = 1, Covered = 2, Typing = 3 };

struct Tick {
    Ns mono, real;
    std::optional<Ns> painted;  // first damage after the bell
    std::optional<bool> changed;
    long wchar;  // bytes written so far when the bell was heard
    State state;
    bool measured;  // heard once CPU is measured (the program has settled)
};

struct Key {
    Ns pressed;
    std::optional<Ns> painted;  // first damage after the press
    bool tickBetween = false;   // a tick's repaint may have answered it instead
};

struct Capture {
    Ns due;
    std::size_t tick;
};

}  // namespace

int main(int argc, char** argv) {
    const Options opt = parse(argc, argv);
    std::FILE* out = std::fopen(opt.out.c_str(), "w");
    if (!out) die("cannot write " + opt.out);

    Display* d = XOpenDisplay(nullptr);
    if (!d) die("cannot open the display");
    XSetErrorHandler(ignoreErrors);
    fcntl(ConnectionNumber(d), F_SETFD, FD_CLOEXEC);
    int damageEvent, damageError, xkbOpcode, xkbEvent, xkbError;
    int xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion;
    if (!XDamageQueryExtension(d, &damageEvent, &damageError)) die("the X server has no Damage extension");
    if (!XkbQueryExtension(d, &xkbOpcode, &xkbEvent, &xkbError, &xkbMajor, &xkbMinor)) die("the X server has no XKB");
    XkbSelectEvents(d, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    const Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureNotifyMask);
    const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    const Atom activeAtom = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    XSync(d, False);

    const Ns t0 = mono();
    const pid_t pid = fork();
    if (pid < 0) die("fork failed");
    if (pid == 0) {
        execvp(opt.command[0], opt.command.data());
        std::fprintf(stderr, "bench_probe: cannot run %s: %s\n", opt.command[0], std::strerror(errno));
        _exit(127);
    }
    auto at = [t0](double seconds) { return t0 + Ns(seconds * 1e9); };
    const Ns end = at(opt.duration);
    const Ns interval = Ns(opt.intervalMs) * 1000000;

    std::map<Window, Damage> candidates;
    Window window = 0;
    std::optional<Ns> mapped, firstPaint;
    Ns shotDue = -1;  // when to take the picture, once the first frame is painted
    std::uint64_t lastHash = 0;
    bool haveHash = false, lateDamage = false;
    std::vector<Tick> ticks;
    std::deque<Capture> captures;
    std::size_t damages = 0;
    Ns memDue = at(opt.memAt), cpuDue = at(opt.cpuFrom);
    TaskTotals cpuStart;  // at the start of the CPU window under way, when cpuStarted
    bool cpuStarted = false;
    const Ns never = end + 1;
    auto due = [&](double seconds) { return seconds >= 0 ? at(seconds) : never; };
    Ns unfocusDue = due(opt.unfocusAt), coverDue = due(opt.coverAt), typeDue = due(opt.typeAt);
    Ns checkDue = never;   // a settle after a change: see that it took
    Ns focusWait = never;  // typing waits for the focus until then
    Ns keyDue = never;     // the next key to type
    State state = Launched;
    Window own = 0;       // the probe's window: the one that takes the focus, or covers
    int visibility = -1;  // the program window's last VisibilityNotify state
    bool focusNoted = false;
    std::vector<Key> keys;
    KeyCode keycode = XKeysymToKeycode(d, XK_5);
    // A change ends the CPU window under way; the next starts once the program has taken it in.
    auto restartCpu = [&](Ns now) {
        cpuStarted = false;
        cpuDue = now + Ns(opt.settle * 1e9);
    };
    auto ownWindow = [&](bool cover) {
        const int screen = DefaultScreen(d);
        const int sw = DisplayWidth(d, screen), sh = DisplayHeight(d, screen);
        XSetWindowAttributes a{};
        a.override_redirect = cover;
        a.background_pixel = 0x808080;
        // Covering: the whole screen, above everything. Taking the focus: a small managed window in
        // the corner away from the program's, which the window manager places at the top left.
        const int w = cover ? sw : 64, h = cover ? sh : 64, x = cover ? 0 : sw - w - 16, y = cover ? 0 : sh - h - 16;
        Window win = XCreateWindow(d, root, x, y, unsigned(w), unsigned(h), 0, CopyFromParent, InputOutput,
                                   CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
        XStoreName(d, win, cover ? "bench_probe cover" : "bench_probe focus");
        XSizeHints hints{};
        hints.flags = USPosition | PPosition;
        hints.x = x, hints.y = y;
        XSetWMNormalHints(d, win, &hints);
        XMapRaised(d, win);
        XFlush(d);
        return win;
    };
    int status = -1;
    bool exited = false;
    rusage usage{};
    auto reap = [&](int flags) {
        if (exited) return true;
        const pid_t r = wait4(pid, &status, flags, &usage);
        if (r == pid) exited = true;
        return exited;
    };

    std::fprintf(out, "command %s\n", opt.command[0]);
    while (!exited) {
        const Ns now = mono();
        if (now >= end) break;
        // What falls due: the picture, memory after a while, a CPU window, a capture after a tick.
        if (shotDue >= 0 && now >= shotDue) {
            shotDue = -1;
            if (auto img = grab(d, window)) {
                if (!opt.shot.empty()) writePpm(opt.shot, *img);
                lastHash = img->hash, haveHash = true;
            }
        }
        if (now >= memDue) {
            memDue = end + 1;
            auto st = statusFields("/proc/" + std::to_string(pid) + "/status");
            std::fprintf(out,
                         "mem_at_s %g\nrss_kb %ld\nhwm_kb %ld\nrss_anon_kb %ld\nrss_file_kb %ld\nrss_shmem_kb %ld\n",
                         opt.memAt, st["VmRSS"], st["VmHWM"], st["RssAnon"], st["RssFile"], st["RssShmem"]);
            std::fprintf(out, "threads %ld\n", st["Threads"]);
            auto rollup = smapsRollup(pid);
            std::fprintf(out, "pss_kb %ld\npss_anon_kb %ld\n", rollup["Pss"], rollup["Pss_Anon"]);
            const auto plugins = mappedPlugins(pid);
            std::fprintf(out, "plugins_mapped %zu\n", plugins.size());
            for (const auto& p : plugins) std::fprintf(out, "plugin %s\n", p.c_str());
        }
        if (now >= cpuDue) {
            const TaskTotals t = taskTotals(pid);
            const auto st = statusFields("/proc/" + std::to_string(pid) + "/status");
            std::fprintf(out, "rss_sample %.1f %ld\n", double(now - t0) / 1e9,
                         st.count("VmRSS") ? st.at("VmRSS") : -1L);
            if (cpuStarted)
                std::fprintf(out, "cpu_window %g %.3f %ld %ld %ld %d\n", opt.cpuWindow, ms(t.cpu - cpuStart.cpu),
                             t.voluntary - cpuStart.voluntary, t.involuntary - cpuStart.involuntary,
                             t.wchar - cpuStart.wchar, int(state));
            if (!focusNoted && window) {
                // Whether the window manager gave the new window the focus, as CPU starts counting.
                focusNoted = true;
                const Focus f = focusOf(d, window, activeAtom);
                std::fprintf(out, "focused_input %d\nfocused_active %d\n", int(f.input), int(f.active));
            }
            cpuStart = t, cpuStarted = true;
            cpuDue += Ns(opt.cpuWindow * 1e9);
        }
        while (!captures.empty() && now >= captures.front().due) {
            const Capture c = captures.front();
            captures.pop_front();
            // A covered window's pixels are not its own, and typing changes them between ticks.
            if (state == Covered || state == Typing) continue;
            if (auto img = grab(d, window)) {
                ticks[c.tick].changed = !haveHash || img->hash != lastHash;
                lastHash = img->hash, haveHash = true;
            }
        }
        if (now >= unfocusDue || now >= coverDue) {
            const bool cover = now >= coverDue;
            (cover ? coverDue : unfocusDue) = never;
            if (!window) {
                std::fprintf(out, "%s_skipped 1\n", cover ? "cover" : "unfocus");
            } else {
                if (own) XDestroyWindow(d, own);
                own = ownWindow(cover);
                if (!cover) activate(d, own, activeAtom);
                state = cover ? Covered : Unfocused;
                restartCpu(now);
                checkDue = now + Ns(opt.settle * 1e9) - 100000000;
            }
        }
        if (now >= checkDue) {
            checkDue = never;
            if (state == Unfocused) {
                // The program really lost the focus, to the probe's window.
                const Focus program = focusOf(d, window, activeAtom), mine = focusOf(d, own, activeAtom);
                std::fprintf(out, "unfocused_input %d\nunfocused_active %d\n", int(!program.input && mine.input),
                             int(!program.active && mine.active));
            } else if (state == Covered) {
                std::fprintf(out, "covered_obscured %d\n", int(visibility == VisibilityFullyObscured));
                if (!opt.coverShot.empty())
                    if (auto img = grab(d, root)) writePpm(opt.coverShot, *img);
            }
        }
        if (now >= typeDue) {
            typeDue = never;
            cpuDue = never;  // what typing costs is not the idle program's
            state = Typing;
            if (window) {
                if (own) XDestroyWindow(d, own), own = 0;
                activate(d, window, activeAtom);
                focusWait = now + 3000000000;
            }
        }
        if (focusWait != never) {
            if (focusOf(d, window, activeAtom).input) {
                focusWait = never;
                keyDue = now + 300000000;  // the program takes the FocusIn in first
                std::fprintf(out, "type_focused 1\n");
            } else if (now >= focusWait) {
                focusWait = never;
                std::fprintf(out, "type_focused 0\n");
            }
        }
        if (now >= keyDue) {
#ifdef BENCH_HAVE_XTEST
            // A tick heard but not yet painted would answer the key with its own frame.
            keys.push_back({mono(), std::nullopt, !ticks.empty() && !ticks.back().painted});
            XTestFakeKeyEvent(d, keycode, True, CurrentTime);
            XTestFakeKeyEvent(d, keycode, False, CurrentTime);
            XFlush(d);
            keyDue = int(keys.size()) < opt.typeCount ? keyDue + Ns(opt.typeIntervalMs) * 1000000 : never;
#else
            (void)keycode;
            keyDue = never;
            std::fprintf(out, "type_unavailable 1\n");
#endif
        }
        if (reap(WNOHANG)) break;

        Ns next = std::min({end, memDue, cpuDue, now + 200000000, unfocusDue, coverDue, checkDue, typeDue, keyDue});
        if (focusWait != never) next = std::min(next, now + 10000000);
        if (shotDue >= 0) next = std::min(next, shotDue);
        if (!captures.empty()) next = std::min(next, captures.front().due);
        if (!XPending(d)) {
            pollfd p{ConnectionNumber(d), POLLIN, 0};
            poll(&p, 1, int(std::max<Ns>(0, (next - mono() + 999999) / 1000000)));
        }
        const Ns woke = mono(), wokeReal = clockNs(CLOCK_REALTIME);
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == CreateNotify && e.xcreatewindow.parent == root && !window) {
                const Window w = e.xcreatewindow.window;
                XSelectInput(d, w, StructureNotifyMask);
                candidates[w] = XDamageCreate(d, w, XDamageReportRawRectangles);
                XWindowAttributes a;
                if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) lateDamage = true;
            } else if (e.type == MapNotify && e.xmap.window == e.xmap.event && !mapped) {
                const auto owner = windowPid(d, e.xmap.window, pidAtom);
                if (owner && *owner == pid) mapped = woke;
            } else if (e.type == damageEvent + XDamageNotify) {
                const auto* de = reinterpret_cast<XDamageNotifyEvent*>(&e);
                if (!window) {
                    auto it = candidates.find(de->drawable);
                    if (it == candidates.end()) continue;
                    const auto owner = windowPid(d, de->drawable, pidAtom);
                    if (!owner || *owner != pid) {
                        XDamageDestroy(d, it->second);
                        candidates.erase(it);
                        continue;
                    }
                    window = de->drawable;
                    XSelectInput(d, window, StructureNotifyMask | VisibilityChangeMask);
                    firstPaint = woke;
                    shotDue = woke + 300000000;
                    for (auto& [w, dmg] : candidates)
                        if (w != window) XDamageDestroy(d, dmg);
                    std::fprintf(out, "startup_ms %.3f\n", ms(woke - t0));
                    if (mapped) std::fprintf(out, "map_ms %.3f\n", ms(*mapped - t0));
                    std::fprintf(out, "first_damage %dx%d+%d+%d\n", de->area.width, de->area.height, de->area.x,
                                 de->area.y);
                } else if (de->drawable == window) {
                    ++damages;
                    if (!ticks.empty() && !ticks.back().painted) ticks.back().painted = woke;
                    if (!keys.empty() && !keys.back().painted) keys.back().painted = woke;
                }
            } else if (e.type == VisibilityNotify && e.xvisibility.window == window) {
                visibility = e.xvisibility.state;
            } else if (e.type == xkbEvent && reinterpret_cast<XkbAnyEvent*>(&e)->xkb_type == XkbBellNotify) {
                if (!firstPaint) continue;
                if (!keys.empty() && !keys.back().painted) keys.back().tickBetween = true;
                ticks.push_back({woke, wokeReal, std::nullopt, std::nullopt, bytesWritten(pid), state, cpuStarted});
                captures.push_back({woke + interval / 2, ticks.size() - 1});
            }
        }
    }

    if (!exited) {
        const auto st = statusFields("/proc/" + std::to_string(pid) + "/status");
        std::fprintf(out, "rss_end_kb %ld\nhwm_end_kb %ld\n", st.count("VmRSS") ? st.at("VmRSS") : -1L,
                     st.count("VmHWM") ? st.at("VmHWM") : -1L);
        kill(pid, SIGTERM);
        const Ns giveUp = mono() + 5000000000;
        while (!reap(WNOHANG) && mono() < giveUp) usleep(10000);
        if (!exited) {
            kill(pid, SIGKILL);
            reap(0);
            std::fprintf(out, "killed 1\n");
        }
    } else {
        std::fprintf(out, "ended_early_s %.3f\n", double(mono() - t0) / 1e9);
    }
    if (WIFEXITED(status)) std::fprintf(out, "exit_status %d\n", WEXITSTATUS(status));
    if (WIFSIGNALED(status)) std::fprintf(out, "exit_signal %d\n", WTERMSIG(status));
    std::fprintf(out, "rusage_user_ms %.3f\nrusage_sys_ms %.3f\nrusage_maxrss_kb %ld\n",
                 usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3,
                 usage.ru_stime.tv_sec * 1e3 + usage.ru_stime.tv_usec / 1e3, usage.ru_maxrss);
    if (lateDamage) std::fprintf(out, "late_damage 1\n");
    if (!firstPaint) std::fprintf(out, "no_paint 1\n");
    std::fprintf(out, "damage_events %zu\n", damages);

    // Typing: key press to the next frame painted on the window. A key whose frame may have been a
    // tick's (a bell came between) is left out, and counted.
    if (!keys.empty()) {
        std::vector<double> latency;
        std::size_t unpainted = 0, withTick = 0;
        for (const Key& k : keys) {
            if (!k.painted)
                ++unpainted;
            else if (k.tickBetween)
                ++withTick;
            else
                latency.push_back(ms(*k.painted - k.pressed));
        }
        std::fprintf(out, "keys_typed %zu\nkeys_unpainted %zu\nkeys_with_tick %zu\n", keys.size(), unpainted, withTick);
        if (!latency.empty())
            std::fprintf(out, "type_latency_p50_ms %.3f\ntype_latency_p95_ms %.3f\ntype_latency_max_ms %.3f\n",
                         quantile(latency, 0.5), quantile(latency, 0.95), quantile(latency, 1.0));
    }
    // Bytes written from one bell to the next, once CPU is measured, in each state the window was in.
    {
        std::map<int, std::vector<double>> perTick;
        for (std::size_t k = 1; k < ticks.size(); ++k) {
            const Tick &a = ticks[k - 1], &b = ticks[k];
            if (a.measured && b.measured && a.state == b.state && b.state != Typing && a.wchar >= 0 && b.wchar >= 0)
                perTick[b.state].push_back(double(b.wchar - a.wchar));
        }
        for (const auto& [st, v] : perTick)
            std::fprintf(out, "tick_bytes %d %.0f %zu\n", st, quantile(v, 0.5), v.size());
    }

    // Ticks: index n from the first tick, drift and jitter against start + n × interval, and the
    // displayed second of each tick from the wall clock when its bell was heard.
    while (!ticks.empty() && !ticks.back().changed) ticks.pop_back();  // not captured at the end
    if (ticks.size() >= 2) {
        std::vector<double> n, dev, latency;
        std::int64_t skipped = 0, twice = 0, ambiguous = 0, inconsistent = 0, lastIndex = 0;
        std::int64_t prevSecond = 0;
        for (std::size_t k = 0; k < ticks.size(); ++k) {
            const Tick& t = ticks[k];
            const double rel = double(t.mono - ticks[0].mono);
            const auto index = std::int64_t(std::llround(rel / double(interval)));
            n.push_back(double(index));
            dev.push_back(ms(Ns(rel) - index * interval));
            lastIndex = index;
            if (t.painted) latency.push_back(ms(*t.painted - t.mono));
            // The clock was read just before the bell: allow a millisecond between the two.
            const std::int64_t second = (t.real - 1000000) / 1000000000;
            if ((t.real % 1000000000) < 3000000) ++ambiguous;
            if (k > 0 && t.changed) {
                const std::int64_t step = second - prevSecond;
                if (*t.changed)
                    skipped += std::max<std::int64_t>(0, step - 1);
                else
                    ++twice;
                if ((*t.changed && step == 0) || (!*t.changed && step != 0)) ++inconsistent;
            }
            prevSecond = second;
        }
        // The timer's start as the program keeps it is not visible from outside: take the median
        // offset of the ticks from their slots, so that a slow first tick does not shift them all.
        const double offset = quantile(dev, 0.5);
        for (double& v : dev) v -= offset;
        // Least-squares slope of the deviation over the tick index: drift that accumulates.
        const double mn = std::accumulate(n.begin(), n.end(), 0.0) / double(n.size());
        const double md = std::accumulate(dev.begin(), dev.end(), 0.0) / double(dev.size());
        double sxy = 0, sxx = 0;
        for (std::size_t k = 0; k < n.size(); ++k) sxy += (n[k] - mn) * (dev[k] - md), sxx += (n[k] - mn) * (n[k] - mn);
        const double slope = sxx > 0 ? sxy / sxx : 0;
        std::vector<double> jitter;
        for (double v : dev) jitter.push_back(std::fabs(v));
        std::vector<double> last(dev.end() - std::min<std::ptrdiff_t>(10, std::ptrdiff_t(dev.size())), dev.end());
        // A slot without a tick is a missed tick; a second tick in one slot is a burst.
        std::vector<double> slots = n;
        slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
        std::fprintf(out, "ticks %zu\nticks_missed %" PRId64 "\nticks_bunched %zu\n", ticks.size(),
                     lastIndex + 1 - std::int64_t(slots.size()), ticks.size() - slots.size());
        std::fprintf(out, "tick_span_s %.3f\n", ms(ticks.back().mono - ticks[0].mono) / 1e3);
        std::fprintf(out, "drift_fit_ms %.3f\ndrift_end_ms %.3f\n", slope * double(lastIndex), quantile(last, 0.5));
        std::fprintf(out, "jitter_p50_ms %.3f\njitter_p99_ms %.3f\njitter_max_ms %.3f\n", quantile(jitter, 0.5),
                     quantile(jitter, 0.99), quantile(jitter, 1.0));
        std::fprintf(out, "paint_latency_p50_ms %.3f\npaint_latency_max_ms %.3f\n", quantile(latency, 0.5),
                     quantile(latency, 1.0));
        std::fprintf(out, "seconds_skipped %" PRId64 "\nseconds_twice %" PRId64 "\n", skipped, twice);
        std::fprintf(out, "seconds_ambiguous %" PRId64 "\nseconds_inconsistent %" PRId64 "\n", ambiguous, inconsistent);
        if (!opt.ticks.empty()) {
            std::FILE* tf = std::fopen(opt.ticks.c_str(), "w");
            if (!tf) die("cannot write " + opt.ticks);
            std::fprintf(tf, "# index mono_ms deviation_ms wall_ms_in_second paint_latency_ms changed\n");
            for (std::size_t k = 0; k < ticks.size(); ++k)
                std::fprintf(tf, "%.0f %.3f %.3f %.3f %.3f %d\n", n[k], ms(ticks[k].mono - t0), dev[k],
                             ms(ticks[k].real % 1000000000),
                             ticks[k].painted ? ms(*ticks[k].painted - ticks[k].mono) : -1.0,
                             ticks[k].changed ? int(*ticks[k].changed) : -1);
            std::fclose(tf);
        }
    }
    std::fclose(out);
    XCloseDisplay(d);
    return firstPaint ? 0 : 1;
}
