// One program's real form as the desktop sees it: every control where its layout puts it and each
// label's text where it lies, the same at scale 1 and 2, crisp at the device's resolution, named in
// the accessibility tree, and clicked only where a press is released. The scale-1 run writes what
// it measured; the scale-2 run checks it measures the same.
#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "harness.h"
#include "program.h"

using forms::testing::Harness;

namespace {

const forms::Layout& layout() { return PROGRAM_NS::layout; }

QRect stored(const forms::Control& c) { return {c.left / 15, c.top / 15, c.width / 15, c.height / 15}; }

// Each AutoSize label's size with the text it has at the start on 5 August 2029, border included,
// as measured once (the scale-1 run at the offscreen platform with the stored faces installed).
// panelclock's value labels are empty until a button is pressed: an empty line is an em high.
struct AutoSized {
    const char* program;
    const char* name;
    QSize size;
};
// clang-format off
const AutoSized kAutoSized[] = {
    {"mouthclock", "lblYear", {115, 14}},  // 今天是：2029 年, 10.5 pt bold
    {"mouthclock", "lblTime", {48, 14}},   // Label5, 10.5 pt bold
    {"panelclock", "Label2",  {0, 20}},
    {"panelclock", "Label3",  {0, 97}},
    {"panelclock", "Label4",  {0, 20}},
    {"panelclock", "Label5",  {0, 24}},
    {"burstpane",  "Label1",  {98, 97}},   // 新, 72 pt bold
    {"burstpane",  "Label3",  {66, 64}},   // 快, 48 pt bold
    {"burstpane",  "Label4",  {98, 97}},   // 乐, 72 pt bold
};
// clang-format on

std::optional<QSize> autoSized(const char* name) {
    for (const AutoSized& a : kAutoSized)
        if (std::strcmp(a.program, PROGRAM_NS::program.name) == 0 && std::strcmp(a.name, name) == 0) return a.size;
    return std::nullopt;
}

QString textOf(QWidget* w) {
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* b = qobject_cast<QPushButton*>(w)) return b->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    return {};
}

// What must not change with the scale: geometry, and whether each caption fits its control.
QStringList measure(const Harness& h) {
    QStringList out;
    out << QString("form %1x%2").arg(h.window()->width()).arg(h.window()->height());
    for (const forms::Control& c : layout().controls) {
        QWidget* w = h.widget(c.name);
        if (!w) continue;
        const QFontMetrics fm(w->font());
        const bool fits = fm.horizontalAdvance(textOf(w)) <= w->contentsRect().width();
        out << QString("%1 %2,%3 %4x%5 fits=%6")
                   .arg(c.name)
                   .arg(w->x())
                   .arg(w->y())
                   .arg(w->width())
                   .arg(w->height())
                   .arg(fits);
    }
    return out;
}

// Where a label's text lies inside it, in device-independent pixels: the box of what it draws
// within its border, its background left out (a pixel is ink when it differs clearly from it).
QRect inkBox(QLabel* l) {
    const qreal dpr = l->devicePixelRatioF();
    QImage img(l->size() * dpr, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    l->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    const QRect inside(l->contentsRect().topLeft() * dpr, l->contentsRect().size() * dpr);
    const QRgb back = l->palette().color(l->backgroundRole()).rgb();
    const auto drawn = [&](QRgb p) {
        if (qAlpha(p) < 128) return false;
        if (!l->autoFillBackground()) return true;
        return std::max({std::abs(qRed(p) - qRed(back)), std::abs(qGreen(p) - qGreen(back)),
                         std::abs(qBlue(p) - qBlue(back))}) > 64;
    };
    QRect box;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (drawn(img.pixel(x, y))) box |= QRect(x, y, 1, 1);
    if (box.isEmpty()) return {};
    const int left = int(std::floor(box.left() / dpr)), top = int(std::floor(box.top() / dpr));
    return QRect(QPoint(left, top),
                 QPoint(int(std::ceil((box.right() + 1) / dpr)) - 1, int(std::ceil((box.bottom() + 1) / dpr)) - 1));
}

// "ink NAME x y w h" for every label with text, "ink NAME none" for one without.
QStringList inks(const Harness& h) {
    QStringList out;
    for (const forms::Control& c : layout().controls) {
        auto* l = qobject_cast<QLabel*>(h.widget(c.name));
        if (!l) continue;
        const QRect r = inkBox(l);
        out << (r.isEmpty()
                    ? QString("ink %1 none").arg(c.name)
                    : QString("ink %1 %2 %3 %4 %5").arg(c.name).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()));
    }
    return out;
}

// Every control's text, by name: what a click may change.
QStringList allTexts(const Harness& h) {
    QStringList out;
    for (const forms::Control& c : layout().controls)
        if (QWidget* w = h.widget(c.name)) out << QString("%1=%2").arg(c.name, textOf(w));
    return out;
}

// A point of the window on the named control, or on the bare form for the form itself.
std::optional<QPoint> pointOn(const Harness& h, const char* name) {
    QWidget* window = h.window();
    if (std::strcmp(name, layout().form.name) != 0) {
        QWidget* w = h.widget(name);
        if (!w) return std::nullopt;
        return w->mapTo(window, w->rect().center());
    }
    for (int y = 2; y < window->height(); y += 4)
        for (int x = 2; x < window->width(); x += 4)
            if (!window->childAt(x, y)) return QPoint(x, y);
    return std::nullopt;
}

}  // namespace

class DesktopTest : public QObject {
    Q_OBJECT
    // 5 August 2029, late enough in the day that every time text has its full width.
    const forms::DateTime kWhen{{2029, 8, 5}, {21, 45, 38}};

private slots:
    void controlsStandWhereTheLayoutPutsThem() {
        Harness h(PROGRAM_NS::program, kWhen);
        QCOMPARE(h.window()->size(), QSize(layout().form.width / 15, layout().form.height / 15));
        for (const forms::Control& c : layout().controls) {
            QWidget* w = h.widget(c.name);
            if (c.kind == forms::Kind::Timer) continue;
            QVERIFY2(w, c.name);
            QCOMPARE(w->pos(), stored(c).topLeft());
            if (c.autoSize) {
                const std::optional<QSize> size = autoSized(c.name);
                QVERIFY2(size, qPrintable(QString("no measured size for the AutoSize label %1").arg(c.name)));
                QCOMPARE(w->size(), *size);
            } else {
                QCOMPARE(w->size(), stored(c).size());
            }
        }
    }

    void sameLayoutAtEveryScale() {
        Harness h(PROGRAM_NS::program, kWhen);
        h.tickSecond(firstTimer());
        const QStringList now = measure(h) + inks(h);
        QFile f(qEnvironmentVariable("DESKTOP_MEASURES"));
        if (QGuiApplication::platformName() != "offscreen") QSKIP("measured under the offscreen platform");
        if (qFuzzyCompare(h.window()->devicePixelRatioF(), 1.0)) {
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(now.join('\n').toUtf8());
            return;
        }
        QVERIFY2(f.open(QIODevice::ReadOnly), "the scale-1 run writes the reference first");
        const QStringList then = QString::fromUtf8(f.readAll()).split('\n');
        const auto geometry = [](const QStringList& l) { return l.filter(QRegularExpression("^(?!ink )")); };
        QCOMPARE(geometry(now), geometry(then));
        // The text sits where it sat at scale 1; finer pixels may move an edge of its ink by one.
        const QStringList inkNow = now.filter(QRegularExpression("^ink ")),
                          inkThen = then.filter(QRegularExpression("^ink "));
        QCOMPARE(inkNow.size(), inkThen.size());
        for (qsizetype i = 0; i < inkNow.size(); ++i) {
            const QStringList a = inkNow[i].split(' '), b = inkThen[i].split(' ');
            QCOMPARE(a.size(), b.size());
            QCOMPARE(a[1], b[1]);
            if (a.size() < 6) continue;  // no text at either scale
            const QRect ra(a[2].toInt(), a[3].toInt(), a[4].toInt(), a[5].toInt());
            const QRect rb(b[2].toInt(), b[3].toInt(), b[4].toInt(), b[5].toInt());
            const int off = std::max({std::abs(ra.left() - rb.left()), std::abs(ra.top() - rb.top()),
                                      std::abs(ra.right() - rb.right()), std::abs(ra.bottom() - rb.bottom())});
            QVERIFY2(off <= 1, qPrintable(inkNow[i] + " at this scale, " + inkThen[i] + " at scale 1"));
        }
    }

    // Each control the program handles clicks on: pressed and released outside the window it
    // does nothing; pressed and released on it, its handler runs (it ends the program or
    // changes a text).
    void clickCountsOnlyWhereItIsReleased_data() {
        QTest::addColumn<QString>("name");
        int rows = 0;
        for (const forms::Binding& b : PROGRAM_NS::program.handlers)
            if (b.event == forms::Event::Click) QTest::newRow(b.object) << QString(b.object), ++rows;
        QVERIFY2(rows > 0, "every program handles a click somewhere");
    }
    void clickCountsOnlyWhereItIsReleased() {
        if (QGuiApplication::platformName() != "offscreen") QSKIP("pressed through the offscreen platform");
        QFETCH(QString, name);
        Harness h(PROGRAM_NS::program, kWhen);
        QWindow* window = h.window()->windowHandle();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const std::optional<QPoint> on = pointOn(h, qPrintable(name));
        QVERIFY2(on, qPrintable(name));
        const QPoint outside(h.window()->width() + 20, h.window()->height() + 20);
        const QStringList before = allTexts(h);
        QTest::mousePress(window, Qt::LeftButton, {}, *on);
        QTest::mouseRelease(window, Qt::LeftButton, {}, outside);
        QCoreApplication::processEvents();
        QVERIFY(!h.ended());
        QCOMPARE(allTexts(h), before);
        QTest::mousePress(window, Qt::LeftButton, {}, *on);
        QTest::mouseRelease(window, Qt::LeftButton, {}, *on);
        QCoreApplication::processEvents();
        QVERIFY2(h.ended() || allTexts(h) != before, "a click on it does something");
    }

    void renderedAtTheDeviceResolution() {
        if (QGuiApplication::platformName() != "offscreen") QSKIP("grabbed under the offscreen platform");
        Harness h(PROGRAM_NS::program, kWhen);
        h.tickSecond(firstTimer());
        const qreal dpr = h.window()->devicePixelRatioF();
        const QImage img = h.window()->grab().toImage();
        QCOMPARE(img.size(), h.window()->size() * dpr);
        if (dpr < 2) return;
        // A picture merely blown up from scale 1 would have every 2 x 2 block of one colour.
        int detailed = 0;
        for (int y = 0; y + 1 < img.height(); y += 2)
            for (int x = 0; x + 1 < img.width(); x += 2) {
                const QRgb a = img.pixel(x, y);
                detailed += a != img.pixel(x + 1, y) || a != img.pixel(x, y + 1) || a != img.pixel(x + 1, y + 1);
            }
        QVERIFY2(detailed > 200, qPrintable(QString::number(detailed)));
    }

    void accessibilityTreeNamesEveryControl() {
        Harness h(PROGRAM_NS::program, kWhen);
        h.tickSecond(firstTimer());
        QAccessibleInterface* root = QAccessible::queryAccessibleInterface(h.window());
        QVERIFY(root);
        QCOMPARE(root->role(), QAccessible::Window);  // a frame on the accessibility bus
        QCOMPARE(root->text(QAccessible::Name), h.window()->windowTitle());
        int controls = 0;
        for (const forms::Control& c : layout().controls) controls += h.widget(c.name) != nullptr;
        QCOMPARE(root->childCount(), controls);
        for (int i = 0; i < root->childCount(); ++i) {
            QAccessibleInterface* a = root->child(i);
            QVERIFY(a);
            QCOMPARE(root->indexOfChild(a), i);
            QCOMPARE(a->parent(), root);
        }
        for (const forms::Control& c : layout().controls) {
            QWidget* w = h.widget(c.name);
            if (!w) continue;
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            QVERIFY2(a && root->indexOfChild(a) >= 0, c.name);
            switch (c.kind) {
                case forms::Kind::Label:
                    QCOMPARE(a->role(), QAccessible::StaticText);
                    QCOMPARE(a->text(QAccessible::Name), textOf(w));
                    break;
                case forms::Kind::CommandButton:
                    QCOMPARE(a->role(), QAccessible::Button);
                    QCOMPARE(a->text(QAccessible::Name), QString::fromUtf8(c.caption));
                    break;
                case forms::Kind::TextBox:
                    QCOMPARE(a->role(), QAccessible::EditableText);
                    QVERIFY2(!a->text(QAccessible::Name).isEmpty(), "named after the caption beside it");
                    QCOMPARE(a->text(QAccessible::Value), textOf(w));
                    break;
                case forms::Kind::Timer: break;
            }
        }
    }

    void frameAsTheLayoutSays() {
        Harness h(PROGRAM_NS::program, kWhen);
        QWindow* win = h.window()->windowHandle();
        QVERIFY(win);
        const bool borderless = layout().form.borderStyle == 0;
        QCOMPARE(bool(win->flags() & Qt::FramelessWindowHint), borderless);
        if (QGuiApplication::platformName().startsWith("wayland")) {
            // The client draws its own decorations here: none on a borderless window.
            QTRY_VERIFY(win->isExposed());
            const QMargins m = win->frameMargins();
            if (borderless)
                QCOMPARE(m, QMargins());
            else
                QVERIFY2(m.top() > 0, "a framed window has a title bar");
        }
    }

private:
    static const char* firstTimer() {
        for (const forms::Control& c : layout().controls)
            if (c.kind == forms::Kind::Timer) return c.name;
        return nullptr;
    }
};

// Qt 6.11's Wayland client can hang as the application is destroyed: the main thread waits for the
// Wayland event thread, which waits inside wl_display_read_events for good. Everything is checked
// by then, so under Wayland the test ends without destroying the application (no leak check runs
// under Wayland anyway); the programs' own end under Wayland is the Wayland bell test's.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    DesktopTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    const int status = QTest::qExec(&test, argc, argv);
    if (QGuiApplication::platformName().startsWith("wayland")) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
#include "tst_desktop.moc"
