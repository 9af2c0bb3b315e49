// bench_probe: starts one program on the X server and measures it from outside, as the X server
// and /proc see it: exec to the first painted frame, memory, CPU time and context switches, and
// the one-second ticks, heard as X bells, with what each tick put on the screen.
//
// usage: bench_probe --out FILE [--ticks FILE] [--shot FILE.ppm] [--duration S] [--mem-at S]
//                    [--cpu-from S] [--cpu-window S] [--interval-ms N] -- PROGRAM [ARGS...]
// FILE gets one "key value..." line per figure; bench_table turns several into the table.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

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
    double duration = 15, memAt = 10, cpuFrom = 10, cpuWindow = 60;
    int intervalMs = 1000;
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
    int threads = 0;
};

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

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    std::uint64_t hash = 0;
};

std::optional<Image> grab(Display* d, Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return std::nullopt;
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

struct Tick {
    Ns mono, real;
    std::optional<Ns> painted;  // first damage after the bell
    std::optional<bool> changed;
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
    std::optional<TaskTotals> cpuStart;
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
            if (cpuStart)
                std::fprintf(out, "cpu_window %g %.3f %ld %ld\n", opt.cpuWindow, ms(t.cpu - cpuStart->cpu),
                             t.voluntary - cpuStart->voluntary, t.involuntary - cpuStart->involuntary);
            cpuStart = t;
            cpuDue += Ns(opt.cpuWindow * 1e9);
        }
        while (!captures.empty() && now >= captures.front().due) {
            const Capture c = captures.front();
            captures.pop_front();
            if (auto img = grab(d, window)) {
                ticks[c.tick].changed = !haveHash || img->hash != lastHash;
                lastHash = img->hash, haveHash = true;
            }
        }
        if (reap(WNOHANG)) break;

        Ns next = std::min({end, memDue, cpuDue, now + 200000000});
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
                }
            } else if (e.type == xkbEvent && reinterpret_cast<XkbAnyEvent*>(&e)->xkb_type == XkbBellNotify) {
                if (!firstPaint) continue;
                ticks.push_back({woke, wokeReal, std::nullopt, std::nullopt});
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

    // Ticks: index n from the first tick, drift and jitter against start + n × interval, and the
    // displayed second of each tick from the wall clock when its bell was heard.
    while (!ticks.empty() && !ticks.back().changed) ticks.pop_back();  // not yet captured at the end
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
            if (k > 0) {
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
                             ticks[k].painted ? ms(*ticks[k].painted - ticks[k].mono) : -1.0, int(*ticks[k].changed));
            std::fclose(tf);
        }
    }
    std::fclose(out);
    XCloseDisplay(d);
    return firstPaint ? 0 : 1;
}
