// burstpane's real form under the offscreen platform: the cost of one tick at the largest burst
// (60 circles), and resident memory over a long run of bursts from the real generator.
#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "program.h"

namespace {

using Clock = std::chrono::steady_clock;

long residentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

struct Stats {
    double median, p95, mean;
};

Stats stats(std::vector<double> us) {
    std::sort(us.begin(), us.end());
    double sum = 0;
    for (double v : us) sum += v;
    return {us[us.size() / 2], us[us.size() * 95 / 100], sum / double(us.size())};
}

// Ticks of the largest burst: every fourth value of a burst (N's) is the largest rnd() gives.
// The handler with its drawing into the marks layer, and the repaint that follows, timed apart.
void largestBurst(forms::testing::Harness& h, int ticks) {
    std::mt19937 g(1);
    int position = 0;
    forms::detail::services().rndSource = [&] {
        const int p = position++ % (4 + 3 * 60);
        return p == 3 ? 1.0f - 1.0f / 16777216.0f : float(g() >> 8) / 16777216.0f;
    };
    std::vector<double> tick, repaint;
    tick.reserve(std::size_t(ticks));
    repaint.reserve(std::size_t(ticks));
    for (int i = 0; i < ticks; ++i) {
        h.draws.clear();
        const auto t0 = Clock::now();
        h.tick("Timer1");
        const auto t1 = Clock::now();
        QCoreApplication::processEvents();
        const auto t2 = Clock::now();
        tick.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        repaint.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
        if (h.draws.size() != 61) std::abort();  // not the largest burst: the figures would lie
    }
    forms::detail::services().rndSource = nullptr;
    for (const auto& [what, us] :
         {std::pair{"tick: handler + marks layer", &tick}, std::pair{"repaint after the tick", &repaint}}) {
        const Stats s = stats(*us);
        std::printf("largest burst, %-28s %6d ticks  median %7.1f us  p95 %7.1f us  mean %7.1f us\n", what, ticks,
                    s.median, s.p95, s.mean);
    }
}

// The real generator, a repaint after every tick, resident memory sampled along the way.
void longRun(forms::testing::Harness& h, int bursts) {
    const int step = bursts / 10;
    const long first = residentKiB();
    long low = first, high = first;
    std::printf("before the long run: resident %ld KiB\n", first);
    for (int i = 1; i <= bursts; ++i) {
        h.draws.clear();
        h.tick("Timer1");
        QCoreApplication::processEvents();
        if (i % step == 0) {
            const long kib = residentKiB();
            low = std::min(low, kib), high = std::max(high, kib);
            std::printf("after %8d bursts (%5.1f h at two a second): resident %ld KiB\n", i, i / 7200.0, kib);
        }
    }
    std::printf("resident memory, first sample to last: %+ld KiB (range %ld KiB)\n", residentKiB() - first, high - low);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int ticks = 5000, bursts = 200000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--ticks")) ticks = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--bursts")) bursts = std::atoi(argv[i + 1]);
    }
    if (ticks < 1 || bursts < 10) {
        std::fprintf(stderr, "usage: bench_burstpane [--ticks N] [--bursts M (at least 10)]\n");
        return 2;
    }
    forms::testing::Harness h(burstpane::program);
    h.click("Command1");  // 开始
    largestBurst(h, ticks);
    longRun(h, bursts);
    return 0;
}
