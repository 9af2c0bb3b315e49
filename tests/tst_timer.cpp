// timer's real form under the offscreen platform, with a settable clock; keys go through the
// window, as the window system delivers them, to whatever holds the focus.
#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleHints>
#include <QTest>

#include "clock_cases.h"
#include "harness.h"
#include "label_checks.h"
#include "program.h"
#include "runtime/src/forms/textbox.h"

using forms::detail::TextBoxWidget;
using forms::testing::Harness;

namespace {

QLineEdit* box(const Harness& h, const char* name) { return h.as<QLineEdit>(name); }

void key(const Harness& h, int k, Qt::KeyboardModifiers mods = {}) {
    QTest::keyClick(h.window()->windowHandle(), Qt::Key(k), mods);
}

void type(const Harness& h, const QString& text) {
    for (QChar c : text) QTest::keyClick(h.window()->windowHandle(), c.toLatin1());
}

// The timers a text box and its line control hold, by interval.
QList<qint64> timersOf(QLineEdit* e) {
    QList<qint64> intervals;
    const QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance();
    QList<QObject*> parts = e->findChildren<QObject*>();
    parts << e;
    for (QObject* o : parts)
        for (const QAbstractEventDispatcher::TimerInfo& t : loop->registeredTimers(o)) intervals << t.interval;
    return intervals;
}

// The caret's blink timer runs: it toggles the caret every half flash time.
bool blinks(QLineEdit* e, int flashTime) { return timersOf(e).contains(flashTime / 2); }

// The caret is drawn: a column near the caret is filled with the text colour nearly all the
// line high, which no glyph is.
bool caretShown(QLineEdit* e) {
    const QImage img = e->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect caret = e->inputMethodQuery(Qt::ImCursorRectangle).toRect() & img.rect();
    const QColor text = e->palette().color(QPalette::Text);
    for (int x = caret.left(); x <= caret.right(); ++x) {
        int filled = 0;
        for (int y = caret.top(); y <= caret.bottom(); ++y) filled += img.pixelColor(x, y) == text;
        if (filled * 4 >= caret.height() * 3) return true;
    }
    return false;
}

// A short flash time for one test, the platform's again after it: the caret's rules hold at any
// flash time, and the platform's half-second blinks would make each wait seconds long.
class ShortFlashTime {
public:
    explicit ShortFlashTime(int ms) : kept_(QGuiApplication::styleHints()->cursorFlashTime()) {
        QGuiApplication::styleHints()->setCursorFlashTime(ms);
    }
    ~ShortFlashTime() { QGuiApplication::styleHints()->setCursorFlashTime(kept_); }
    ShortFlashTime(const ShortFlashTime&) = delete;
    ShortFlashTime& operator=(const ShortFlashTime&) = delete;

private:
    int kept_;
};
constexpr int kShortFlashTime = 100;

// A shorter blink timeout for one test; the real one again after it.
class ShortBlinkTimeout {
public:
    explicit ShortBlinkTimeout(std::chrono::milliseconds t) { TextBoxWidget::setBlinkTimeout(t); }
    ~ShortBlinkTimeout() { TextBoxWidget::setBlinkTimeout(std::chrono::seconds(10)); }
};

// Sets a box's text from inside a handler, as TextBox::setText does.
TextBoxWidget* g_box = nullptr;
QString g_text;
void setBoxText() { g_box->setBoxText(g_text); }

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

    // The same after ticks that no grab looked at in between: digits meet at fractional places,
    // whose smoothed edges reach a pixel into the neighbour's cells.
    void framesAfterUnseenTicksMatchAWholeRepaint_data() {
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("m");
        QTest::addColumn<int>("s");
        QTest::newRow("9:59:58, a digit more") << 9 << 59 << 58;
        QTest::newRow("23:59:57, a digit fewer") << 23 << 59 << 57;
        QTest::newRow("19:59:55") << 19 << 59 << 55;
        QTest::newRow("11:11:08") << 11 << 11 << 8;
    }
    void framesAfterUnseenTicksMatchAWholeRepaint() {
        QFETCH(int, h);
        QFETCH(int, m);
        QFETCH(int, s);
        Harness harness(timer::program, {{2029, 8, 5}, {h, m, s}});
        for (int i = 0; i < 3; ++i) {
            harness.tickSecond("tmrTime");
            label_checks::settle();
        }
        label_checks::verifyFramesMatchWholeRepaint(harness, "tmrTime", 6);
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

    // Focused and left alone, the caret blinks for 10 s, then stays shown and no timer is left.
    void caretStopsBlinkingAfterTenSeconds() {
        const ShortFlashTime flash(kShortFlashTime);
        Harness h(timer::program);
        QLineEdit* e = box(h, "txtTime");
        QCOMPARE(QApplication::focusWidget(), e);
        const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
        QVERIFY(flashTime >= 2);
        QElapsedTimer since;
        since.start();
        QVERIFY(blinks(e, flashTime));
        QTRY_VERIFY_WITH_TIMEOUT(timersOf(e).isEmpty(), 15000);
        QVERIFY2(since.elapsed() >= 9500, qPrintable(QString::number(since.elapsed())));
        QVERIFY(caretShown(e));
        h.tickSecond("tmrTime");  // a new text keeps the caret shown, steady
        QVERIFY(timersOf(e).isEmpty());
        QVERIFY(caretShown(e));
        key(h, Qt::Key_Left);
        QVERIFY(blinks(e, flashTime));
        QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), flashTime);
    }

    // After the caret has come to rest, the next key, click, input or focus change starts it
    // blinking again, in the box that has the focus then, until it rests once more.
    void caretBlinksAgainOnInput_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("focused");
        // clang-format off
        QTest::newRow("key") << "key" << "txtTime";
        QTest::newRow("click") << "click" << "txtTime";
        QTest::newRow("input method") << "commit" << "txtTime";
        QTest::newRow("Tab to the other box") << "tab" << "txtDate";
        QTest::newRow("window deactivated and activated") << "activation" << "txtTime";
        // clang-format on
    }
    void caretBlinksAgainOnInput() {
        QFETCH(QString, input);
        QFETCH(QString, focused);
        const ShortFlashTime flash(kShortFlashTime);
        const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
        const ShortBlinkTimeout shorter(std::chrono::milliseconds(5 * flashTime));
        Harness h(timer::program);
        QLineEdit* e = box(h, "txtTime");
        QTRY_VERIFY_WITH_TIMEOUT(timersOf(e).isEmpty(), 10000);
        QVERIFY(caretShown(e));
        if (input == "key")
            type(h, "1");
        else if (input == "click")
            h.click("txtTime");
        else if (input == "commit")
            commit("时");
        else if (input == "tab")
            key(h, Qt::Key_Tab);
        else {
            QWidget other;
            other.show();
            other.activateWindow();
            QTRY_VERIFY(!h.window()->isActiveWindow());
            QVERIFY(timersOf(e).isEmpty());
            h.window()->activateWindow();
            QTRY_VERIFY(h.window()->isActiveWindow());
        }
        QLineEdit* now = box(h, focused.toUtf8().constData());
        QTRY_COMPARE(QApplication::focusWidget(), now);
        QVERIFY(blinks(now, flashTime));
        QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), flashTime);
        QTRY_VERIFY_WITH_TIMEOUT(timersOf(now).isEmpty(), 10000);
        QCOMPARE(caretShown(now), !now->hasSelectedText());  // Tab selects the whole text, which hides the caret
        QVERIFY(timersOf(e).isEmpty());
    }

    // A new text repaints only what changed, and what the window shows is what painting it
    // whole would: texts of the same and of another length, longer than the box, right to left,
    // Chinese, with the caret moved or text selected first, with and without the focus.
    void setTextMatchesAWholeRepaint_data() {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("before");  // what is done to the box first
        for (const bool focused : {true, false}) {
            const QString f = focused ? "" : ", unfocused";
            const QString home = focused ? "Home" : "";
            const QString all = focused ? "select all" : "";
            // clang-format off
            QTest::addRow("same length%s", qPrintable(f)) << QStringList{"09:05:06", "09:05:07", "09:05:59", "09:06:00", "19:59:59"} << "";
            QTest::addRow("another length%s", qPrintable(f)) << QStringList{"9:05:06", "10:05:06", "1", "", "下午 1:05:06"} << "";
            QTest::addRow("longer than the box%s", qPrintable(f)) << QStringList{"09:05:06", "0123456789012345678901234567890123", "09:05:07", "0123456789012345678901234567890124", "星期一 二〇二九年八月五日 上午九时零五分"} << "";
            QTest::addRow("right to left%s", qPrintable(f)) << QStringList{"09:05:06", "שלום 09:05:07", "09:05:08", "مرحبا 09:05:09", "09:05:10"} << "";
            QTest::addRow("Chinese%s", qPrintable(f)) << QStringList{"09:05:06", "九时五分六秒", "九时五分七秒", "09:05:07", "九時"} << "";
            QTest::addRow("caret moved first%s", qPrintable(f)) << QStringList{"09:05:07", "09:05:08"} << home;
            QTest::addRow("text selected first%s", qPrintable(f)) << QStringList{"09:05:07", "09:05:08"} << all;
            // clang-format on
        }
    }
    void setTextMatchesAWholeRepaint() {
        QFETCH(QStringList, texts);
        QFETCH(QString, before);
        const bool focused = !QByteArray(QTest::currentDataTag()).endsWith("unfocused");
        Harness h(timer::program, {{2029, 8, 5}, {9, 5, 6}});
        g_box = dynamic_cast<TextBoxWidget*>(h.widget("txtTime"));
        QVERIFY(g_box);
        if (!focused) h.widget("cmdExit")->setFocus();
        QCOMPARE(g_box->hasFocus(), focused);
        if (before == "Home") key(h, Qt::Key_Home);
        if (before == "select all") key(h, Qt::Key_A, Qt::ControlModifier);
        label_checks::settle();
        QCOMPARE(label_checks::shown(h.window()), label_checks::repaintedWhole(h.window()));
        for (const QString& text : texts) {
            g_text = text;
            h.session().deliver(setBoxText);
            label_checks::settle();
            QCOMPARE(g_box->text(), text);
            QCOMPARE(label_checks::shown(h.window()), label_checks::repaintedWhole(h.window()));
        }
    }

    // A tick's repaint inside the box takes the box's panel from the picture kept of it: the
    // frames are what the style painting the whole window gives, in every look the panel has.
    void ticksMatchAWholeRepaintInEveryLook_data() {
        QTest::addColumn<QString>("look");
        QTest::addColumn<bool>("focused");
        for (const bool focused : {true, false})
            for (const char* look : {"Fusion", "Windows", "dark palette", "disabled", "window inactive"})
                QTest::addRow("%s%s", look, focused ? "" : ", unfocused") << QString(look) << focused;
    }
    void ticksMatchAWholeRepaintInEveryLook() {
        QFETCH(QString, look);
        QFETCH(bool, focused);
        const label_checks::PaletteKept palette;
        struct StyleKept {
            QString name = QApplication::style()->name();
            ~StyleKept() { QApplication::setStyle(name); }
        } style;
        if (look == "Fusion" || look == "Windows") QVERIFY(QApplication::setStyle(look));
        if (look == "dark palette") QApplication::setPalette(label_checks::darkPalette());
        Harness h(timer::program, {{2029, 8, 5}, {9, 59, 57}});
        QLineEdit* e = box(h, "txtTime");
        if (look == "disabled") e->setEnabled(false);
        if (!focused) h.widget("cmdExit")->setFocus();
        QWidget other;
        if (look == "window inactive") {
            other.show();
            other.activateWindow();
            QTRY_VERIFY(!h.window()->isActiveWindow());
        }
        QCOMPARE(e->hasFocus(), focused && look != "disabled" && look != "window inactive");
        label_checks::verifyFramesMatchWholeRepaint(h, "tmrTime", 4);
    }

    // A new application style once shown: the boxes take it as a box built under it has it.
    void boxesFollowANewStyle() {
        struct StyleKept {
            QString name = QApplication::style()->name();
            ~StyleKept() { QApplication::setStyle(name); }
        } style;
        QVERIFY(QApplication::setStyle("Fusion"));
        QImage changed;
        {
            Harness before(timer::program, {{2029, 8, 5}, {9, 59, 57}});
            label_checks::settle();
            QVERIFY(QApplication::setStyle("Windows"));
            label_checks::settle();
            changed = box(before, "txtDate")->grab().toImage();
        }
        Harness built(timer::program, {{2029, 8, 5}, {9, 59, 57}});
        label_checks::settle();
        QCOMPARE(changed, box(built, "txtDate")->grab().toImage());
    }

    // A tick repaints the changed digit and the caret of the time box, and the form behind
    // them, nothing else: under 1.5 kB of pixels at 32 bits, not the whole box.
    void tickRepaintsOnlyTheChangedDigit_data() {
        QTest::addColumn<bool>("focused");
        QTest::newRow("focused") << true;
        QTest::newRow("unfocused") << false;
    }
    void tickRepaintsOnlyTheChangedDigit() {
        QFETCH(bool, focused);
        Harness h(timer::program, {{2029, 8, 5}, {9, 5, 6}});
        QLineEdit* e = box(h, "txtTime");
        if (!focused) h.widget("cmdExit")->setFocus();
        const auto painted = label_checks::repaintedByTick(h, "tmrTime");
        QCOMPARE(e->text(), QString("09:05:07"));
        QVERIFY(painted.count("txtTime"));
        const QRegion inBox = painted.at("txtTime");
        for (const auto& [name, region] : painted) {
            QVERIFY2(name == "txtTime" || name == "Form1", qPrintable(name));
            if (name == "Form1") QCOMPARE(region, inBox.translated(e->pos()));
        }
        const QRect r = inBox.boundingRect();
        // Right of "09:05:", whose cells did not change.
        const int unchanged = e->fontMetrics().horizontalAdvance("09:05:");
        QVERIFY2(r.left() >= unchanged, qPrintable(QString("%1 < %2").arg(r.left()).arg(unchanged)));
        QVERIFY(e->rect().contains(r));
        QVERIFY2(r.width() * r.height() * 4 <= 1536, qPrintable(QString("%1x%2").arg(r.width()).arg(r.height())));
    }

    // A dark desktop palette, from the start or switched to at run time, and back to a light one.
    void textIsReadableOnEveryPalette_data() { label_checks::addPaletteRows(); }
    void textIsReadableOnEveryPalette() {
        label_checks::verifyReadableAcrossPalettes(timer::program, [](Harness& h) { h.tickSecond("tmrTime"); });
    }
};

QTEST_MAIN(TimerTest)
#include "tst_timer.moc"
