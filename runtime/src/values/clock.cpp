// The clock: local date and time, read afresh at every call.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "errors.h"
#include "seams.h"

namespace forms {
namespace detail {
namespace {

/*
 * tzset() at every reading, so that a change of TZ shows at the next tick. With TZ unset the C
 * library also notices when /etc/localtime is replaced; with TZ naming a file it does not (it
 * skips the file while the TZ text is unchanged), so a replaced zone file is noticed here and the
 * library made to read it again by a round through UTC.
 */
class SystemClock final : public ClockSource {
public:
    DateTime now() override {
        reloadIfZoneFileChanged();
        tzset();
        const std::time_t t = std::time(nullptr);
        std::tm tm{};
        if (!localtime_r(&t, &tm)) throw RuntimeError{"the clock cannot be read"};
        return {{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}, {tm.tm_hour, tm.tm_min, tm.tm_sec}};
    }

private:
    static std::string zoneFile(const char* tz) {
        if (*tz == ':') ++tz;
        if (*tz == '/') return tz;
        const char* dir = std::getenv("TZDIR");
        return std::string(dir && *dir ? dir : "/usr/share/zoneinfo") + "/" + tz;
    }

    void reloadIfZoneFileChanged() {
        const char* tz = std::getenv("TZ");
        if (!tz || !*tz) return;
        struct stat st = {};
        if (::stat(zoneFile(tz).c_str(), &st) != 0) return;
        const bool fileChanged =
            seen_ && tz == lastTz_ &&
            (st.st_ino != ino_ || st.st_dev != dev_ || st.st_mtim.tv_sec != mtime_ || st.st_mtim.tv_nsec != mtimeNs_);
        seen_ = true, ino_ = st.st_ino, dev_ = st.st_dev, mtime_ = st.st_mtim.tv_sec, mtimeNs_ = st.st_mtim.tv_nsec;
        lastTz_ = tz;
        if (fileChanged) {
            const std::string keep = tz;
            ::setenv("TZ", "UTC0", 1);
            tzset();
            ::setenv("TZ", keep.c_str(), 1);
        }
    }

    bool seen_ = false;
    ino_t ino_ = 0;
    dev_t dev_ = 0;
    time_t mtime_ = 0;
    long mtimeNs_ = 0;
    std::string lastTz_;
};

}  // namespace

ClockSource& systemClock() {
    static SystemClock clock;
    return clock;
}

}  // namespace detail

DateTime now() { return detail::services().clock->now(); }
Date today() { return now().date; }
TimeOfDay timeOfDay() { return now().time; }
int year(const Date& d) { return d.year; }
int month(const Date& d) { return d.month; }
int day(const Date& d) { return d.day; }

int weekday(const Date& d) {
    // On the proleptic Gregorian calendar with 64-bit day counts: every year an int holds, where
    // std::chrono::year stops at ±32767.
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const std::int64_t y = d.year;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > lengths[d.month - 1] + (d.month == 2 && leap))
        throw detail::RuntimeError{"not a valid date"};
    // Days since 1970-01-01 (a Thursday), counted from March so that a leap day ends the year.
    const std::int64_t ym = d.month <= 2 ? y - 1 : y;
    const std::int64_t era = (ym >= 0 ? ym : ym - 399) / 400;
    const std::int64_t yoe = ym - era * 400;
    const std::int64_t doy = (153 * (d.month + (d.month > 2 ? -3 : 9)) + 2) / 5 + d.day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t days = era * 146097 + doe - 719468;
    const std::int64_t sunday0 = ((days + 4) % 7 + 7) % 7;
    return int(sunday0) + 1;
}

}  // namespace forms
