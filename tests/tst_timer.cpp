// timer's real form under the offscreen platform, with a settable clock; keys go through the
// window, as the window system delivers them, to whatever holds the focus.
#include <QAccessible>
#include <QApplication>
#include <QDateTime>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "clock_cases.h"
#include "harness.h"
#include "label_checks.h"
#include "label_checks.h"
#include "program.h"

using forms::testing::Harness;

namespace {

QLineEdit* box(const Harness& h, const char* name) { return h.as<QLineEdit>(name); }

void key(const Harness& h, int k, Qt::KeyboardModifiers mods = {}) {
    QTest::keyClick(h.window()->windowHandle(), Qt::Key(k), mods);
}

void type(const Harness& h, const QString& text) {
    for (QChar c : text) QTest::keyClick(h.window()->windowHandle(), c.toLatin1());
}

// What a platform input method sends when the user picks a candidate.
void commit(const QString& text) {
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(QApplication::focusObject(), &e);
}

}  // namespace

class TimerTest : public QObject {
    Q_OBJECT
private slots:
    // The frames across a carry of every digit are what a whole repaint would draw.
    void framesAcrossACarryMatchAWholeRepaint() {
        Harness h(timer::program, {{2029, 8, 5}, {9, 59, 57}});
        label_checks::verifyFramesMatchWholeRepaint(h, "tmrTime", 5);
    }

    void coveredPaintsNothingUntilUncovered() {
        Harness h(timer::program, {{2029, 8, 5}, {9, 59, 58}});
        label_checks::verifyCoveredPaintsNothingUntilUncovered(h, "tmrTime", 1);
    }

    // The two fixed captions, whole inside their labels.
    void everyCaptionInkInsideItsLabel() {
        Harness h(timer::program);
        label_checks::verifyInkInside(h);
    }

    // Shared with tickboard: filled before the first display, a beep a tick, the date kept.
    void clockRuns_data() { clock_cases::rows(); }
    void clockRuns() { clock_cases::run(timer::program, "tmrTime", "txtTime", "txtDate"); }
    void leapSecond_data() { clock_cases::leapRows(); }
    void leapSecond() { clock_cases::leapRun(timer::program, "tmrTime", "txtTime", "txtDate"); }

    // tabs: Tab presses before the key; key 0 is a mouse click on cmdExit.
    void exits_data() {
        QTest::addColumn<int>("tabs");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("ends");
        // clang-format off
        QTest::newRow("click") << 0 << 0 << true;
        QTest::newRow("Space on cmdExit") << 2 << int(Qt::Key_Space) << true;
        QTest::newRow("Return on cmdExit") << 2 << int(Qt::Key_Return) << true;
        QTest::newRow("keypad Enter on cmdExit") << 2 << int(Qt::Key_Enter) << true;
        QTest::newRow("Return in txtTime") << 0 << int(Qt::Key_Return) << false;
        QTest::newRow("Space in txtDate") << 1 << int(Qt::Key_Space) << false;
        // clang-format on
    }
    void exits() {
        QFETCH(int, tabs);
        QFETCH(int, key);
        QFETCH(bool, ends);
        Harness h(timer::program, {{2029, 8, 5}, {9, 0, 0}});
        for (int i = 0; i < tabs; ++i) ::key(h, Qt::Key_Tab);
        if (key)
            ::key(h, key);
        else
            h.click("cmdExit");
        QCOMPARE(h.ended(), ends);
        QCOMPARE(h.exitCode(), 0);
        QCOMPARE(h.window()->isVisible(), !ends);
        h.tickSecond("tmrTime");
        QCOMPARE(h.beeps.count, ends ? 0 : 1);  // nothing runs after the end
    }

    void layoutAndResize_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QString>("caption");
        // clang-format off
        QTest::newRow("cmdExit") << "cmdExit" << QRect(208, 176, 89, 33) << "退出";
        QTest::newRow("txtDate") << "txtDate" << QRect(168, 96, 129, 25) << "";
        QTest::newRow("txtTime") << "txtTime" << QRect(168, 24, 129, 25) << "";
        QTest::newRow("Label2") << "Label2" << QRect(24, 96, 121, 25) << "当前日期是";
        QTest::newRow("Label1") << "Label1" << QRect(24, 32, 113, 25) << "当前时间是：";
        // clang-format on
    }
    void layoutAndResize() { clock_cases::layoutAndResize(timer::program); }

    void framedWindow() {
        Harness h(timer::program);
        QCOMPARE(h.window()->windowTitle(), QString("设置时间和日期"));
        QVERIFY(!(h.window()->windowFlags() & Qt::FramelessWindowHint));
        QCOMPARE(h.window()->objectName(), QString("Form1"));
        for (const char* name : {"Label1", "Label2"}) QVERIFY2(h.widget(name)->autoFillBackground(), name);  // opaque
    }

    void textBoxes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("accessibleName");
        // clang-format off
        QTest::newRow("txtTime") << "txtTime" << "当前时间是：";
        QTest::newRow("txtDate") << "txtDate" << "当前日期是";
        // clang-format on
    }
    void textBoxes() {
        QFETCH(QString, name);
        QFETCH(QString, accessibleName);
        Harness h(timer::program);
        QLineEdit* e = box(h, name.toUtf8().constData());
        QVERIFY(!e->isReadOnly());
        QVERIFY(e->isEnabled());
        QVERIFY(e->testAttribute(Qt::WA_InputMethodEnabled));
        QVERIFY(e->inputMethodQuery(Qt::ImEnabled).toBool());
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(e);
        QVERIFY(a);
        QCOMPARE(a->role(), QAccessible::EditableText);
        QCOMPARE(a->text(QAccessible::Name), accessibleName);
    }

    void tabOrder() {
        Harness h(timer::program);
        QCOMPARE(QApplication::focusWidget(), h.widget("txtTime"));
        for (const char* next : {"txtDate", "cmdExit", "txtTime"}) {
            key(h, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), h.widget(next));
        }
        for (const char* previous : {"cmdExit", "txtDate", "txtTime"}) {
            key(h, Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), h.widget(previous));
        }
    }

    // The caret goes to `caret` (from the start), `select` characters are selected, then
    // `typed` is typed and `committed` comes from the input method.
    void tickReplacesTypedTime_data() {
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("select");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("committed");
        // clang-format off
        QTest::newRow("typed at the end") << 8 << 0 << "abc" << "";
        QTest::newRow("typed at the start") << 0 << 0 << "12" << "";
        QTest::newRow("part selected, nothing typed") << 3 << 2 << "" << "";
        QTest::newRow("part selected and overtyped") << 3 << 2 << "7" << "";
        QTest::newRow("all selected and overtyped") << 0 << 8 << "x" << "";
        QTest::newRow("Chinese from the input method") << 2 << 0 << "" << "时间";
        // clang-format on
    }
    void tickReplacesTypedTime() {
        QFETCH(int, caret);
        QFETCH(int, select);
        QFETCH(QString, typed);
        QFETCH(QString, committed);
        Harness h(timer::program, {{2029, 8, 5}, {9, 5, 6}});
        QLineEdit* e = box(h, "txtTime");
        QCOMPARE(QApplication::focusWidget(), e);
        key(h, Qt::Key_Home);
        for (int i = 0; i < caret; ++i) key(h, Qt::Key_Right);
        for (int i = 0; i < select; ++i) key(h, Qt::Key_Right, Qt::ShiftModifier);
        type(h, typed);
        if (!committed.isEmpty()) commit(committed);
        QVERIFY(e->text() != "09:05:06" || e->hasSelectedText());  // the edit took
        if (!committed.isEmpty()) QCOMPARE(e->text(), "09" + committed + ":05:06");
        h.tickSecond("tmrTime");
        QCOMPARE(e->text(), QString("09:05:07"));
        QVERIFY(!e->hasSelectedText());
        QCOMPARE(QApplication::focusWidget(), e);
    }

    void dateBoxKeepsWhatIsTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("committed");
        QTest::addColumn<QString>("kept");
        // clang-format off
        QTest::newRow("typed over") << "2030/1/1" << "" << "2030/1/1";
        QTest::newRow("Chinese from the input method") << "" << "明天" << "明天";
        // clang-format on
    }
    void dateBoxKeepsWhatIsTyped() {
        QFETCH(QString, typed);
        QFETCH(QString, committed);
        QFETCH(QString, kept);
        Harness h(timer::program, {{2029, 8, 4}, {23, 59, 58}});
        QLineEdit* e = box(h, "txtDate");
        key(h, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), e);
        key(h, Qt::Key_A, Qt::ControlModifier);
        type(h, typed);
        if (!committed.isEmpty()) commit(committed);
        QCOMPARE(e->text(), kept);
        for (int i = 0; i < 3; ++i) h.tickSecond("tmrTime");
        QCOMPARE(box(h, "txtTime")->text(), QString("00:00:01"));
        QCOMPARE(e->text(), kept);
        QCOMPARE(QApplication::focusWidget(), e);
    }

    // A dark desktop palette, from the start or switched to at run time, and back to a light one.
    void textIsReadableOnEveryPalette_data() { label_checks::addPaletteRows(); }
    void textIsReadableOnEveryPalette() {
        label_checks::verifyReadableAcrossPalettes(timer::program, [](Harness& h) { h.tickSecond("tmrTime"); });
    }
};

QTEST_MAIN(TimerTest)
#include "tst_timer.moc"
