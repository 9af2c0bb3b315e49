// A form's timer: each tick scheduled from the timer's start, never queued.
#include "timer.h"

#include <algorithm>
#include <chrono>

#include "../values/errors.h"

namespace forms::detail {

TimerObject::TimerObject(Host& host, const Control& c) : host_(host), enabled_(c.enabled), interval_(c.interval) {
    setObjectName(QString::fromUtf8(c.name));
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { fire(); });
}

void TimerObject::arm() {
    armed_ = true;
    restart();
}

void TimerObject::setEnabled(bool on) {
    // Setting the same value again keeps the running cadence, whereas setInterval restarts it even
    // for an equal interval.
    if (on == enabled_) return;
    enabled_ = on;
    restart();
}

void TimerObject::setInterval(int ms) {
    if (ms < 0 || ms > 65535) throw RuntimeError{"a timer interval must be 0 to 65535 milliseconds"};
    interval_ = ms;
    restart();
}

void TimerObject::restart() {
    timer_.stop();
    // An interval of 0 is accepted but leaves an enabled timer stopped.
    if (!armed_ || !enabled_ || interval_ == 0) return;
    cadence_ = Cadence{Cadence::Clock::now(), std::chrono::milliseconds(interval_), 0};
    scheduleNext();
}

void TimerObject::scheduleNext() {
    const auto now = Cadence::Clock::now();
    pending_ = cadence_.nextIndex(now);
    // Rounded up so the wait does not end before the tick is due: 12.3 ms left waits 13, an
    // overdue tick 0.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(cadence_.dueTime(pending_) - now);
    timer_.start(std::max(wait, std::chrono::milliseconds(0)));
}

void TimerObject::fire() {
    if (host_.ended() || !enabled_) return;
    // Stopped first because fire() can be called ahead of the timeout; a timer active after the
    // handler was then restarted during it.
    timer_.stop();
    // Until armed, pending_ stays put, so last + 1 keeps the index rising across direct calls.
    cadence_.last = std::max(pending_, cadence_.last + 1);
    if (tick) host_.deliver(tick);
    // A handler that switched the timer off and on again has already scheduled a fresh cadence.
    if (!host_.ended() && enabled_ && armed_ && !timer_.isActive()) scheduleNext();
}

}  // namespace forms::detail
