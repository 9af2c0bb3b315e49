// burstpane's real form under the offscreen platform: the cost of one tick at the largest burst
// (60 circles), of the repaint after the window is resized and of the first burst after that, and
// resident memory over a long run of bursts from the real generator.
#include <QApplication>
#include <QEvent>
#include <QWidget>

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

double us(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::micro>(b - a).count(); }

void print(const char* what, const std::vector<double>& v, const char* unit) {
    const Stats s = stats(v);
    std::printf("%-44s %6zu %-6s median %7.1f us  p95 %7.1f us  mean %7.1f us\n", what, v.size(), unit, s.median, s.p95,
                s.mean);
}

// Counts the paint events the form's window receives.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Makes every rnd() of a burst's N the largest, so each tick draws a point and 60 circles.
void forceLargestBursts() {
    static std::mt19937 g(1);
    static int position = 0;
    position = 0;
    forms::detail::services().rndSource = [] {
        const int p = position++ % (4 + 3 * 60);
        return p == 3 ? 1.0f - 1.0f / 16777216.0f : float(g() >> 8) / 16777216.0f;
    };
}

// Ticks of the largest burst: every fourth value of a burst (N's) is the largest rnd() gives.
// The tick (the handler, its drawing into the marks layer and the repaint the runtime makes as the
// handler returns), and what the event loop is left with after it, timed apart.
void largestBurst(forms::testing::Harness& h, int ticks) {
    forceLargestBursts();
    std::vector<double> tick, afterwards, both;
    tick.reserve(std::size_t(ticks));
    afterwards.reserve(std::size_t(ticks));
    for (int i = 0; i < ticks; ++i) {
        h.draws.clear();
        const auto t0 = Clock::now();
        h.tick("Timer1");
        const auto t1 = Clock::now();
        QCoreApplication::processEvents();
        const auto t2 = Clock::now();
        tick.push_back(us(t0, t1));
        afterwards.push_back(us(t1, t2));
        both.push_back(us(t0, t2));
        if (h.draws.size() != 61) std::abort();  // not the largest burst: the figures would lie
    }
    forms::detail::services().rndSource = nullptr;
    print("largest burst, tick: handler, marks, repaint", tick, "ticks");
    print("largest burst, event loop after the tick", afterwards, "ticks");
    print("largest burst, the whole tick (both)", both, "ticks");
}

// The window resized by a pixel, in turn wider and back: the resize with the repaint of the whole
// window it brings (the marks are dropped), then the first largest burst after it, which makes a
// new marks layer, with its repaint.
void afterResizing(forms::testing::Harness& h, int rounds) {
    QWidget* form = h.window();
    PaintCounter counter;
    form->installEventFilter(&counter);
    const QSize size = form->size();
    forceLargestBursts();
    std::vector<double> resize, burst;
    for (int i = 0; i < rounds; ++i) {
        const int paintsBefore = counter.paints;
        const auto t0 = Clock::now();
        form->resize(size + QSize(i % 2 ? 0 : 1, 0));
        QCoreApplication::processEvents();
        const auto t1 = Clock::now();
        if (counter.paints == paintsBefore) std::abort();  // no repaint: nothing was timed
        h.draws.clear();
        h.tick("Timer1");
        QCoreApplication::processEvents();
        const auto t2 = Clock::now();
        if (h.draws.size() != 61) std::abort();
        resize.push_back(us(t0, t1));
        burst.push_back(us(t1, t2));
    }
    forms::detail::services().rndSource = nullptr;
    form->removeEventFilter(&counter);
    form->resize(size);
    QCoreApplication::processEvents();
    std::printf("window %dx%d px, resized by one pixel and back\n", size.width(), size.height());
    print("resize with the repaint of the whole window", resize, "sizes");
    print("the largest burst after it, with its repaint", burst, "sizes");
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
    afterResizing(h, std::max(10, ticks / 5));
    longRun(h, bursts);
    return 0;
}
