// Tick arithmetic: when the next tick of a timer falls due.
#pragma once

#include <chrono>
#include <cstdint>

namespace forms::detail {

/*
 * Tick n is due at start + n × interval, so the ticks never drift however late a handler
 * ran. After a tick the next one is the first due strictly after both the tick just run and
 * the present moment: ticks that were missed while a handler ran (or the machine slept) are
 * skipped, never delivered in a burst.
 */
struct Cadence {
    using Clock = std::chrono::steady_clock;

    Clock::time_point start{};
    std::chrono::milliseconds interval{1000};
    std::int64_t last = 0;  ///< Index of the tick delivered last; 0 before the first.

    /// Index of the next tick to deliver, given the present moment.
    std::int64_t nextIndex(Clock::time_point now) const {
        if (interval.count() <= 0) return last + 1;
        const auto elapsed = now - start;
        const std::int64_t due = elapsed < Clock::duration::zero() ? 0 : elapsed / interval;
        return due + 1 > last + 1 ? due + 1 : last + 1;
    }

    Clock::time_point dueTime(std::int64_t index) const { return start + index * interval; }
};

}  // namespace forms::detail
