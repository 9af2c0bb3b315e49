// Clock, text conversion, beep, random numbers, colours, end and errors.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "forms/layout.h"

namespace forms {

struct Date {
    int year = 1, month = 1, day = 1;
    friend bool operator==(const Date&, const Date&) = default;
};

struct TimeOfDay {
    int hour = 0, minute = 0, second = 0;  ///< second 60 is a leap second, as the clock may read one
    friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

struct DateTime {
    Date date;
    TimeOfDay time;
    friend bool operator==(const DateTime&, const DateTime&) = default;
};

// Clock. Every call reads the clock afresh, in the current local time zone.
DateTime now();
Date today();
TimeOfDay timeOfDay();
int year(const Date& d);
int month(const Date& d);    ///< 1 to 12.
int day(const Date& d);      ///< 1 to 31.
int weekday(const Date& d);  ///< Sunday 1 up to Saturday 7.

/// A value that text conversion understands: a whole number, a real number, a text, a date or a time.
class Value {
public:
    Value(int v) : v_(std::int64_t{v}) {}
    Value(std::int64_t v) : v_(v) {}
    Value(double v) : v_(v) {}
    Value(float v) : v_(double{v}) {}
    Value(const char* v) : v_(std::string(v)) {}
    Value(std::string_view v) : v_(std::string(v)) {}
    Value(std::string v) : v_(std::move(v)) {}
    Value(Date v) : v_(v) {}
    Value(TimeOfDay v) : v_(v) {}

    using Variant = std::variant<std::int64_t, double, std::string, Date, TimeOfDay>;
    const Variant& variant() const { return v_; }

private:
    Variant v_;
};

/// A number as plain decimal digits, a date as the user's short date, a time in the user's format.
std::string textOf(const Value& v);

/// Joins the values' texts, each converted as textOf does.
std::string joinText(const Value& a, const Value& b);
template <typename... Rest>
std::string joinText(const Value& a, const Value& b, const Value& c, const Rest&... rest) {
    return joinText(Value(joinText(a, b)), c, rest...);
}

/// a − b for numbers; raises a runtime error for other values or on overflow.
Value subtract(const Value& a, const Value& b);

/// Compares two texts exactly, code unit by code unit: negative, zero or positive.
int compareText(std::string_view a, std::string_view b);

/// The system's default beep. Never blocks.
void beep();

/// Ends the program at once: nothing after the call runs and no further event is delivered.
[[noreturn]] void endProgram();

/// Seeds the generator from the clock.
void randomize();
/// The next single-precision value in [0, 1).
float rnd();

/// floor(v) stored as a single-precision number; a value that is not finite or does not fit
/// raises a runtime error.
float floorToSingle(double v);

/// One of the 16 palette colours, 0 black to 15 bright white.
Rgb palette(int index);
/// A colour of red, green and blue, each 0 to 255; anything else is a runtime error.
Rgb rgb(int red, int green, int blue);

/// Reports a failure: the program shows it and ends with a non-zero status.
[[noreturn]] void raiseError(std::string message);

}  // namespace forms
