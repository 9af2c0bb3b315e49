// The runtime's values: text of dates, times and numbers, weekdays, palette, contrast, units, random, cadence.
#include <QLocale>
#include <QTest>

#include <cmath>
#include <functional>

#include "harness.h"
#include "runtime/src/forms/timer.h"
#include "runtime/src/values/cadence.h"
#include "runtime/src/values/colours.h"
#include "runtime/src/values/errors.h"
#include "runtime/src/values/textlocale.h"
#include "runtime/src/values/units.h"

using namespace forms;
using forms::testing::Harness;
Q_DECLARE_METATYPE(forms::Rgb)
using Call = std::function<void()>;
using Convert = std::function<std::string()>;
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(Convert)

namespace {}  // namespace

class ValuesTest : public QObject {
    Q_OBJECT
private slots:
    // A row that pins a locale and fails leaves the next tests the environment's.
    void cleanup() { detail::setTextLocale(detail::dateTimeLocale()); }

    void dateAndTimeText_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        // clang-format off
        QTest::newRow("zh_CN") << "zh_CN" << "2005/8/5" << "09:05:07";
        QTest::newRow("en_US") << "en_US" << "8/5/2005" << "9:05:07 AM";
        QTest::newRow("de_DE") << "de_DE" << "05.08.2005" << "09:05:07";
        QTest::newRow("C") << "C" << "2005/8/5" << "09:05:07";
        // clang-format on
    }
    void dateAndTimeText() {
        QFETCH(QString, locale);
        QFETCH(QString, date);
        QFETCH(QString, time);
        detail::setTextLocale(QLocale(locale));
        QCOMPARE(QString::fromStdString(textOf(Date{2005, 8, 5})), date);
        QCOMPARE(testing::asSeen(QString::fromStdString(textOf(TimeOfDay{9, 5, 7}))), time);
    }

    // A leap second reads as the second before it, in the clock's own writing and in the locale's.
    void leapSecondText_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QString>("time");
        // clang-format off
        QTest::newRow("zh_CN, midnight UTC") << "zh_CN" << 23 << 59 << "23:59:59";
        QTest::newRow("zh_CN, in the morning") << "zh_CN" << 7 << 59 << "07:59:59";
        QTest::newRow("en_US, 12-hour") << "en_US" << 23 << 59 << "11:59:59 PM";
        QTest::newRow("C") << "C" << 23 << 59 << "23:59:59";
        QTest::newRow("fa_IR, own digits") << "fa_IR" << 3 << 29 << "۳:۲۹:۵۹";
        // clang-format on
    }
    void leapSecondText() {
        QFETCH(QString, locale);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(QString, time);
        detail::setTextLocale(QLocale(locale));
        const TimeOfDay leap{hour, minute, 60};
        QCOMPARE(testing::asSeen(QString::fromStdString(textOf(leap))), time);
        QCOMPARE(testing::asSeen(detail::timeText(leap, true)), time);
        QCOMPARE(testing::asSeen(QString::fromStdString(joinText("t", leap))), "t" + time);
    }

    void numberText_data() {
        QTest::addColumn<Convert>("convert");
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("a year")                  << Convert([] { return textOf(2005); })            << "2005";
        QTest::newRow("zero")                    << Convert([] { return textOf(0); })               << "0";
        QTest::newRow("negative")                << Convert([] { return textOf(-3); })              << "-3";
        QTest::newRow("a fraction")              << Convert([] { return textOf(2.5); })             << "2.5";
        QTest::newRow("a whole double")          << Convert([] { return textOf(7.0); })             << "7";
        QTest::newRow("a difference")            << Convert([] { return textOf(subtract(7, 1)); })   << "6";
        QTest::newRow("a difference of doubles") << Convert([] { return textOf(subtract(2.5, 1)); }) << "1.5";
        // clang-format on
    }
    void numberText() {
        QFETCH(Convert, convert);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(convert()), text);
    }

    void numbersAndJoining() {
        QCOMPARE(joinText("今天是：", 2005, " ", "年"), std::string("今天是：2005 年"));
        QCOMPARE(joinText("星期", subtract(1, 1)), std::string("星期0"));
        QCOMPARE(compareText("结束", "结束"), 0);
        QVERIFY(compareText("结束", "开始") != 0);
        QVERIFY(compareText("a", "A") != 0);  // exact, not case-blind
    }

    // 1 is Sunday: 5 August 2029 is a Sunday, 11 August 2005 a Thursday.
    void weekdays_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("weekday");
        // clang-format off
        QTest::newRow("a Sunday")         << 2029 << 8 << 5  << 1;
        QTest::newRow("a Thursday")       << 2005 << 8 << 11 << 5;
        QTest::newRow("a Saturday, 2000") << 2000 << 1 << 1  << 7;
        QTest::newRow("a leap day")       << 2024 << 2 << 29 << 5;
        // Across the century years, where the leap rule has its exceptions; the weekdays are
        // those `date -d YYYY-MM-DD +%A` printed.
        QTest::newRow("1900-01-01, a Monday")      << 1900 << 1  << 1  << 2;
        QTest::newRow("1900-02-28, a Wednesday")   << 1900 << 2  << 28 << 4;
        QTest::newRow("1900-03-01, a Thursday")    << 1900 << 3  << 1  << 5;
        QTest::newRow("1900-12-31, a Monday")      << 1900 << 12 << 31 << 2;
        QTest::newRow("2000-02-29, a Tuesday")     << 2000 << 2  << 29 << 3;
        QTest::newRow("2000-03-01, a Wednesday")   << 2000 << 3  << 1  << 4;
        QTest::newRow("2100-01-01, a Friday")      << 2100 << 1  << 1  << 6;
        QTest::newRow("2100-02-28, a Sunday")      << 2100 << 2  << 28 << 1;
        QTest::newRow("2100-03-01, a Monday")      << 2100 << 3  << 1  << 2;
        QTest::newRow("2100-12-31, a Friday")      << 2100 << 12 << 31 << 6;
        QTest::newRow("1600-02-29, a Tuesday")     << 1600 << 2  << 29 << 3;
        // clang-format on
    }
    void weekdays() {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(int, weekday);
        QCOMPARE(forms::weekday(Date{year, month, day}), weekday);
    }

    void badValuesAreErrors_data() {
        QTest::addColumn<Call>("call");
        // clang-format off
        QTest::newRow("palette 16")            << std::function<void()>([] { palette(15 + 1); });
        QTest::newRow("palette -1")            << std::function<void()>([] { palette(-1); });
        QTest::newRow("a component of 256")   << std::function<void()>([] { rgb(256, 0, 0); });
        QTest::newRow("an overflow")           << std::function<void()>([] { subtract(std::int64_t(INT64_MIN), 1); });
        QTest::newRow("text less a number")    << std::function<void()>([] { subtract("a", 1); });
        QTest::newRow("30 February")           << std::function<void()>([] { weekday(Date{2005, 2, 30}); });
        QTest::newRow("29 February 1900")      << std::function<void()>([] { weekday(Date{1900, 2, 29}); });
        QTest::newRow("29 February 2100")      << std::function<void()>([] { weekday(Date{2100, 2, 29}); });
        QTest::newRow("29 February 2005")      << std::function<void()>([] { weekday(Date{2005, 2, 29}); });
        QTest::newRow("second 61")             << std::function<void()>([] { textOf(TimeOfDay{23, 59, 61}); });
        QTest::newRow("minute 60")             << std::function<void()>([] { textOf(TimeOfDay{23, 60, 0}); });
        QTest::newRow("hour 24")               << std::function<void()>([] { textOf(TimeOfDay{24, 0, 0}); });
        QTest::newRow("second -1")             << std::function<void()>([] { textOf(TimeOfDay{0, 0, -1}); });
        QTest::newRow("the floor of NaN")      << std::function<void()>([] { floorToSingle(std::nan("")); });
        QTest::newRow("a floor beyond floats") << std::function<void()>([] { floorToSingle(1e300); });
        // clang-format on
    }
    void badValuesAreErrors() {
        QFETCH(Call, call);
        QVERIFY_THROWS_EXCEPTION(detail::RuntimeError, call());
    }

    void palette16() {
        QCOMPARE(palette(0), (Rgb{0, 0, 0}));
        QCOMPARE(palette(4), (Rgb{128, 0, 0}));
        QCOMPARE(palette(9), (Rgb{0, 0, 255}));
        QCOMPARE(palette(14), (Rgb{255, 255, 0}));
        QCOMPARE(palette(15), (Rgb{255, 255, 255}));
        for (int i = 0; i < 15; ++i) QVERIFY2(!(palette(i) == palette(15)), "only 15 is bright white");
        QCOMPARE(rgb(1, 2, 3), (Rgb{1, 2, 3}));
    }

    // Contrast as WCAG 2 rates it, either way round; the platform's text gives way below 4.5.
    void contrastOfColours_data() {
        QTest::addColumn<Rgb>("text");
        QTest::addColumn<Rgb>("back");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<bool>("kept");
        // clang-format off
        QTest::newRow("black on white")          << Rgb{0, 0, 0}       << Rgb{255, 255, 255} << 21.0 << true;
        QTest::newRow("white on black")          << Rgb{255, 255, 255} << Rgb{0, 0, 0}       << 21.0 << true;
        QTest::newRow("the same")                << Rgb{128, 255, 255} << Rgb{128, 255, 255} << 1.0  << false;
        QTest::newRow("dark text on white")      << Rgb{240, 240, 240} << Rgb{255, 255, 255} << 1.14 << false;
        QTest::newRow("dark text on the panel")  << Rgb{240, 240, 240} << Rgb{128, 255, 255} << 1.04 << false;
        QTest::newRow("black on the panel")      << Rgb{0, 0, 0}       << Rgb{128, 255, 255} << 17.67 << true;
        QTest::newRow("light grey on dark face") << Rgb{240, 240, 240} << Rgb{53, 53, 53}    << 10.76 << true;
        QTest::newRow("just below 4.5")          << Rgb{119, 119, 119} << Rgb{255, 255, 255} << 4.48 << false;
        QTest::newRow("just above 4.5")          << Rgb{118, 118, 118} << Rgb{255, 255, 255} << 4.54 << true;
        // clang-format on
    }
    void contrastOfColours() {
        QFETCH(Rgb, text);
        QFETCH(Rgb, back);
        QFETCH(double, ratio);
        QFETCH(bool, kept);
        QVERIFY2(std::abs(detail::contrastRatio(text, back) - ratio) < 0.01,
                 qPrintable(QString::number(detail::contrastRatio(text, back))));
        QCOMPARE(detail::contrastRatio(back, text), detail::contrastRatio(text, back));
        const Rgb fallback{1, 2, 3};
        QCOMPARE(detail::readableText(text, back, fallback), kept ? text : fallback);
    }

    // 15 twips to a pixel and 4/3 pixel to a point, each rounded to the nearest pixel.
    void units_data() {
        QTest::addColumn<bool>("twips");
        QTest::addColumn<double>("amount");
        QTest::addColumn<int>("pixels");
        // clang-format off
        QTest::newRow("mouthclock's width")   << true  << 4455.0 << 297;
        QTest::newRow("mouthclock's height")  << true  << 5220.0 << 348;
        QTest::newRow("7 twips, rounded down") << true  << 7.0    << 0;
        QTest::newRow("8 twips, rounded up")  << true  << 8.0    << 1;
        QTest::newRow("10.5 points")          << false << 10.5   << 14;
        QTest::newRow("72 points")            << false << 72.0   << 96;
        QTest::newRow("9 points")             << false << 9.0    << 12;
        // clang-format on
    }
    void units() {
        QFETCH(bool, twips);
        QFETCH(double, amount);
        QFETCH(int, pixels);
        QCOMPARE(twips ? detail::twipsToPixels(int(amount)) : detail::pointsToPixels(amount), pixels);
    }

    void randomAndFloor() {
        detail::services().rng.seed(42);
        float lo = 1, hi = 0;
        for (int i = 0; i < 100000; ++i) {
            const float r = rnd();
            QVERIFY(r >= 0.0f && r < 1.0f);
            lo = std::min(lo, r), hi = std::max(hi, r);
        }
        QVERIFY(lo < 0.001f && hi > 0.999f);
        detail::services().rng.seed(7);
        const float a = rnd();
        detail::services().rng.seed(7);
        QCOMPARE(rnd(), a);
        QCOMPARE(floorToSingle(2.999999), 2.0f);
        QCOMPARE(floorToSingle(-0.5), -1.0f);
    }

    void cadenceNeverDriftsOrBursts() {
        using namespace std::chrono;
        detail::Cadence c{detail::Cadence::Clock::time_point{}, milliseconds(1000), 0};
        const auto t0 = c.start;
        QCOMPARE(c.nextIndex(t0), 1);
        QCOMPARE(c.nextIndex(t0 + milliseconds(999)), 1);
        c.last = 1;
        QCOMPARE(c.nextIndex(t0 + milliseconds(1003)), 2);  // a late tick does not push the next one back
        QCOMPARE(c.dueTime(2), t0 + milliseconds(2000));
        c.last = 2;
        QCOMPARE(c.nextIndex(t0 + milliseconds(1999)), 3);  // fired a little early: still the next one
        QCOMPARE(c.nextIndex(t0 + milliseconds(7500)), 8);  // a long handler: missed ticks are skipped
    }
};

QTEST_MAIN(ValuesTest)
#include "tst_values.moc"
