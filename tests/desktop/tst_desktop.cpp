// One program's real form as the desktop sees it: every control where its layout puts it, at
// scale 1 and 2 alike, crisp at the device's resolution, and named in the accessibility tree.
// The scale-1 run writes what it measured; the scale-2 run checks it measures the same.
#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "harness.h"
#include "program.h"

using forms::testing::Harness;

namespace {

const forms::Layout& layout() { return PROGRAM_NS::layout; }

QRect stored(const forms::Control& c) { return {c.left / 15, c.top / 15, c.width / 15, c.height / 15}; }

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
                // One em high; ASCII half an em wide, everything else a whole em.
                const int em = w->font().pixelSize();
                const int frame = 2 * qobject_cast<QLabel*>(w)->frameWidth();
                int width = 0;
                for (QChar ch : textOf(w)) width += ch.unicode() < 0x80 ? em / 2 : em;
                QCOMPARE(w->size(), QSize(width + frame, em + frame));
            } else {
                QCOMPARE(w->size(), stored(c).size());
            }
        }
    }

    void sameLayoutAtEveryScale() {
        Harness h(PROGRAM_NS::program, kWhen);
        h.tickSecond(firstTimer());
        const QStringList now = measure(h);
        QFile f(qEnvironmentVariable("DESKTOP_MEASURES"));
        if (QGuiApplication::platformName() != "offscreen") QSKIP("measured under the offscreen platform");
        if (qFuzzyCompare(h.window()->devicePixelRatioF(), 1.0)) {
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(now.join('\n').toUtf8());
        } else {
            QVERIFY2(f.open(QIODevice::ReadOnly), "the scale-1 run writes the reference first");
            QCOMPARE(now, QString::fromUtf8(f.readAll()).split('\n'));
        }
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
        QVERIFY(root->role() == QAccessible::Client || root->role() == QAccessible::Window);
        QCOMPARE(root->text(QAccessible::Name), h.window()->windowTitle());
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

QTEST_MAIN(DesktopTest)
#include "tst_desktop.moc"
