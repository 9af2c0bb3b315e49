// A form's timer: ticks at start + n × interval on the monotonic clock.
#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>

#include "host.h"
#include "../values/cadence.h"

namespace forms::detail {

/// A timer that ticks at start + n × interval on the monotonic clock, never queueing ticks.
class TimerObject final : public QObject, public Object {
public:
    TimerObject(Host& host, const Control& c);

    void (*tick)() = nullptr;
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    int interval() const { return interval_; }
    void setInterval(int ms);
    /// Lets ticking begin; until then Enabled is only recorded.
    void arm();
    /// Delivers one tick now, as the timer itself does when it falls due.
    void fire();

private:
    void restart();
    void scheduleNext();

    Host& host_;
    QTimer timer_;
    bool enabled_;
    bool armed_ = false;
    int interval_;
    Cadence cadence_;
    std::int64_t pending_ = 1;  // index of the tick the timer waits for
};

}  // namespace forms::detail
