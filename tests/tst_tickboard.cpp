// tickboard's real form under the offscreen platform, with a settable clock; keys go through the
// window, as the window system delivers them, to whatever holds the focus.
#include <QAccessible>
#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "clock_cases.h"
#include "harness.h"
#include "label_checks.h"
#include "program.h"

using forms::testing::Harness;

namespace {

QString caption(const Harness& h, const char* name) { return h.as<QLabel>(name)->text(); }

void key(const Harness& h, int k) { QTest::keyClick(h.window()->windowHandle(), Qt::Key(k)); }

}  // namespace

class TickboardTest : public QObject {
    Q_OBJECT
private slots:
    // Partial repaints across a carry of every digit leave what a whole repaint would draw.
    void framesAcrossACarryMatchAWholeRepaint() {
        Harness h(tickboard::program, {{2029, 8, 5}, {9, 59, 57}});
        label_checks::verifyFramesMatchWholeRepaint(h, "tmrtime", 5);
    }

    void coveredPaintsNothingUntilUncovered() {
        Harness h(tickboard::program, {{2029, 8, 5}, {9, 59, 58}});
        label_checks::verifyCoveredPaintsNothingUntilUncovered(h, "tmrtime", 1);
    }

    // Though only changed glyphs are repainted, the label's text, as read aloud, is the new time.
    void accessibleTextFollowsEveryTick() {
        Harness h(tickboard::program, {{2029, 8, 5}, {9, 59, 58}});
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(h.widget("lblTime"));
        QVERIFY(a);
        for (const char* expected : {"09:59:59", "10:00:00", "10:00:01"}) {
            h.tickSecond("tmrtime");
            QCOMPARE(a->text(QAccessible::Name), QString(expected));
        }
    }

    // One digit changes: only its glyph is repainted.
    void aTickRepaintsOnlyTheChangedDigit() {
        Harness h(tickboard::program, {{2029, 8, 5}, {9, 0, 0}});
        h.tickSecond("tmrtime");
        const auto painted = label_checks::repaintedByTick(h, "tmrtime");
        const QRect r = painted.at("lblTime").boundingRect();
        QVERIFY2(r.width() <= 10 && r.height() <= 16, qPrintable(QString("%1x%2").arg(r.width()).arg(r.height())));
    }

    // Every date and a wide time of day in the value labels, and the fixed captions.
    void everyCaptionInkInsideItsLabel_data() {
        QTest::addColumn<int>("m");
        QTest::addColumn<int>("d");
        for (int d = 1; d <= 31; ++d) QTest::addRow("December %d", d) << 12 << d;
    }
    void everyCaptionInkInsideItsLabel() {
        QFETCH(int, m);
        QFETCH(int, d);
        Harness h(tickboard::program, {{2029, m, d}, {20, 48, 7}});
        h.tickSecond("tmrtime");
        QVERIFY(!caption(h, "lblDate").isEmpty());
        QVERIFY(!caption(h, "lblTime").isEmpty());
        label_checks::verifyInkInside(h);
    }

    // Shared with timer: filled before the first display, a beep a tick, the date kept.
    void clockRuns_data() { clock_cases::rows(); }
    void clockRuns() { clock_cases::run(tickboard::program, "tmrtime", "lblTime", "lblDate"); }
    void leapSecond_data() { clock_cases::leapRows(); }
    void leapSecond() { clock_cases::leapRun(tickboard::program, "tmrtime", "lblTime", "lblDate"); }

    // key 0 is a mouse click on cmdExit; keys are pressed right after the start.
    void exits_data() {
        QTest::addColumn<int>("tabs");
        QTest::addColumn<int>("key");
        // clang-format off
        QTest::newRow("click") << 0 << 0;
        QTest::newRow("Space") << 0 << int(Qt::Key_Space);
        QTest::newRow("Return") << 0 << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << 0 << int(Qt::Key_Enter);
        QTest::newRow("Space after Tab") << 1 << int(Qt::Key_Space);
        // clang-format on
    }
    void exits() {
        QFETCH(int, tabs);
        QFETCH(int, key);
        Harness h(tickboard::program, {{2029, 8, 5}, {9, 0, 0}});
        for (int i = 0; i < tabs; ++i) ::key(h, Qt::Key_Tab);
        if (key)
            ::key(h, key);
        else
            h.click("cmdExit");
        QVERIFY(h.ended());
        QCOMPARE(h.exitCode(), 0);
        QVERIFY(!h.window()->isVisible());
        h.tickSecond("tmrtime");
        QCOMPARE(h.beeps.count, 0);  // nothing runs after the end
        QCOMPARE(caption(h, "lblTime"), QString("09:00:00"));
    }

    void layoutAndResize_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QString>("caption");
        // clang-format off
        QTest::newRow("cmdExit") << "cmdExit" << QRect(168, 176, 121, 33) << "退出";
        QTest::newRow("lblDate") << "lblDate" << QRect(160, 112, 129, 41) << "2029/8/5";
        QTest::newRow("lbel3") << "lbel3" << QRect(24, 112, 121, 41) << "当前日期为：";
        QTest::newRow("lblTime") << "lblTime" << QRect(160, 32, 129, 41) << "09:00:00";
        QTest::newRow("Label1") << "Label1" << QRect(24, 32, 121, 41) << "当前时间为：";
        // clang-format on
    }
    void layoutAndResize() { clock_cases::layoutAndResize(tickboard::program); }

    void framedWindowFocusOnExitOnly() {
        Harness h(tickboard::program);
        QCOMPARE(h.window()->windowTitle(), QString("tickboard"));
        QCOMPARE(h.window()->objectName(), QString("frmDisplay"));
        QVERIFY(!(h.window()->windowFlags() & Qt::FramelessWindowHint));
        QCOMPARE(QApplication::focusWidget(), h.widget("cmdExit"));
        for (QWidget* w : h.window()->findChildren<QWidget*>()) {
            if (w == h.widget("cmdExit")) continue;
            QVERIFY2(w->focusPolicy() == Qt::NoFocus, qPrintable(w->objectName()));
            if (qobject_cast<QLabel*>(w)) QVERIFY2(w->autoFillBackground(), qPrintable(w->objectName()));  // opaque
        }
    }

    // A dark desktop palette, from the start or switched to at run time, and back to a light one.
    void textIsReadableOnEveryPalette_data() { label_checks::addPaletteRows(); }
    void textIsReadableOnEveryPalette() {
        label_checks::verifyReadableAcrossPalettes(tickboard::program, [](Harness& h) { h.tickSecond("tmrtime"); });
    }
};

QTEST_MAIN(TickboardTest)
#include "tst_tickboard.moc"
