// The services behind small interfaces, so tests can put in a settable clock and a beep recorder.
#pragma once

#include <functional>
#include <random>

#include "forms/services.h"

namespace forms::detail {

struct ClockSource {
    virtual ~ClockSource() = default;
    virtual DateTime now() = 0;  ///< Local date and time, worked out afresh.
};

struct Bell {
    virtual ~Bell() = default;
    virtual void ring() = 0;
};

/// The real clock: the system's wall clock in the current local time zone.
ClockSource& systemClock();

/// Active services: the real ones unless a test has put others in. No bell put in is the window
/// system's (platform/), which this room below it does not name.
struct Services {
    ClockSource* clock = nullptr;
    Bell* bell = nullptr;
    std::mt19937 rng{5489u};
    std::function<float()> rndSource;  ///< Tests only: when set, rnd() returns its values instead.
};
Services& services();

}  // namespace forms::detail
