// The runtime on its own: text conversion, palette, units, tick arithmetic, binding, end and errors.
#include <QApplication>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QStyleHints>
#include <QTest>

#include <QElapsedTimer>

#include <cmath>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "harness.h"
#include "../runtime/src/forms/timer.h"
#include "../runtime/src/forms/widgets.h"
#include "../runtime/src/platform/platform.h"
#include "../runtime/src/platform/resources.h"
#include "../runtime/src/text/face.h"
#include "../runtime/src/text/fonts.h"
#include "../runtime/src/text/line.h"
#include "../runtime/src/values/cadence.h"
#include "../runtime/src/values/colours.h"
#include "../runtime/src/values/units.h"

using namespace forms;
using forms::testing::Harness;
Q_DECLARE_METATYPE(forms::Rgb)
using Call = std::function<void()>;
using Convert = std::function<std::string()>;
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(Convert)

namespace {

QColor platformText() { return QColor(240, 240, 240); }

// A small form for exercising events, end and errors.
const Control kControls[] = {
    {.kind = Kind::Timer, .name = "Timer1", .interval = 1000},
    {.kind = Kind::Label, .name = "Label1", .caption = "front", .left = 150, .top = 150, .width = 1500, .height = 600},
    {.kind = Kind::Label, .name = "Label2", .caption = "behind", .left = 750, .top = 300, .width = 1500, .height = 600},
    {.kind = Kind::CommandButton,
     .name = "Command1",
     .caption = "b",
     .left = 150,
     .top = 1500,
     .width = 900,
     .height = 375,
     .tabIndex = 2},
    {.kind = Kind::TextBox, .name = "Text1", .left = 1500, .top = 1500, .width = 900, .height = 375, .tabIndex = 1},
};
const Layout kLayout{.form = {.name = "Form1", .caption = "t", .width = 4500, .height = 3000}, .controls = kControls};

// Text colours left to the platform over back colours given and not given; the form has none.
constexpr Rgb kCyan{128, 255, 255};
// clang-format off
const Control kColourControls[] = {
    {.kind = Kind::Label,         .name = "OnPanel", .caption = "a", .left = 150,  .top = 150,  .width = 600,  .height = 300, .backStyle = 0},
    {.kind = Kind::Label,         .name = "Panel",   .caption = "b", .left = 0,    .top = 0,    .width = 3000, .height = 900, .backColor = kCyan},
    {.kind = Kind::Label,         .name = "Loose",   .caption = "c", .left = 150,  .top = 1200, .width = 600,  .height = 300, .backStyle = 0},
    {.kind = Kind::Label,         .name = "Navy",    .caption = "d", .left = 900,  .top = 1200, .width = 600,  .height = 300, .backColor = Rgb{0, 0, 96}},
    {.kind = Kind::Label,         .name = "Given",   .caption = "e", .left = 1650, .top = 1200, .width = 600,  .height = 300, .foreColor = Rgb{255, 0, 0}, .backColor = kCyan},
    {.kind = Kind::CommandButton, .name = "Pale",    .caption = "f", .left = 150,  .top = 1800, .width = 900,  .height = 375, .backColor = Rgb{255, 255, 192}},
    {.kind = Kind::CommandButton, .name = "Plain",   .caption = "g", .left = 1200, .top = 1800, .width = 900,  .height = 375},
};
// clang-format on
const Layout kColourLayout{.form = {.name = "Form1", .caption = "t", .width = 4500, .height = 3000},
                           .controls = kColourControls};

int g_ticks = 0, g_after = 0, g_clicks = 0;
void countTick() { ++g_ticks; }
void endThenCount() {
    endProgram();
    ++g_after;  // must never run
}
void failCall() { (void)palette(16); }
void countClick() { ++g_clicks; }

// What a timer's handler does to its own timer, and when its ticks came.
Timer* g_timer = nullptr;
int g_interval = 0;
bool g_switchOff = false, g_switchOn = false;
QElapsedTimer g_clock;
std::vector<qint64> g_tickTimes;
void setIntervalAtLoad() { g_timer->setInterval(g_interval); }
void switchOwnTimer() {
    ++g_ticks;
    g_tickTimes.push_back(g_clock.elapsed());
    if (g_switchOff) g_timer->setEnabled(false);
    if (g_switchOn) g_timer->setEnabled(true);
}

// How much ink a line of text lays down: the sum of its pixels' coverage.
double inkOf(const detail::LabelText& line) {
    QImage img(line.advance() + 2 * line.em(), 3 * line.em(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.translate(line.em(), line.em());
        p.setPen(Qt::black);
        line.draw(p, img.rect().translated(-line.em(), -line.em()));
    }
    double sum = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) sum += qAlpha(img.pixel(x, y)) / 255.0;
    return sum;
}

// The face a label sets a character in, opened as the label opens it: unhinted, unmerged.
std::unique_ptr<detail::TextFace> faceFor(const Font& stored, char32_t c) {
    const detail::LabelText line(detail::storedFont(stored));
    QFont font = detail::storedFont(stored);
    font.setFamilies({line.familyFor(c)});
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::NoFontMerging);
    return std::make_unique<detail::TextFace>(font, QRawFont::fromFont(font));
}

// The largest difference of any channel between two pictures of the same size, and how many
// pixels differ at all.
std::pair<int, int> difference(const QImage& a, const QImage& b) {
    int most = 0, pixels = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb u = a.pixel(x, y), v = b.pixel(x, y);
            const int d = std::max({std::abs(qRed(u) - qRed(v)), std::abs(qGreen(u) - qGreen(v)),
                                    std::abs(qBlue(u) - qBlue(v)), std::abs(qAlpha(u) - qAlpha(v))});
            most = std::max(most, d);
            pixels += d > 0;
        }
    }
    return {most, pixels};
}

// Pure red pixels in the form's top-left 300 x 200, as it paints them.
int redPixels(QWidget* w) {
    const QImage shot = w->grab(QRect(0, 0, 300, 200)).toImage();
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) n += shot.pixelColor(x, y) == QColor(255, 0, 0);
    return n;
}

// The space of the face a "family#index" glyph is of, named alike.
QString spaceOf(const QFont& font, const QString& glyph) {
    QFont f(font);
    f.setFamilies({glyph.section('#', 0, 0)});
    f.setStyleStrategy(QFont::NoFontMerging);
    const QList<quint32> space = QRawFont::fromFont(f).glyphIndexesForString(QStringLiteral(" "));
    return space.isEmpty() ? QString() : glyph.section('#', 0, 0) + '#' + QString::number(space[0]);
}

}  // namespace

class RuntimeTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        g_ticks = g_after = g_clicks = 0;
        g_switchOff = g_switchOn = false;
        g_tickTimes.clear();
    }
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

    // Xwayland without the XWAYLAND extension is known by its outputs' names; other X servers'
    // outputs (Xvfb's "screen", a card's connectors) are not taken for it.
    void xwaylandByOutputNames_data() {
        QTest::addColumn<QStringList>("outputs");
        QTest::addColumn<bool>("xwayland");
        // clang-format off
        QTest::newRow("one Xwayland output") << QStringList{"XWAYLAND0"} << true;
        QTest::newRow("two Xwayland outputs") << QStringList{"XWAYLAND3", "XWAYLAND12"} << true;
        QTest::newRow("Xvfb") << QStringList{"screen"} << false;
        QTest::newRow("connectors") << QStringList{"HDMI-1", "DP-2"} << false;
        QTest::newRow("an Xwayland name among others") << QStringList{"eDP-1", "XWAYLAND0"} << false;
        QTest::newRow("no number") << QStringList{"XWAYLAND"} << false;
        QTest::newRow("lower case") << QStringList{"xwayland0"} << false;
        QTest::newRow("no outputs") << QStringList{} << false;
        // clang-format on
    }
    void xwaylandByOutputNames() {
        QFETCH(QStringList, outputs);
        QFETCH(bool, xwayland);
        QCOMPARE(detail::xwaylandOutputNames(outputs), xwayland);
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

    // Under a dark palette, and back under the light one: the platform's light text gives way
    // to dark text only over a back colour the layout gives (a panel's behind a transparent
    // label) and cannot be read on.
    void textColoursFollowTheBackBehindThem_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("dark");
        const QColor platform(240, 240, 240), black(Qt::black);
        QTest::newRow("transparent label over a cyan panel") << "OnPanel" << black;
        QTest::newRow("the cyan panel") << "Panel" << black;
        QTest::newRow("transparent label on the platform's form") << "Loose" << platform;
        QTest::newRow("navy label") << "Navy" << platform;
        QTest::newRow("red given on cyan") << "Given" << QColor(255, 0, 0);
        QTest::newRow("pale button") << "Pale" << black;
        QTest::newRow("button of the platform's colours") << "Plain" << platform;
    }
    void textColoursFollowTheBackBehindThem() {
        QFETCH(QString, name);
        QFETCH(QColor, dark);
        const QPalette light = QApplication::palette();
        QPalette darkPalette = light;
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Base})
            darkPalette.setColor(role, QColor(53, 53, 53));
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            darkPalette.setColor(role, platformText());
        struct Kept {
            QPalette p;
            ~Kept() { QApplication::setPalette(p); }
        } kept{light};
        QApplication::setPalette(darkPalette);
        Harness h(Program{"t", kColourLayout, {}});
        QWidget* w = h.widget(qPrintable(name));
        QVERIFY(w);
        const QPalette::ColorRole role = qobject_cast<QLabel*>(w) ? QPalette::WindowText : QPalette::ButtonText;
        QCOMPARE(w->palette().color(role), dark);
        QApplication::setPalette(light);
        QCoreApplication::processEvents();  // a window takes a new palette from its event queue
        QCOMPARE(w->palette().color(role), name == "Given" ? dark : light.color(role));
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

    // Every stored face of the font table: a line is one em high with the baseline at the em
    // ascent; ASCII is half an em; Han text takes simplified-Chinese faces; bold shows.
    void everyStoredFaceSetsLinesByTheEmRule_data() {
        QTest::addColumn<QString>("face");
        QTest::addColumn<int>("points");  // 72 points are drawn as outlines, smaller sizes from the glyph cache
        for (const char* face : {"宋体", "新宋体", "楷体_GB2312", "楷体", "幼圆", "隶书", "黑体"})
            for (int points : {36, 72}) QTest::addRow("%s %d pt", face, points) << face << points;
    }
    void everyStoredFaceSetsLinesByTheEmRule() {
        QFETCH(QString, face);
        QFETCH(int, points);
        const QByteArray name = face.toUtf8();
        const Font normal{.face = name.constData(), .points = double(points), .bold = false, .charset = kCharsetGb2312};
        Font bold = normal;
        bold.bold = true;
        detail::LabelText plain(detail::storedFont(normal)), heavy(detail::storedFont(bold));
        const int em = points * 4 / 3;
        QCOMPARE(plain.em(), em);
        QVERIFY2(plain.ascent() >= 0.84 * em && plain.ascent() <= 0.9 * em,
                 qPrintable(QString::number(plain.ascent())));
        QCOMPARE(plain.setText("25:09 Label"), 11 * em / 2);
        QCOMPARE(plain.setText("新年快乐：年"), 6 * em);
        const QString han = plain.familyFor(U'新');
        QVERIFY2(han.endsWith(" SC") || han.endsWith(" CN") || han.endsWith(" GB"), qPrintable(han));
        heavy.setText("新年快乐25");
        plain.setText("新年快乐25");
        heavy.place({});
        plain.place({});
        const double ratio = inkOf(heavy) / inkOf(plain);
        QVERIFY2(ratio > 1.15, qPrintable(QString("bold/normal ink %1 in %2").arg(ratio).arg(han)));
    }

    // A character the stored faces lack is drawn from the face Qt's own widgets fall back to for
    // it in the same font: the first that has it of those fontconfig ranks for its script.
    void fallbackFaceIsTheOneQtPicks_data() {
        QTest::addColumn<QString>("face");  // empty: the platform's default font, as the runtime sets it
        QTest::addColumn<double>("points");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QString>("text");
        // Persian and Arabic-Indic digits, an Arabic letter, Bengali, Thai, Myanmar, Devanagari
        // and Tamil digits and letters, Hebrew, Greek, Cyrillic, Hangul, kana; and one of a
        // private plane that no font has.
        const QString text = QStringLiteral("۵٥ص৫বนาฬ๕၅မ५क௫אΩЖ오あア\U0010FFFD");
        QTest::newRow("宋体 10.5 bold") << "宋体" << 10.5 << true << text;
        QTest::newRow("宋体 9") << "宋体" << 9.0 << false << text;
        QTest::newRow("幼圆 15") << "幼圆" << 15.0 << false << text;
        QTest::newRow("隶书 18 bold") << "隶书" << 18.0 << true << text;
        QTest::newRow("default 9") << QString() << 9.0 << false << text;
    }
    void fallbackFaceIsTheOneQtPicks() {
        QFETCH(QString, face);
        QFETCH(double, points);
        QFETCH(bool, bold);
        QFETCH(QString, text);
        detail::installFonts();
        const QByteArray name = face.toUtf8();
        QFont font = QApplication::font();
        if (!face.isEmpty())
            font = detail::storedFont(
                {.face = name.constData(), .points = points, .bold = bold, .charset = kCharsetGb2312});
        const detail::LabelText line(font);
        const QString primary = line.familyFor(U'0');
        int fallen = 0;
        for (char32_t c : text.toUcs4()) {
            QTextLayout layout(QString::fromUcs4(&c, 1), font);
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            const QList<QGlyphRun> runs = layout.glyphRuns();
            QVERIFY(runs.size() == 1);
            // Where no installed font has it, Qt draws its first face's missing glyph; the label
            // then names no face (and draws its box).
            const bool missing = runs[0].glyphIndexes().value(0) == 0;
            const QString qt = missing ? QString() : runs[0].rawFont().familyName();
            const QString ours = line.familyFor(c);
            QVERIFY2(
                ours == qt,
                qPrintable(QStringLiteral("U+%1: %2, Qt's widgets %3").arg(uint(c), 4, 16, QChar('0')).arg(ours, qt)));
            fallen += ours != primary;
        }
        // Most of them are not the stored faces' characters at all.
        QVERIFY2(fallen >= 12, qPrintable(QString::number(fallen)));
    }

    // Words of scripts whose letters join, stack or reorder are shaped as Qt's own widgets shape
    // them, in the same face: the same glyphs in the same order, left to right.
    void fallbackWordsShapedAsQtShapesThem_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ordered");
        QTest::newRow("Arabic, joined") << QStringLiteral("ساعة") << true;
        QTest::newRow("Persian, joined, digits") << QStringLiteral("ساعت ۹:۰۵") << true;
        QTest::newRow("Bengali, a conjunct and a vowel sign") << QStringLiteral("ঘণ্টা ক্ষি") << false;
        QTest::newRow("Thai, marks above and below") << QStringLiteral("นาฬิกา วินาที") << false;
        QTest::newRow("Myanmar, a reordered vowel and medials") << QStringLiteral("နာရီ မြန်မာ") << false;
        QTest::newRow("Devanagari, a reordered vowel") << QStringLiteral("घंटे कि") << false;
    }
    void fallbackWordsShapedAsQtShapesThem() {
        QFETCH(QString, text);
        QFETCH(bool, ordered);
        const QFont font = detail::storedFont({.face = "宋体", .points = 18, .bold = false, .charset = kCharsetGb2312});
        detail::LabelText line(font);
        line.setText(text);
        line.place({});
        QStringList ours;
        for (const auto& g : line.glyphs()) ours << QStringLiteral("%1#%2").arg(g.family).arg(g.index);
        // Qt's glyphs, taken left to right by their positions. Spaces are left out on both sides:
        // the stored face's (half-width here, as ASCII is) or the script's face's.
        QTextLayout layout(text, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        std::vector<std::pair<double, QString>> qt;
        for (const QGlyphRun& run : layout.glyphRuns())
            for (qsizetype i = 0; i < run.glyphIndexes().size(); ++i)
                qt.emplace_back(run.positions()[i].x(),
                                QStringLiteral("%1#%2").arg(run.rawFont().familyName()).arg(run.glyphIndexes()[i]));
        std::stable_sort(qt.begin(), qt.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        QStringList theirs;
        for (const auto& [x, g] : qt) theirs << g;
        const QString spaces = line.familyFor(U' ') + '#';
        const auto drawn = [&](QStringList glyphs) {
            glyphs.removeIf([&](const QString& g) { return g.startsWith(spaces) || g == spaceOf(font, g); });
            return glyphs;
        };
        QVERIFY(drawn(ours).size() >= 3);
        // The same glyphs (joined forms, conjuncts, vowels moved and marks chosen as HarfBuzz
        // shapes them); in the same order where marks do not overlap their bases.
        QStringList a = drawn(ours), b = drawn(theirs);
        if (ordered) QCOMPARE(a, b);
        a.sort();
        b.sort();
        QCOMPARE(a, b);
    }

    // A line's size, the same whatever face stands in: bold widens each character by em/48
    // rounded up, and the cell is a pixel taller than the em where the parts above and below the
    // baseline (220 and 36 of 256) both fall on a half pixel.
    void storedLineSizes_data() {
        QTest::addColumn<QString>("face");
        QTest::addColumn<double>("points");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QSize>("size");
        // clang-format off
        QTest::newRow("72 pt bold Han, kai")     << "楷体_GB2312" << 72.0 << true  << "新"     << QSize(98, 97);
        QTest::newRow("72 pt bold Han, round")   << "幼圆"        << 72.0 << true  << "乐"     << QSize(98, 97);
        QTest::newRow("72 pt Han")               << "宋体"        << 72.0 << false << "新"     << QSize(96, 97);
        QTest::newRow("48 pt bold Han")          << "新宋体"      << 48.0 << true  << "快"     << QSize(66, 64);
        QTest::newRow("36 pt bold, 48 px em")    << "宋体"        << 36.0 << true  << "新25"   << QSize(49 + 2 * 25, 48);
        QTest::newRow("24 pt bold, 32 px em")    << "宋体"        << 24.0 << true  << "12"     << QSize(2 * 17, 33);
        QTest::newRow("10.5 pt bold ASCII")      << "宋体"        << 10.5 << true  << "Label1" << QSize(48, 14);
        QTest::newRow("10.5 pt ASCII")           << "宋体"        << 10.5 << false << "Label1" << QSize(42, 14);
        QTest::newRow("15 pt bold, li")          << "隶书"        << 15.0 << true  << "年8"    << QSize(21 + 11, 20);
        // clang-format on
    }
    void storedLineSizes() {
        QFETCH(QString, face);
        QFETCH(double, points);
        QFETCH(bool, bold);
        QFETCH(QString, text);
        QFETCH(QSize, size);
        const QByteArray name = face.toUtf8();
        detail::LabelText line(detail::storedFont({.face = name.constData(), .points = points, .bold = bold}));
        QCOMPARE(QSize(line.setText(text), line.cellHeight()), size);
    }

    // A large glyph drawn from its picture lays down exactly what its outline drawn at the same
    // place does: where it is filled and stroked, the stroke covers the fill's antialiased edge,
    // so each pixel is blended once either way. Under a scale there is no picture: the outline.
    void largeGlyphPicturesMatchTheirOutlines_data() {
        QTest::addColumn<QString>("face");
        QTest::addColumn<double>("points");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("fore");
        QTest::addColumn<QColor>("back");
        QTest::addColumn<double>("scale");
        const QColor none = Qt::transparent;
        // clang-format off
        QTest::newRow("96 px kai, emboldened")      << "楷体_GB2312" << 72.0 << true  << "新" << QColor(255, 255, 0)   << QColor(255, 128, 128) << 1.0;
        QTest::newRow("96 px kai, on nothing")      << "楷体_GB2312" << 72.0 << true  << "年" << QColor(0, 0, 255)     << none                  << 1.0;
        QTest::newRow("64 px kai, emboldened")      << "楷体"        << 48.0 << true  << "快" << QColor(0, 128, 0)     << QColor(255, 255, 192) << 1.0;
        QTest::newRow("96 px round, its own bold")  << "幼圆"        << 72.0 << true  << "乐" << QColor(255, 0, 255)   << QColor(0, 255, 0)     << 1.0;
        QTest::newRow("96 px song, on nothing")     << "宋体"        << 72.0 << true  << "8"  << QColor(0, 0, 255)     << none                  << 1.0;
        QTest::newRow("96 px song")                 << "宋体"        << 72.0 << false << "新" << QColor(0, 0, 0)       << QColor(212, 208, 200) << 1.0;
        QTest::newRow("96 px kai, scaled by 2")     << "楷体_GB2312" << 72.0 << true  << "新" << QColor(255, 255, 0)   << QColor(255, 128, 128) << 2.0;
        QTest::newRow("96 px round, scaled by 1.5") << "幼圆"        << 72.0 << true  << "乐" << QColor(255, 0, 255)   << QColor(0, 255, 0)     << 1.5;
        // clang-format on
    }
    void largeGlyphPicturesMatchTheirOutlines() {
        QFETCH(QString, face);
        QFETCH(double, points);
        QFETCH(bool, bold);
        QFETCH(QString, text);
        QFETCH(QColor, fore);
        QFETCH(QColor, back);
        QFETCH(double, scale);
        const QByteArray name = face.toUtf8();
        const char32_t c = text.toUcs4().front();
        const auto textFace =
            faceFor({.face = name.constData(), .points = points, .bold = bold, .charset = kCharsetGb2312}, c);
        const QList<quint32> indexes = textFace->raw().glyphIndexesForString(text);
        const int em = int(points * 4 / 3);
        const QList<QPointF> pens{QPointF(em / 2, em * 3 / 2)};
        // Both drawn through a translation, the picture's way at whole pixels.
        const auto drawn = [&](bool outline) {
            QImage img(QSize(2 * em, 2 * em) * scale, QImage::Format_ARGB32_Premultiplied);
            img.fill(back);
            QPainter p(&img);
            p.scale(scale, scale);
            p.translate(7, -5);
            p.setPen(fore);
            if (outline)
                textFace->drawOutlines(p, indexes, pens);
            else
                textFace->draw(p, indexes, pens);
            return img;
        };
        // The first drawing is the outline's; the picture is made at the second.
        const QImage first = drawn(false);
        const std::size_t before = detail::TextFace::pictureBytes();
        const QImage picture = drawn(false);
        const bool kept = detail::TextFace::pictureBytes() > before + 1024;
        QCOMPARE(kept, scale == 1.0);
        const QImage outline = drawn(true);
        QCOMPARE(first, outline);
        const auto [largest, pixels] = difference(picture, outline);
        qInfo("largest difference %d, in %d pixels", largest, pixels);
        QVERIFY2(largest == 0, qPrintable(QString("largest difference %1, in %2 pixels").arg(largest).arg(pixels)));
        // The glyph is there, and a second drawing from the kept picture is the same.
        QImage empty(picture.size(), picture.format());
        empty.fill(back);
        QVERIFY(difference(picture, empty).second > em * em / 8);
        QCOMPARE(drawn(false), picture);
    }

    // Pictures of every face stop at their budget; past it a glyph is still drawn the same, from
    // its outline.
    void largeGlyphPicturesStayWithinTheirBudget() {
        auto textFace = faceFor({.face = "楷体_GB2312", .points = 72, .bold = true, .charset = kCharsetGb2312}, U'新');
        const QList<quint32> indexes = textFace->raw().glyphIndexesForString("新");
        const QList<QPointF> pens{QPointF(48, 144)};
        const auto drawn = [&](const QColor& colour, bool outline) {
            QImage img(192, 192, QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::black);
            QPainter p(&img);
            p.setPen(colour);
            if (outline)
                textFace->drawOutlines(p, indexes, pens);
            else
                textFace->draw(p, indexes, pens);
            return img;
        };
        const std::size_t before = detail::TextFace::pictureBytes();
        int colours = 0;
        for (; colours < 200 && detail::TextFace::pictureBytes() + 65536 <= detail::TextFace::kPictureBudget; ++colours)
            for (int twice = 0; twice < 2; ++twice) drawn(QColor(255, colours, 0), false);
        QVERIFY(detail::TextFace::pictureBytes() > before);
        QVERIFY(colours < 200);
        for (int i = 0; i < 40; ++i)
            for (int twice = 0; twice < 2; ++twice) drawn(QColor(0, i, 255), false);
        QVERIFY(detail::TextFace::pictureBytes() <= detail::TextFace::kPictureBudget);
        const QColor past(10, 20, 30);
        const QImage made = drawn(past, false);
        QCOMPARE(drawn(past, false), made);
        QCOMPARE(drawn(past, true), made);
        QVERIFY(detail::TextFace::pictureBytes() <= detail::TextFace::kPictureBudget);
        // A face's pictures go with it.
        textFace.reset();
        QCOMPARE(detail::TextFace::pictureBytes(), before);
    }

    void bindingFaultsFailAtStartUp() {
        const Binding unknown[] = {{"Timer9", Event::Timer, countTick}};
        QVERIFY_THROWS_EXCEPTION(detail::RuntimeError, Harness(Program{"t", kLayout, unknown}));
        const Binding wrongEvent[] = {{"Label1", Event::Timer, countTick}};
        QVERIFY_THROWS_EXCEPTION(detail::RuntimeError, Harness(Program{"t", kLayout, wrongEvent}));
        Label stray{"Label7"};
        QVERIFY_THROWS_EXCEPTION(detail::RuntimeError, Harness(Program{"t", kLayout, {}}));
    }

    void handleOfWrongKindFails() {
        Timer wrong{"Label1"};
        QVERIFY_THROWS_EXCEPTION(detail::RuntimeError, Harness(Program{"t", kLayout, {}}));
    }

    void endStopsEverything() {
        const Binding b[] = {{"Timer1", Event::Timer, endThenCount}, {"Label1", Event::Click, countClick}};
        Harness h(Program{"t", kLayout, b});
        h.tick("Timer1");
        QVERIFY(h.ended());
        QCOMPARE(h.exitCode(), 0);
        QCOMPARE(g_after, 0);
        h.click("Label1");
        QCOMPARE(g_clicks, 0);  // nothing is delivered after the end
        QVERIFY(!h.window()->isVisible());
    }

    void errorInHandlerEndsWithStatus() {
        const Binding b[] = {{"Timer1", Event::Timer, failCall}};
        Harness h(Program{"t", kLayout, b});
        h.tick("Timer1");
        QVERIFY(h.ended());
        QCOMPARE(h.exitCode(), 1);
        QVERIFY(QString::fromStdString(h.error()).contains("palette"));
    }

    void clicksGoToFrontLabelAndNeverFallThrough() {
        static Label* front;
        Label label1{"Label1"};
        front = &label1;
        const Binding b[] = {{"Form1", Event::Click, endThenCount},
                             {"Label2", Event::Click, [] { front->setCaption("clicked behind"); }}};
        Harness h(Program{"t", kLayout, b});
        h.clickAt({40, 15});  // overlap of both labels: the first listed is in front
        QVERIFY(!h.ended());
        QCOMPARE(label1.caption(), std::string("front"));
        h.clickAt({140, 35});  // only Label2
        QCOMPARE(label1.caption(), std::string("clicked behind"));
        QVERIFY(!h.ended());
        h.clickAt({280, 180});  // bare form
        QVERIFY(h.ended());
    }

    void focusFollowsTabIndex() {
        Harness h(Program{"t", kLayout, {}});
        QTRY_COMPARE(QApplication::focusWidget(), h.widget("Text1"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), h.widget("Command1"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), h.widget("Text1"));
    }

    // A form that goes away while its caret rests, ended or not, leaves carets blinking at the
    // platform's pace for whatever comes next.
    void caretBlinksAfterARestingFormGoes_data() {
        QTest::addColumn<bool>("ended");
        QTest::newRow("ended") << true;
        QTest::newRow("closed by its owner") << false;
    }
    void caretBlinksAfterARestingFormGoes() {
        QFETCH(bool, ended);
        const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
        QVERIFY(flashTime > 0);
        detail::TextBoxWidget::setBlinkTimeout(std::chrono::milliseconds(100));
        {
            const Binding b[] = {{"Timer1", Event::Timer, endThenCount}};
            Harness h(Program{"t", kLayout, b});
            QTRY_COMPARE(QApplication::focusWidget(), h.widget("Text1"));
            QTRY_COMPARE(QGuiApplication::styleHints()->cursorFlashTime(), 0);  // at rest
            if (ended) h.tick("Timer1");
            QCOMPARE(h.ended(), ended);
        }
        detail::TextBoxWidget::setBlinkTimeout(std::chrono::seconds(10));
        QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), flashTime);
    }

    void captionsAreNeverMarkup() {
        Label l{"Label1"};
        Harness h(Program{"t", kLayout, {}});
        l.setCaption("<b>x</b>");
        QCOMPARE(h.as<QLabel>("Label1")->textFormat(), Qt::PlainText);
        QCOMPARE(l.caption(), std::string("<b>x</b>"));
    }

    void timerDisabledAtLoadDoesNotTick() {
        static Timer* t;
        Timer timer1{"Timer1"};
        t = &timer1;
        const Binding b[] = {{"Form1", Event::Load, [] { t->setEnabled(false); }}, {"Timer1", Event::Timer, countTick}};
        Harness h(Program{"t", kLayout, b});
        h.tick("Timer1");
        QCOMPARE(g_ticks, 0);
        timer1.setEnabled(true);
        h.tick("Timer1");
        QCOMPARE(g_ticks, 1);
    }

    // A window made larger than the screen keeps a drawing layer no larger than the screen. Where
    // even that cannot be had (the run with a huge offscreen screen), one warning, the marks are
    // skipped and the form goes on; at a size that fits, drawing comes back.
    void marksLayerUpToTheScreen() {
        QTest::failOnWarning(QRegularExpression(".*"));  // the one expected warning is ignored below
        static Form* f;
        Form form1{"Form1"};
        f = &form1;
        const Binding b[] = {{"Timer1", Event::Timer, [] {
                                  f->pSet(3750, 2250, Rgb{255, 0, 0});
                                  ++g_ticks;
                              }}};
        Harness h(Program{"t", kLayout, b});
        QWidget* w = h.window();
        w->hide();  // so that Qt keeps no backing store of the window's own size
        w->resize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        w->grab(QRect(0, 0, 1, 1));  // delivers the resize event Qt holds back for a hidden window
        QCOMPARE(w->size(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        const QSize screen = w->screen()->size();
        const bool fits = qint64(screen.width()) * screen.height() < (qint64(1) << 36);
        if (!fits)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("no memory for a drawing layer of .*; drawing is skipped"));
        for (int i = 0; i < 3; ++i) h.tick("Timer1");
        QCOMPARE(g_ticks, 3);
        QVERIFY(!h.ended());
        QCOMPARE(redPixels(w), fits ? 1 : 0);
        w->resize(300, 200);
        w->grab(QRect(0, 0, 1, 1));
        h.tick("Timer1");
        QCOMPARE(redPixels(w), 1);
        // A mark at twip x lies in pixel floor(x / 15): (3750, 2250) is pixel (250, 150).
        QCOMPARE(w->grab(QRect(250, 150, 1, 1)).toImage().pixelColor(0, 0), QColor(255, 0, 0));
    }

    // The form fills its back colour itself where it is solid and opaque, as Qt fills it: the
    // same pixels, in the region of the repaint less the opaque labels and nowhere else, in any
    // picture it is painted into, at any offset and whole-number scale; Qt fills any other brush.
    // Each picture is painted twice, by the form and by Qt (the form's own fill switched off), over
    // a colour neither uses.
    void formFillsItsBackAsQtWould_data() {
        QTest::addColumn<QBrush>("back");
        QTest::addColumn<int>("format");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<QRegion>("region");  // of the form; empty: the whole
        QTest::addColumn<bool>("own");        // the form fills it
        QTest::addColumn<int>("through");     // 0: the picture itself; a painter that 1: clips, 2: blends
        const QBrush black(Qt::black), odd(QColor(12, 200, 77)), fine(QColor::fromRgbF(0.3f, 0.55f, 0.7f));
        const QRegion whole, part = QRegion(20, 8, 150, 40) + QRegion(200, 100, 80, 80);
        const int rgb32 = QImage::Format_RGB32, argb32 = QImage::Format_ARGB32;
        const int premultiplied = QImage::Format_ARGB32_Premultiplied;
        QTest::newRow("black, whole, RGB32") << black << rgb32 << 1.0 << QPoint() << whole << true << 0;
        QTest::newRow("black, part, RGB32") << black << rgb32 << 1.0 << QPoint() << part << true << 0;
        QTest::newRow("black, part, ARGB32 at (7, 3)") << black << argb32 << 1.0 << QPoint(7, 3) << part << true << 0;
        QTest::newRow("colour, whole, premultiplied at (-5, -4)")
            << odd << premultiplied << 1.0 << QPoint(-5, -4) << whole << true << 0;
        QTest::newRow("colour, part reaching out of the form")
            << odd << rgb32 << 1.0 << QPoint(3, 0) << QRegion(250, 150, 100, 100) << true << 0;
        QTest::newRow("colour of 16-bit channels, whole") << fine << rgb32 << 1.0 << QPoint() << whole << true << 0;
        QTest::newRow("colour, part, scale 2") << odd << rgb32 << 2.0 << QPoint(5, 2) << part << true << 0;
        QTest::newRow("colour, whole, scale 3") << odd << premultiplied << 3.0 << QPoint() << whole << true << 0;
        QTest::newRow("colour, part, scale 1.5") << odd << rgb32 << 1.5 << QPoint(1, 1) << part << true << 0;
        QTest::newRow("colour, part, RGB16")
            << odd << int(QImage::Format_RGB16) << 1.0 << QPoint() << part << true << 0;
        QTest::newRow("colour, part, RGB888")
            << odd << int(QImage::Format_RGB888) << 1.0 << QPoint() << part << true << 0;
        QTest::newRow("translucent: Qt's")
            << QBrush(QColor(12, 200, 77, 128)) << premultiplied << 1.0 << QPoint() << part << false << 0;
        QTest::newRow("colour, part, through a painter that clips")
            << odd << rgb32 << 1.0 << QPoint(2, 2) << part << true << 1;
        QTest::newRow("colour, whole, through a painter that blends")
            << odd << rgb32 << 1.0 << QPoint(2, 2) << whole << true << 2;
        QImage tile(8, 8, QImage::Format_RGB32);
        tile.fill(QColor(200, 40, 40));
        for (int i = 0; i < 8; ++i) tile.setPixelColor(i, i, Qt::white);
        QTest::newRow("texture: Qt's") << QBrush(tile) << rgb32 << 1.0 << QPoint() << whole << false << 0;
        QTest::newRow("pattern: Qt's") << QBrush(QColor(12, 200, 77), Qt::Dense4Pattern) << rgb32 << 1.0 << QPoint()
                                       << part << false << 0;
    }
    void formFillsItsBackAsQtWould() {
        QFETCH(QBrush, back);
        QFETCH(int, format);
        QFETCH(qreal, ratio);
        QFETCH(QPoint, offset);
        QFETCH(QRegion, region);
        QFETCH(bool, own);
        QFETCH(int, through);
        Harness h(Program{"t", kLayout, {}});
        QWidget* w = h.window();
        QPalette pal = w->palette();
        pal.setBrush(QPalette::Window, back);
        w->setPalette(pal);
        QCOMPARE(w->testAttribute(Qt::WA_OpaquePaintEvent), own);
        auto painted = [&] {
            QImage img((w->size() + QSize(20, 20)) * ratio, QImage::Format(format));
            img.setDevicePixelRatio(ratio);
            img.fill(QColor(255, 0, 255));
            const QWidget::RenderFlags flags = QWidget::DrawWindowBackground | QWidget::DrawChildren;
            if (!through) {
                w->render(&img, offset, region, flags);
                return img;
            }
            QPainter p(&img);
            if (through == 1) p.setClipRect(QRect(0, 0, 180, 120));
            if (through == 2) p.setCompositionMode(QPainter::CompositionMode_Multiply);
            w->render(&p, offset, region, flags);
            return img;
        };
        // The window's own picture after a repaint of the region, kept by the window system.
        auto shown = [&] {
            w->repaint(region.isEmpty() ? QRegion(w->rect()) : region);
            return w->screen()->grabWindow(w->winId()).toImage();
        };
        const QImage formsPicture = painted(), formsWindow = shown();
        w->setAttribute(Qt::WA_OpaquePaintEvent, false);
        const QImage qtsPicture = painted(), qtsWindow = shown();
        QCOMPARE(formsPicture, qtsPicture);
        QCOMPARE(formsWindow, qtsWindow);
        // Painted where asked, left alone elsewhere: a point of the bare form in every region,
        // and one outside the parts. The region's top-left corner is put at the offset.
        const QRegion asked = region.isEmpty() ? QRegion(w->rect()) : region;
        auto place = [&](QPoint p) { return (p - asked.boundingRect().topLeft() + offset) * ratio; };
        QVERIFY(asked.contains(QPoint(255, 160)));
        if (format == QImage::Format_RGB32 && back.style() == Qt::SolidPattern && !through)
            QCOMPARE(formsPicture.pixelColor(place({255, 160})).rgb(), back.color().rgb());
        if (formsPicture.rect().contains(place({250, 60})))
            QCOMPARE(formsPicture.pixelColor(place({250, 60})).rgb() == qRgb(255, 0, 255),
                     !asked.contains(QPoint(250, 60)));
    }

    // An interval outside 0 to 65535 ms is a runtime error: the form ends with status 1.
    void timerIntervalBounds_data() {
        QTest::addColumn<int>("interval");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("0, which stops it") << 0 << true;
        QTest::newRow("65535, the longest") << 65535 << true;
        QTest::newRow("-1") << -1 << false;
        QTest::newRow("65536") << 65536 << false;
    }
    void timerIntervalBounds() {
        QFETCH(int, interval);
        QFETCH(bool, accepted);
        Timer timer1{"Timer1"};
        g_timer = &timer1;
        g_interval = interval;
        const Binding b[] = {{"Form1", Event::Load, setIntervalAtLoad}};
        Harness h(Program{"t", kLayout, b});
        QCOMPARE(h.ended(), !accepted);
        if (accepted) {
            QCOMPARE(timer1.interval(), interval);
        } else {
            QCOMPARE(h.exitCode(), 1);
            QCOMPARE(QString::fromStdString(h.error()), QString("a timer interval must be 0 to 65535 milliseconds"));
        }
    }

    // A handler that switches its own timer off has no more ticks; off and on again, it goes on.
    void handlerSwitchesItsOwnTimer_data() {
        QTest::addColumn<bool>("off");
        QTest::addColumn<bool>("on");
        QTest::addColumn<int>("ticks");  // after three ticks fall due
        QTest::newRow("left alone") << false << false << 3;
        QTest::newRow("off") << true << false << 1;
        QTest::newRow("off and on again") << true << true << 3;
        QTest::newRow("on while on") << false << true << 3;
    }
    void handlerSwitchesItsOwnTimer() {
        QFETCH(bool, off);
        QFETCH(bool, on);
        QFETCH(int, ticks);
        Timer timer1{"Timer1"};
        g_timer = &timer1;
        g_switchOff = off, g_switchOn = on;
        const Binding b[] = {{"Timer1", Event::Timer, switchOwnTimer}};
        Harness h(Program{"t", kLayout, b});
        for (int i = 0; i < 3; ++i) h.tick("Timer1");
        QCOMPARE(g_ticks, ticks);
        QCOMPARE(timer1.enabled(), !off || on);
        QVERIFY(!h.ended());
    }

    // Switched off and on again inside its own tick, a running timer starts a fresh cadence from
    // there: it goes on ticking, a whole interval apart, never in a burst.
    void timerSwitchedInItsOwnTickGoesOn() {
        Timer timer1{"Timer1"};
        g_timer = &timer1;
        g_interval = 60;
        g_switchOff = g_switchOn = true;
        const Binding b[] = {{"Form1", Event::Load, setIntervalAtLoad}, {"Timer1", Event::Timer, switchOwnTimer}};
        g_clock.start();
        Harness h(Program{"t", kLayout, b}, {}, 1, true, true);
        QTRY_VERIFY_WITH_TIMEOUT(g_ticks >= 4, 10000);
        for (std::size_t i = 1; i < g_tickTimes.size(); ++i)
            QVERIFY2(g_tickTimes[i] - g_tickTimes[i - 1] >= g_interval - 2,
                     qPrintable(QString("ticks %1 ms apart").arg(g_tickTimes[i] - g_tickTimes[i - 1])));
    }

    // Enabling a timer starts its cadence afresh: the first tick comes a whole interval after,
    // not at the next slot of the cadence it had before it was switched off.
    void enablingRestartsTheCadence() {
        Timer timer1{"Timer1"};
        g_timer = &timer1;
        g_interval = 300;
        const Binding b[] = {{"Form1", Event::Load, setIntervalAtLoad}, {"Timer1", Event::Timer, switchOwnTimer}};
        QElapsedTimer sinceArmed;
        sinceArmed.start();
        Harness h(Program{"t", kLayout, b}, {}, 1, true, true);
        timer1.setEnabled(false);
        // Two thirds into the old cadence's first interval: its next slot is a third away.
        QTRY_VERIFY_WITH_TIMEOUT(sinceArmed.elapsed() >= 200, 5000);
        g_clock.start();
        timer1.setEnabled(true);
        QTRY_VERIFY_WITH_TIMEOUT(g_ticks >= 1, 5000);
        QVERIFY2(g_tickTimes.front() >= g_interval - 2,
                 qPrintable(QString("first tick after %1 ms").arg(g_tickTimes.front())));
    }

    void realTimerTicksOnItsOwn() {
        static Timer* t;
        Timer timer1{"Timer1"};
        t = &timer1;
        const Binding b[] = {{"Form1", Event::Load, [] { t->setInterval(20); }}, {"Timer1", Event::Timer, countTick}};
        Harness h(Program{"t", kLayout, b}, {}, 1, true, true);
        QTRY_VERIFY_WITH_TIMEOUT(g_ticks >= 3, 5000);
    }

    // Under a limit of address space a start goes on only with the room a first frame takes
    // (the heaviest program's measured 141 MB and a margin); otherwise one line says why.
    void roomToStart_data() {
        QTest::addColumn<long>("roomMb");  // over what is mapped now; negative: no limit
        QTest::addColumn<bool>("starts");
        QTest::addColumn<QString>("line");
        QTest::newRow("no limit") << -1L << true << "";
        QTest::newRow("400 MB to spare") << 400L << true << "";
        QTest::newRow("100 MB to spare") << 100L << false << "p: cannot start: out of memory (ulimit -v)\n";
    }
    void roomToStart() {
        QFETCH(long, roomMb);
        QFETCH(bool, starts);
        QFETCH(QString, line);
        int err[2];
        QVERIFY(::pipe(err) == 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {  // the limit is for this process alone
            ::dup2(err[1], 2);
            long pages = 0;
            FILE* statm = std::fopen("/proc/self/statm", "r");
            if (!statm || std::fscanf(statm, "%ld", &pages) != 1) ::_exit(3);
            std::fclose(statm);
            if (roomMb >= 0) {
                const rlim_t bytes = rlim_t(pages) * ::sysconf(_SC_PAGESIZE) + (rlim_t(roomMb) << 20);
                const rlimit limit{bytes, bytes};
                if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(4);
            }
            ::_exit(detail::roomToStart("p") ? 0 : 1);
        }
        ::close(err[1]);
        QByteArray said;
        char buf[256];
        for (ssize_t n; (n = ::read(err[0], buf, sizeof buf)) > 0;) said.append(buf, n);
        ::close(err[0]);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), starts ? 0 : 1);
        QCOMPARE(QString::fromUtf8(said), line);
    }
};

QTEST_MAIN(RuntimeTest)
#include "tst_runtime.moc"
