// The clock: local date and time, read afresh at every call.
#include <chrono>
#include <ctime>

#include "services_impl.h"

namespace forms {
namespace detail {
namespace {

class SystemClock final : public ClockSource {
public:
    DateTime now() override {
        // tzset() at every reading, so a change of TZ shows at the next tick.
        tzset();
        const std::time_t t = std::time(nullptr);
        std::tm tm{};
        if (!localtime_r(&t, &tm)) throw RuntimeError{"the clock cannot be read"};
        return {{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}, {tm.tm_hour, tm.tm_min, tm.tm_sec}};
    }
};

}  // namespace

ClockSource& systemClock() {
    static SystemClock clock;
    return clock;
}

Services& services() {
    static Services s{&systemClock(), &systemBell()};
    return s;
}

}  // namespace detail

DateTime now() { return detail::services().clock->now(); }
Date today() { return now().date; }
TimeOfDay timeOfDay() { return now().time; }
int year(const Date& d) { return d.year; }
int month(const Date& d) { return d.month; }
int day(const Date& d) { return d.day; }

int weekday(const Date& d) {
    using namespace std::chrono;
    const year_month_day ymd{std::chrono::year{d.year}, std::chrono::month(unsigned(d.month)),
                             std::chrono::day(unsigned(d.day))};
    if (!ymd.ok()) throw detail::RuntimeError{"not a valid date"};
    return int(std::chrono::weekday{sys_days{ymd}}.c_encoding()) + 1;  // c_encoding: Sunday 0
}

}  // namespace forms
