// The running form: binding, events, clicks, focus, carets, colours, drawing layer, timers, end and errors.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QStyleHints>
#include <QTest>

#include <functional>
#include <map>

#include "harness.h"
#include "runtime/src/forms/timer.h"
#include "runtime/src/forms/textbox.h"
#include "runtime/src/values/errors.h"

using namespace forms;
using forms::testing::Harness;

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
std::map<QString, int> g_clicksOf;  // clicks by the name of the control they were delivered to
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

// Where a widget's drawing differs from its own top-left pixel: its ink on a plain back.
QRect inkBox(QWidget* w) {
    const QImage shot = w->grab().toImage();
    const QRgb back = shot.pixel(0, 0);
    QRect box;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) != back) box |= QRect(x, y, 1, 1);
    return box;
}

// Pure red pixels in the form's top-left 300 x 200, as it paints them.
int redPixels(QWidget* w) {
    const QImage shot = w->grab(QRect(0, 0, 300, 200)).toImage();
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) n += shot.pixelColor(x, y) == QColor(255, 0, 0);
    return n;
}

}  // namespace

class FormsTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        g_ticks = g_after = g_clicks = 0;
        g_switchOff = g_switchOn = false;
        g_tickTimes.clear();
        g_clicksOf.clear();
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

    // A click is a press and a release on the same control: a press that ends elsewhere (another
    // control, the bare form, outside the window) clicks nothing, nor does a release that began
    // elsewhere. Each row presses and releases the left button through the window, at points of
    // the form's client area.
    void clickIsAPressAndAReleaseOnTheControl_data() {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<bool>("away");        // the pointer goes out of the window between them
        QTest::addColumn<QString>("clicked");  // empty: nothing
        const QPoint label1(20, 15), label2(140, 55), button(40, 112), form(250, 170), outside(330, 230);
        // clang-format off
        QTest::newRow("label, in it")                            << label1  << label1  << false << "Label1";
        QTest::newRow("label, out and back in")                  << label1  << label1  << true  << "Label1";
        QTest::newRow("label, released on the bare form")        << label1  << form    << false << "";
        QTest::newRow("label, released on another label")        << label1  << label2  << false << "";
        QTest::newRow("label, released outside the window")      << label1  << outside << false << "";
        QTest::newRow("label, pressed on another label")         << label2  << label1  << false << "";
        QTest::newRow("label, pressed on a button")              << button  << label1  << false << "";
        QTest::newRow("button, in it")                           << button  << button  << false << "Command1";
        QTest::newRow("button, out and back in")                 << button  << button  << true  << "Command1";
        QTest::newRow("button, released on the bare form")       << button  << form    << false << "";
        QTest::newRow("button, released on a label")             << button  << label2  << false << "";
        QTest::newRow("button, released outside the window")     << button  << outside << false << "";
        QTest::newRow("button, pressed on a label")              << label1  << button  << false << "";
        QTest::newRow("form, on it")                             << form    << form    << false << "Form1";
        QTest::newRow("form, out and back in")                   << form    << form    << true  << "Form1";
        QTest::newRow("form, released outside the window")       << form    << outside << false << "";
        QTest::newRow("form, pressed on a label")                << label2  << form    << false << "";
        QTest::newRow("form, pressed on a button")               << button  << form    << false << "";
        // clang-format on
    }
    void clickIsAPressAndAReleaseOnTheControl() {
        QFETCH(QPoint, press);
        QFETCH(QPoint, release);
        QFETCH(bool, away);
        QFETCH(QString, clicked);
        const Binding b[] = {{"Form1", Event::Click, [] { ++g_clicksOf["Form1"]; }},
                             {"Label1", Event::Click, [] { ++g_clicksOf["Label1"]; }},
                             {"Label2", Event::Click, [] { ++g_clicksOf["Label2"]; }},
                             {"Command1", Event::Click, [] { ++g_clicksOf["Command1"]; }}};
        Harness h(Program{"t", kLayout, b});
        QWindow* window = h.window()->windowHandle();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTest::mousePress(window, Qt::LeftButton, {}, press);
        if (away) QTest::mouseMove(window, QPoint(-20, -20));
        QTest::mouseRelease(window, Qt::LeftButton, {}, release);
        QCoreApplication::processEvents();  // a button's click is delivered after its release
        QStringList got;
        for (const auto& [name, n] : g_clicksOf) got << QStringLiteral("%1 x%2").arg(name).arg(n);
        QCOMPARE(got, clicked.isEmpty() ? QStringList() : QStringList{clicked + " x1"});
        QVERIFY(!h.ended());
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

    // A caption is drawn as the characters it has: tags, entities and line breaks of markup are
    // shown, not obeyed. Each caption's ink is measured against a caption of one of its
    // characters; as markup it would draw no wider than that, or on two lines (an antialiased
    // line's ink reaches a pixel past the em).
    void captionsAreNeverMarkup_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("one");
        QTest::addColumn<int>("wider");  // at least so many times as wide as `one`
        // clang-format off
        QTest::newRow("a tag")       << "<b>x</b>" << "x" << 4;
        QTest::newRow("an entity")   << "a&amp;b"  << "a" << 4;
        QTest::newRow("a line break") << "ab<br>c" << "a" << 4;
        // clang-format on
    }
    void captionsAreNeverMarkup() {
        QFETCH(QString, caption);
        QFETCH(QString, one);
        QFETCH(int, wider);
        Label l{"Label1"};
        Harness h(Program{"t", kLayout, {}});
        QWidget* w = h.widget("Label1");
        const int em = w->font().pixelSize();
        l.setCaption(one.toStdString());
        const QRect single = inkBox(w);
        l.setCaption(caption.toStdString());
        const QRect drawn = inkBox(w);
        QVERIFY(!single.isEmpty());
        QVERIFY2(drawn.width() >= wider * single.width(),
                 qPrintable(QString("ink %1 px wide, one character's %2").arg(drawn.width()).arg(single.width())));
        QVERIFY2(drawn.height() < 3 * em / 2, qPrintable(QString("ink %1 px high, em %2").arg(drawn.height()).arg(em)));
        QCOMPARE(l.caption(), caption.toStdString());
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
};

QTEST_MAIN(FormsTest)
#include "tst_forms.moc"
