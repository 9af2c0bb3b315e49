// Test harness for real forms under the offscreen platform.
#include "harness.h"

#include <QDateTime>
#include <QLocale>
#include <QTest>

#include "runtime/src/forms/form.h"
#include "runtime/src/forms/timer.h"
#include "runtime/src/platform/translations.h"
#include "runtime/src/values/textlocale.h"

namespace forms::testing {

// Counts in UTC, so no daylight-saving jump can skip or repeat an hour: 23:59:58 plus 3 gives
// 00:00:01 on the next date. Second 60 is no valid QTime; leap-second cases set value directly.
void SettableClock::advance(int seconds) {
    QDateTime t(QDate(value.date.year, value.date.month, value.date.day),
                QTime(value.time.hour, value.time.minute, value.time.second), Qt::UTC);
    t = t.addSecs(seconds);
    value = {{t.date().year(), t.date().month(), t.date().day()},
             {t.time().hour(), t.time().minute(), t.time().second()}};
}

Harness::Harness(Program program, DateTime startAt, std::uint32_t seed, bool startForm, bool runTimers)
    : program_(program) {
    clock.value = startAt;
    auto& s = detail::services();
    savedClock_ = s.clock;
    savedBell_ = s.bell;
    s.clock = &clock;
    s.bell = &beeps;
    s.rng.seed(seed);
    detail::setTextLocale(detail::dateTimeLocale());
    detail::installQtTranslations();
    detail::SessionOptions options;
    options.testMode = true;
    options.runTimers = runTimers;
    options.onDraw = [this](const DrawCall& c) { draws.push_back(c); };
    try {
        session_ = std::make_unique<detail::Session>(program_, std::move(options));
    } catch (...) {
        s.clock = savedClock_;  // no destructor runs for a harness that was never built
        s.bell = savedBell_;
        throw;
    }
    if (startForm) start();
}

Harness::~Harness() {
    // The session goes first, while the clock and bell it may use are still this harness's own.
    session_.reset();
    detail::services().clock = savedClock_;
    detail::services().bell = savedBell_;
}

void Harness::start() {
    session_->start();
    if (!session_->ended()) {
        window()->activateWindow();
        (void)QTest::qWaitForWindowExposed(window());
    }
}

QWidget* Harness::window() const { return session_->form(); }
QWidget* Harness::widget(const char* name) const { return session_->widget(name); }

void Harness::tick(const char* name) {
    detail::TimerObject* t = session_->timer(name);
    if (!t) throw std::runtime_error(std::string("no timer ") + name);
    // Bypasses the wait, not the checks: a disabled timer or an ended session makes this a silent
    // no-op.
    t->fire();
}

void Harness::tickSecond(const char* name) {
    // The clock moves first, so the handler already reads the new second.
    clock.advance(1);
    tick(name);
}

void Harness::clickAt(QPoint p) {
    QWidget* target = window()->childAt(p);
    if (!target) target = window();
    // The event needs the target's own coordinates: form point (25, 32) on a child at (20, 30)
    // becomes (5, 2).
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window(), p));
}

void Harness::click(const char* name) {
    QWidget* w = widget(name);
    if (!w) throw std::runtime_error(std::string("no control ") + name);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

}  // namespace forms::testing
