// 24 simulated hours of one program's real form: 86,400 one-second ticks with a settable clock,
// midnight crossed, memory flat and the texts those of the same time a day earlier.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <fstream>
#include <string>

#include "harness.h"
#include "program.h"

using forms::testing::Harness;

namespace {

struct SoakPlan {
    const char* timer;
    std::vector<const char*> clicksFirst;  // buttons pressed once before the soak
    int ticksPerSecond;
    int beepsPerTick;  // the timer handler's beeps: one for the clocks that beep each second, none else
};

SoakPlan plan() {
#if defined(SOAK_mouthclock)
    return {"Timer1", {}, 1, 1};
#elif defined(SOAK_panelclock)
    return {"Timer1", {"Command1", "Command2"}, 1, 0};
#elif defined(SOAK_burstpane)
    return {"Timer1", {"Command1"}, 2, 0};
#elif defined(SOAK_timer)
    return {"tmrTime", {}, 1, 1};
#elif defined(SOAK_tickboard)
    return {"tmrtime", {}, 1, 1};
#endif
}

long residentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

QStringList texts(const Harness& h) {
    QStringList out;
    for (QWidget* w : h.window()->findChildren<QWidget*>()) {
        if (auto* l = qobject_cast<QLabel*>(w)) out << w->objectName() + "=" + l->text();
        if (auto* e = qobject_cast<QLineEdit*>(w)) out << w->objectName() + "=" + e->text();
        if (auto* b = qobject_cast<QPushButton*>(w)) out << w->objectName() + "=" + b->text();
    }
    return out;
}

}  // namespace

class Soak : public QObject {
    Q_OBJECT
private slots:
    void twentyFourHours() {
        const SoakPlan p = plan();
        Harness h(PROGRAM_NS::program, {{2029, 8, 5}, {9, 0, 0}});
        for (const char* b : p.clicksFirst) h.click(b);
        const int beepsAtStart = h.beeps.count;
        const auto second = [&](int s) {
            for (int i = 0; i < p.ticksPerSecond; ++i) {
                if (i == 0) h.clock.advance(1);
                h.tick(p.timer);
            }
            h.draws.clear();
            if (s % 600 == 0) QApplication::processEvents();  // let repaints happen now and then
        };
        second(1);
        const QStringList first = texts(h);
        for (int s = 2; s <= 8640; ++s) second(s);
        QApplication::processEvents();
        const long rssEarly = residentKb();
        for (int s = 8641; s <= 86400; ++s) second(s);
        second(86401);
        QApplication::processEvents();
        const long rssEnd = residentKb();

        QVERIFY(!h.ended());
        QCOMPARE(h.clock.value, (forms::DateTime{{2029, 8, 6}, {9, 0, 1}}));
        // A day later to the second: the time reads as it did, and the date labels kept the start date.
        QCOMPARE(texts(h), first);
        const int beeps = h.beeps.count - beepsAtStart;
        QCOMPARE(beeps, 86401 * p.ticksPerSecond * p.beepsPerTick);
        qInfo("resident memory: %ld kB after 2.4 h, %ld kB after 24 h", rssEarly, rssEnd);
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's quarantine holds freed memory on purpose
        QVERIFY2(rssEnd - rssEarly < 2048, "memory stays flat over the day");
#endif
    }
};

QTEST_MAIN(Soak)
#include "soak.moc"
