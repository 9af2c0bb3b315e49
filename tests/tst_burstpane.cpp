// burstpane's real form under the offscreen platform: the card, the button, and bursts drawn
// from scripted random values and from the seeded generator.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <set>

#include "runtime/src/platform/display.h"
#include "harness.h"
#include "label_checks.h"
#include "program.h"

using forms::Rgb;
using forms::testing::DrawCall;
using forms::testing::Harness;

namespace {

constexpr float kTop = 1.0f - 1.0f / 16777216.0f;  // the largest value rnd() gives

// k × 2^-24: exactly one of the values the generator can give.
float r24(int k) { return float(k) / 16777216.0f; }

// A value that puts a floor of v × size + 1 on the whole number target.
float toward(int target, double size) { return float((target - 0.5) / size); }

Rgb rgbOf(const QColor& c) { return {std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue())}; }

// Feeds rnd() a scripted sequence for as long as it lives; counts every value taken, also past the end.
class ScriptedRandom {
public:
    explicit ScriptedRandom(QList<float> values) : values_(std::move(values)) {
        forms::detail::services().rndSource = [this] {
            const float v = taken_ < values_.size() ? values_[taken_] : 0.0f;
            ++taken_;
            return v;
        };
    }
    ~ScriptedRandom() { forms::detail::services().rndSource = nullptr; }
    ScriptedRandom(const ScriptedRandom&) = delete;
    ScriptedRandom& operator=(const ScriptedRandom&) = delete;
    qsizetype taken() const { return taken_; }

private:
    QList<float> values_;
    qsizetype taken_ = 0;
};

// One burst's values: x, y, palette colour, N, then three values per circle.
QList<float> burst(float x, float y, float colour, float n, const QList<std::array<float, 3>>& circles) {
    QList<float> v{x, y, colour, n};
    for (const auto& c : circles) v << c[0] << c[1] << c[2];
    return v;
}

// Circle i of the largest burst: j/256 × 255 = j − j/256, so red i, green 254 − i, blue 128.
QList<std::array<float, 3>> largestCircles() {
    QList<std::array<float, 3>> c;
    for (int i = 0; i < 60; ++i) c.push_back({float(i) / 256, float(255 - i) / 256, 0.5f});
    return c;
}
QList<QColor> largestColours() {
    QList<QColor> c;
    for (int i = 0; i < 60; ++i) c << QColor(i, 254 - i, 128);
    return c;
}

QString caption(const Harness& h) { return h.as<QPushButton>("Command1")->text(); }
forms::Timer Timer1{"Timer1"};  // bound to each running form, as the program's own handle is

void resizeClient(Harness& h, QSize size) {
    h.window()->resize(size);
    QCoreApplication::processEvents();
}

// Pixels of a square around a point that are not black.
QList<QColor> marksAround(const QImage& img, QPoint c, int reach) {
    QList<QColor> found;
    for (int x = c.x() - reach; x <= c.x() + reach; ++x)
        for (int y = c.y() - reach; y <= c.y() + reach; ++y)
            if (img.pixelColor(x, y) != QColor(Qt::black)) found << img.pixelColor(x, y);
    return found;
}

}  // namespace

class BurstpaneTest : public QObject {
    Q_OBJECT
private slots:
    // The four fixed characters, each whole inside its box.
    void everyCaptionInkInsideItsLabel() {
        Harness h(burstpane::program);
        label_checks::verifyInkInside(h);
    }

    // The stored size of an AutoSize label is the size of its caption in the layout's face.
    void autoSizeLabelsTakeTheirStoredSizeAtLoad_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("stored");
        QTest::newRow("Label1 新") << "Label1" << QSize(98, 97);
        QTest::newRow("Label3 快") << "Label3" << QSize(66, 64);
        QTest::newRow("Label4 乐") << "Label4" << QSize(98, 97);
    }
    void autoSizeLabelsTakeTheirStoredSizeAtLoad() {
        QFETCH(QString, name);
        QFETCH(QSize, stored);
        Harness h(burstpane::program, {{2029, 8, 5}, {9, 0, 0}}, 1, false);
        label_checks::verifyStoredSize(h.widget(qPrintable(name)), stored);
    }

    void cleanup() { forms::detail::services().rndSource = nullptr; }

    void cardAndButtonAtLoad() {
        Harness h(burstpane::program);
        QWidget* w = h.window();
        QCOMPARE(w->windowTitle(), QString("Form1"));
        QVERIFY(!(w->windowFlags() & Qt::FramelessWindowHint));
        QVERIFY(w->minimumSize() != w->maximumSize());  // sizable
        QCOMPARE(w->size(), QSize(518, 406));
        QCOMPARE(h.widget("Command1")->geometry(), QRect(8, 8, 73, 25));
        QCOMPARE(caption(h), QString("开始"));
        QCOMPARE(QApplication::focusWidget(), h.widget("Command1"));
        QVERIFY(!Timer1.enabled());
        QCOMPARE(Timer1.interval(), 500);
        // Label1 and Label2 in view; Label3 right of the client area, Label4 also below it.
        for (const char* name : {"Label1", "Label2"}) QVERIFY2(w->rect().contains(h.widget(name)->geometry()), name);
        QVERIFY(h.widget("Label3")->x() >= w->width());
        QVERIFY(h.widget("Label4")->x() >= w->width() &&
                h.widget("Label4")->y() + h.widget("Label4")->height() > w->height());
        const QImage img = w->grab().toImage();
        for (QPoint p : {QPoint(300, 50), QPoint(100, 350), QPoint(517, 405), QPoint(480, 200)})
            QCOMPARE(img.pixelColor(p), QColor(Qt::black));
        h.tick("Timer1");
        QVERIFY(h.draws.empty());  // no burst before the press
    }

    void labels_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QSize>("fixedSize");  // invalid for AutoSize labels
        QTest::addColumn<QColor>("back");
        QTest::addColumn<QColor>("fore");
        QTest::addColumn<QString>("face");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<int>("pixels");
        // clang-format off
        QTest::newRow("Label1 新") << "Label1" << QPoint(160, 152) << QSize() << QColor(255, 128, 128) << QColor(255, 255, 0) << "楷体_GB2312" << true << 96;
        QTest::newRow("Label2 年") << "Label2" << QPoint(384, 336) << QSize(65, 65) << QColor(192, 255, 255) << QColor(128, 128, 255) << "隶书" << false << 64;
        QTest::newRow("Label3 快") << "Label3" << QPoint(568, 104) << QSize() << QColor(255, 255, 192) << QColor(0, 255, 0) << "新宋体" << true << 64;
        QTest::newRow("Label4 乐") << "Label4" << QPoint(688, 352) << QSize() << QColor(0, 255, 0) << QColor(255, 0, 255) << "幼圆" << true << 96;
        // clang-format on
    }
    void labels() {
        QFETCH(QString, name);
        QFETCH(QPoint, at);
        QFETCH(QSize, fixedSize);
        QFETCH(QColor, back);
        QFETCH(QColor, fore);
        QFETCH(QString, face);
        QFETCH(bool, bold);
        QFETCH(int, pixels);
        Harness h(burstpane::program);
        resizeClient(h, {820, 520});  // enlarged: all four in view
        QLabel* label = h.as<QLabel>(name.toUtf8().constData());
        QVERIFY(label);
        QCOMPARE(label->pos(), at);
        if (fixedSize.isValid()) QCOMPARE(label->size(), fixedSize);
        QCOMPARE(label->font().family(), face);
        QCOMPARE(label->font().bold(), bold);
        QCOMPARE(label->font().pixelSize(), pixels);
        const QImage img = h.window()->grab().toImage();
        const QRect r = label->geometry();
        QCOMPARE(img.pixelColor(r.topLeft() + QPoint(1, 1)), back);
        QCOMPARE(img.pixelColor(r.bottomRight() - QPoint(1, 1)), back);
        int foreground = 0;
        for (int x = r.left(); x <= r.right(); ++x)
            for (int y = r.top(); y <= r.bottom(); ++y) foreground += img.pixelColor(x, y) == fore;
        QVERIFY2(foreground > 100, "the character is drawn in its fore colour");
    }

    void pressStartsThenEnds_data() {
        QTest::addColumn<bool>("keyboard");
        // clang-format off
        QTest::newRow("mouse") << false;
        QTest::newRow("Space on the focused button") << true;
        // clang-format on
    }
    void pressStartsThenEnds() {
        QFETCH(bool, keyboard);
        Harness h(burstpane::program);
        const auto press = [&] {
            if (keyboard)
                QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Space);  // to the focus widget
            else
                h.click("Command1");
        };
        press();
        QVERIFY(Timer1.enabled());
        QCOMPARE(caption(h), QString("结束"));
        QVERIFY(h.draws.empty());  // the first burst waits for the first tick
        h.tick("Timer1");
        QVERIFY(!h.draws.empty());
        QCOMPARE(h.draws.front().shape, DrawCall::Point);
        h.tick("Timer1");
        QVERIFY(!h.ended());
        const auto drawn = h.draws.size();
        press();
        QVERIFY(h.ended());
        QCOMPARE(h.exitCode(), 0);
        QCOMPARE(caption(h), QString("结束"));  // never back to 开始
        h.tick("Timer1");
        QCOMPARE(h.draws.size(), drawn);  // no burst after the end
    }

    void burstFromScriptedValues_data() {
        QTest::addColumn<QList<float>>("values");
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("y");
        QTest::addColumn<int>("colour");             // palette index
        QTest::addColumn<QList<QColor>>("circles");  // circle i has radius i
        // The offscreen form's outer size: 522 × 410 pixels, so W = 7830 and H = 6150 twips.
        QTest::newRow("smallest values: N = 0, one circle of radius 0")
            << burst(0, 0, 0, 0, {{0, 0, 0}}) << 1.0f << 1.0f << 0 << QList<QColor>{QColor(0, 0, 0)};
        QTest::newRow("largest values: x = W, y = H, colour 14, radii 0 to 59")
            << burst(kTop, kTop, kTop, kTop, largestCircles()) << 7830.0f << 6150.0f << 14 << largestColours();
        // 0.5 × 255 = 127.5 exactly, to the even 128; r24(5033165) × 255 = 76.500004 in double,
        // which a single-precision product would round to 76.5 and then to 76.
        QTest::newRow("colour halves: exact half to even, no single rounding")
            << burst(0.5f, 0.5f, 0.5f, r24(1), {{0.5f, r24(5033165), r24(4243649)}}) << 3916.0f << 3076.0f << 7
            << QList<QColor>{QColor(128, 77, 65)};
        // r × W + 1 = 1959.99998784 and r × H + 1 = 1538.9999995 in double; in single precision
        // both would round up to the next whole number.
        QTest::newRow("floors from double sums just below a whole number")
            << burst(r24(4197518), r24(4195668), 0.6f, 0.05f, {{0, 0, 0}, {kTop, 0, 0}, {0, kTop, 0}, {0, 0, kTop}})
            << 1959.0f << 1538.0f << 9
            << QList<QColor>{QColor(0, 0, 0), QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)};
    }
    void burstFromScriptedValues() {
        QFETCH(QList<float>, values);
        QFETCH(float, x);
        QFETCH(float, y);
        QFETCH(int, colour);
        QFETCH(QList<QColor>, circles);
        Harness h(burstpane::program);
        QCOMPARE(h.window()->frameGeometry().size(), QSize(522, 410));
        h.click("Command1");
        ScriptedRandom script(values + QList<float>{0.25f, 0.25f, 0.25f});
        h.tick("Timer1");
        QVERIFY2(h.error().empty(), h.error().c_str());
        QCOMPARE(script.taken(), 4 + 3 * circles.size());
        QCOMPARE(script.taken(), values.size());
        std::vector<DrawCall> expected{{DrawCall::Point, x, y, 0, forms::palette(colour)}};
        for (int i = 0; i < circles.size(); ++i)
            expected.push_back({DrawCall::Circle, x, y, float(i), rgbOf(circles[i])});
        QCOMPARE(h.draws.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            QVERIFY2(h.draws[i] == expected[i], qPrintable(QString("call %1").arg(i)));
    }

    // The seeded generator over many bursts: every point on the outer size, never bright white,
    // every colour 0 to 14 and every N 0 to 59 reached.
    void manyBurstsFromTheGenerator() {
        Harness h(burstpane::program);
        h.click("Command1");
        forms::detail::services().rng.seed(20290805);  // after Form_Load's own seeding
        const float W = 7830, H = 6150;
        std::set<int> colours, sizes;
        float minX = W, maxX = 0, minY = H, maxY = 0;
        for (int tick = 0; tick < 3000; ++tick) {
            h.draws.clear();
            h.tick("Timer1");
            QVERIFY(h.draws.size() >= 2 && h.draws.size() <= 61);
            const DrawCall p = h.draws.front();
            QCOMPARE(p.shape, DrawCall::Point);
            QVERIFY(p.x >= 1 && p.x <= W && p.y >= 1 && p.y <= H && p.x == std::floor(p.x) && p.y == std::floor(p.y));
            int c = 0;
            while (c < 16 && !(forms::palette(c) == p.colour)) ++c;
            QVERIFY2(c < 15, "a palette colour, never bright white");
            colours.insert(c);
            sizes.insert(int(h.draws.size()) - 2);
            for (std::size_t i = 1; i < h.draws.size(); ++i) {
                const DrawCall& k = h.draws[i];
                QVERIFY(k.shape == DrawCall::Circle && k.x == p.x && k.y == p.y && k.radius == float(i - 1));
            }
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y),
            maxY = std::max(maxY, p.y);
        }
        QCOMPARE(int(colours.size()), 15);
        QCOMPARE(int(sizes.size()), 60);
        QVERIFY(minX < 20 && maxX > W - 20 && minY < 20 && maxY > H - 20);  // spread over the whole outer size
    }

    void eachRunSeedsItsOwnSequence() {
        std::vector<DrawCall> first[2];
        for (auto& drawn : first) {
            Harness h(burstpane::program, {{2029, 8, 5}, {9, 0, 0}}, 1);  // same seed, same clock
            h.click("Command1");
            h.tick("Timer1");
            drawn = h.draws;
        }
        QVERIFY(!first[0].empty());
        QVERIFY2(first[0] != first[1], "Form_Load seeds the generator afresh");
    }

    void burstIsDrawnThenWipedByResize() {
        Harness h(burstpane::program);
        h.click("Command1");
        // Centred at twips (4500, 1500): pixel (300, 100), clear of the labels.
        {
            ScriptedRandom script(burst(toward(4500, 7830), toward(1500, 6150), 0.1f, kTop, largestCircles()));
            h.tick("Timer1");
        }
        QCOMPARE(h.draws.front().x, 4500.0f);
        QCOMPARE(h.draws.front().y, 1500.0f);
        const QPoint centre(300, 100);
        QImage img = h.window()->grab().toImage();
        const QList<QColor> colours = largestColours();
        const QList<QColor> marks = marksAround(img, centre, 6);
        QVERIFY(marks.size() >= 20);
        for (const QColor& c : marks) QVERIFY2(colours.contains(c), qPrintable(c.name()));
        QVERIFY(colours.contains(img.pixelColor(centre)));
        QVERIFY2(marks.contains(colours.back()), "the outermost circle, radius 59 twips, shows");
        QVERIFY(marksAround(img, centre + QPoint(8, 0), 2).isEmpty());  // nothing beyond 4 pixels

        resizeClient(h, {800, 560});
        img = h.window()->grab().toImage();
        QVERIFY2(marksAround(img, centre, 6).isEmpty(), "the resize wiped the marks");

        // The next bursts spread over the new outer size, 804 × 564 pixels.
        h.draws.clear();
        {
            ScriptedRandom script(burst(kTop, kTop, 0, 0, {{0, 0, 0}}) +
                                  burst(toward(10500, 12060), toward(7500, 8460), 0.1f, kTop, largestCircles()));
            h.tick("Timer1");
            h.tick("Timer1");
        }
        QCOMPARE(h.draws.front().x, 12060.0f);
        QCOMPARE(h.draws.front().y, 8460.0f);
        QCOMPARE(h.draws[2].x, 10500.0f);  // pixel (700, 500): beyond the old client area
        QCOMPARE(h.draws[2].y, 7500.0f);
        img = h.window()->grab().toImage();
        QVERIFY(marksAround(img, {700, 500}, 6).size() >= 20);
        QVERIFY(colours.contains(img.pixelColor(700, 500)));
    }

    // What the window shows, built up by the repaints of each burst's own rectangle over a drawing
    // layer the size of the window, is what a repaint of the whole window gives; a resize wipes
    // the marks at any size, down to the picture of a card never drawn on. The 3840x2160 screen's
    // row runs in tst_burstpane_4k.
    void burstsShownAsAWholeRepaint_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("stored size") << QSize(518, 406);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
        QTest::newRow("3800x2100, nearly a 3840x2160 screen") << QSize(3800, 2100);
    }
    void burstsShownAsAWholeRepaint() {
        QFETCH(QSize, size);
        Harness h(burstpane::program);
        QWidget* form = h.window();
        const QSize screen = form->screen()->size();
        if (size.width() > screen.width() || size.height() > screen.height())
            QSKIP("larger than this screen: tst_burstpane_4k runs it on a 3840x2160 one");
        // The window's own picture: what its repaints left in its backing store.
        auto shown = [form] {
            return form->screen()->grabWindow(form->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        };
        auto whole = [form] { return form->grab().toImage().convertToFormat(QImage::Format_RGB32); };
        h.click("Command1");  // 开始, now 结束 on the button in every picture below
        const QSize wider = size + QSize(1, 0);
        resizeClient(h, wider);
        const QImage unmarked = shown();
        QCOMPARE(unmarked.size(), wider);
        resizeClient(h, size);
        const QImage before = shown();
        for (int i = 0; i < 40; ++i) h.tick("Timer1");
        const QImage after = shown();
        QCOMPARE(after.size(), size);
        QVERIFY2(after != before, "the bursts show");
        // Nothing changed outside the squares the bursts reached: the new layer began transparent.
        QImage reached(size, QImage::Format_Grayscale8);
        reached.fill(0);
        for (const DrawCall& d : h.draws) {
            const int reach = int(std::ceil(d.radius / 15)) + 2;
            const QPoint c(int(std::floor(d.x / 15)), int(std::floor(d.y / 15)));
            for (int y = std::max(c.y() - reach, 0); y <= std::min(c.y() + reach, size.height() - 1); ++y)
                std::fill_n(reached.scanLine(y) + std::max(c.x() - reach, 0),
                            std::max(std::min(c.x() + reach, size.width() - 1) - std::max(c.x() - reach, 0) + 1, 0),
                            255);
        }
        qsizetype strays = 0;
        for (int y = 0; y < size.height(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(after.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(before.constScanLine(y));
            for (int x = 0; x < size.width(); ++x) strays += a[x] != b[x] && !reached.constScanLine(y)[x];
        }
        QCOMPARE(strays, 0);
        QCOMPARE(after, whole());
        resizeClient(h, wider);
        QCOMPARE(shown(), unmarked);
        QCOMPARE(whole(), unmarked);
    }

    // The card is sizable and stored large: every resize step repaints all of it, so its
    // pictures are shared with the X server rather than sent through the socket.
    void sharedMemoryWhereRepaintsAreLarge() { QVERIFY(forms::detail::sharedMemoryPays(burstpane::layout.form)); }

    void burstNeverCoversTheButton() {
        Harness h(burstpane::program);
        h.click("Command1");
        QWidget* button = h.widget("Command1");
        const QRect area = button->geometry();
        const QImage before = h.window()->grab(area).toImage();
        {
            // On the button's middle, pixel (44, 20).
            ScriptedRandom script(burst(toward(660, 7830), toward(300, 6150), 0.1f, kTop, largestCircles()));
            h.tick("Timer1");
        }
        QCOMPARE(h.draws.size(), std::size_t(61));
        QCOMPARE(h.draws.front().x, 660.0f);
        QCOMPARE(h.draws.front().y, 300.0f);
        QCOMPARE(h.window()->grab(area).toImage(), before);
    }

    // A dark desktop palette, from the start or switched to at run time, and back to a light one.
    void textIsReadableOnEveryPalette_data() { label_checks::addPaletteRows(); }
    void textIsReadableOnEveryPalette() {
        label_checks::verifyReadableAcrossPalettes(burstpane::program, [](Harness& h) {
            resizeClient(h, {820, 520});  // enlarged: all four in view
        });
    }
};

QTEST_MAIN(BurstpaneTest)
#include "tst_burstpane.moc"
