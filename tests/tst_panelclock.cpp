// panelclock's real form under the offscreen platform, with a settable clock.
#include <QApplication>
#include <QImageReader>
#include <QLabel>
#include <QTest>

#include <cstring>

#include "harness.h"
#include "label_checks.h"
#include "program.h"

using forms::testing::Harness;

namespace {

// Compared for exact equality with grabbed pixels, so it has to be the very colour the panel is
// painted in.
const QColor kPanel(128, 255, 255);
// The labels that start empty and are filled by the timer or the buttons. Label1 is left out: it
// is the panel itself, with a fixed caption.
const char* const kValueLabels[] = {"Label2", "Label3", "Label4", "Label5"};

QString caption(const Harness& h, const char* name) { return h.as<QLabel>(name)->text(); }

// A control's rectangle as the layout stores it, in pixels.
QRect storedRect(const char* name) {
    // The layout counts 15 units to a pixel, so a stored width of 1005 gives 67. Integer division
    // drops any remainder.
    for (const forms::Control& c : panelclock::layout.controls)
        if (std::strcmp(c.name, name) == 0) return {c.left / 15, c.top / 15, c.width / 15, c.height / 15};
    // A mistyped name stops the run here. An empty rectangle instead would hold no ink and let the
    // check for an unseen label pass.
    qFatal("no control %s", name);
}

// Pixels of r that are not the panel's colour: whatever is drawn there.
int ink(const QImage& img, QRect r) {
    int n = 0;
    // bottom() and right() of a QRect are the last pixels inside it, hence <= in both loops.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += img.pixelColor(x, y) != kPanel;
    return n;
}

// A snapshot of the panel's and the value labels' captions, so that a test can compare the whole
// display before and after a click.
QStringList captions(const Harness& h) {
    QStringList out;
    for (const char* name : {"Label1", "Label2", "Label3", "Label4", "Label5"}) out << caption(h, name);
    return out;
}

// Clicks a button that must leave the program running. A failed QVERIFY returns only from this
// helper: the test is marked as failed, but its caller carries on with the next line.
void press(const char* button, Harness& h) {
    h.click(button);
    QVERIFY(!h.ended());
}

}  // namespace

class PanelclockTest : public QObject {
    Q_OBJECT
private slots:
    // Partial repaints across a carry of every digit leave what a whole repaint would draw.
    void framesAcrossACarryMatchAWholeRepaint() {
        // The third second takes 09:59:59 to 10:00:00, where all six digits change at once. Both
        // buttons are pressed first so that the date and weekday are on show too.
        Harness h(panelclock::program, {{2029, 8, 5}, {9, 59, 57}});
        press("Command1", h);
        press("Command2", h);
        label_checks::verifyFramesMatchWholeRepaint(h, "Timer1", 5);
    }

    void coveredPaintsNothingUntilUncovered() {
        Harness h(panelclock::program, {{2029, 8, 5}, {9, 59, 58}});
        label_checks::verifyCoveredPaintsNothingUntilUncovered(h, "Timer1", 0);
    }

    // An empty label must be invisible, not just without text, so pixels are counted in its stored
    // rectangle. The last loop looks at the same rectangles once they are filled, which shows that
    // the first one was looking in the right place.
    void startsWithOnlyTheTime() {
        Harness h(panelclock::program, {{2005, 8, 11}, {9, 5, 6}});
        QImage img = h.window()->grab().toImage();
        for (const char* name : kValueLabels) {
            QCOMPARE(caption(h, name), QString());            // the time too, during the first second
            QVERIFY2(ink(img, storedRect(name)) == 0, name);  // nothing to see against the panel
        }
        // A tick fills the time and nothing else; 9:05:06 plus one second also shows that hours
        // and minutes keep their leading zero.
        h.tickSecond("Timer1");
        QCOMPARE(caption(h, "Label4"), QString("现在的时间是：09:05:07"));
        QCOMPARE(caption(h, "Label2"), QString());
        QCOMPARE(caption(h, "Label3"), QString());
        QCOMPARE(caption(h, "Label5"), QString());
        press("Command1", h);
        press("Command2", h);
        img = h.window()->grab().toImage();
        for (const char* name : kValueLabels) QVERIFY2(ink(img, storedRect(name)) > 0, name);
        QCOMPARE(h.beeps.count, 0);
    }

    // Second 60 has to be set by hand, so the clock is assigned directly and tick() runs the timer
    // on that value. The caption goes 23:59:59, 23:59:59, 00:00:00, and a press during the leap
    // second still gives the 31st.
    void leapSecondIsShownAsTheSecondBefore() {
        Harness h(panelclock::program, {{2016, 12, 31}, {23, 59, 59}});
        h.tick("Timer1");
        h.clock.value = {{2016, 12, 31}, {23, 59, 60}};
        h.tick("Timer1");
        QVERIFY2(!h.ended(), h.error().c_str());
        QCOMPARE(caption(h, "Label4"), QString("现在的时间是：23:59:59"));
        press("Command1", h);  // the date of the leap second
        QCOMPARE(caption(h, "Label3"), QString("31"));
        h.clock.value = {{2017, 1, 1}, {0, 0, 0}};
        h.tick("Timer1");
        QCOMPARE(caption(h, "Label4"), QString("现在的时间是：00:00:00"));
    }

    // Weekdays count from Sunday as 0, so Thursday is 4 and Saturday 6. The rows cover both ends
    // of that range, and months of one and two digits, which are written without a leading zero.
    void buttonsShowDateAndWeekday_data() {
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("m");
        QTest::addColumn<int>("d");
        QTest::addColumn<QString>("yearMonth");
        QTest::addColumn<QString>("week");
        // clang-format off
        QTest::newRow("Thursday 11 August 2005") << 2005 << 8 << 11 << "今天的日期是：2005年8月" << "星期4";
        QTest::newRow("Sunday 5 August 2029") << 2029 << 8 << 5 << "今天的日期是：2029年8月" << "星期0";
        QTest::newRow("Saturday 31 December 2005") << 2005 << 12 << 31 << "今天的日期是：2005年12月" << "星期6";
        QTest::newRow("Monday 1 January 2024") << 2024 << 1 << 1 << "今天的日期是：2024年1月" << "星期1";
        // clang-format on
    }
    void buttonsShowDateAndWeekday() {
        QFETCH(int, y);
        QFETCH(int, m);
        QFETCH(int, d);
        QFETCH(QString, yearMonth);
        QFETCH(QString, week);
        Harness h(panelclock::program, {{y, m, d}, {10, 0, 0}});
        press("Command1", h);
        QCOMPARE(caption(h, "Label2"), yearMonth);
        QCOMPARE(caption(h, "Label3"), QString::number(d));
        // Each button fills only its own labels: the weekday stays empty after Command1, and
        // Command2 later leaves the date as it was.
        QCOMPARE(caption(h, "Label5"), QString());
        press("Command2", h);
        QCOMPARE(caption(h, "Label5"), week);
        QCOMPARE(caption(h, "Label2"), yearMonth);
        QCOMPARE(h.beeps.count, 0);
    }

    void valuesStayUntilPressedAgain() {
        Harness h(panelclock::program, {{2005, 12, 31}, {23, 59, 59}});
        press("Command1", h);
        press("Command2", h);
        // This second carries the clock into 1 January 2006. Only the time follows; the date and
        // weekday were read when the buttons were pressed and stay at 31 December until the next
        // press.
        h.tickSecond("Timer1");
        QCOMPARE(caption(h, "Label4"), QString("现在的时间是：00:00:00"));
        QCOMPARE(caption(h, "Label2"), QString("今天的日期是：2005年12月"));
        QCOMPARE(caption(h, "Label3"), QString("31"));
        QCOMPARE(caption(h, "Label5"), QString("星期6"));
        press("Command1", h);
        press("Command2", h);
        // The second press reads the clock again, and year, month, day and weekday all move
        // together: 1 January 2006 is a Sunday, so 0.
        QCOMPARE(caption(h, "Label2"), QString("今天的日期是：2006年1月"));
        QCOMPARE(caption(h, "Label3"), QString("1"));
        QCOMPARE(caption(h, "Label5"), QString("星期0"));
        h.tickSecond("Timer1");
        QCOMPARE(caption(h, "Label4"), QString("现在的时间是：00:00:01"));
        QCOMPARE(h.beeps.count, 0);
    }

    void clicksOnPanelAndFormDoNothing_data() {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QString>("under");
        // clang-format off
        QTest::newRow("panel caption") << QPoint(153, 50) << "Label1";
        QTest::newRow("panel, empty middle") << QPoint(60, 180) << "Label1";
        QTest::newRow("panel border") << QPoint(15, 150) << "Label1";
        QTest::newRow("form, top-left corner") << QPoint(3, 3) << "Form1";
        QTest::newRow("form, between buttons") << QPoint(129, 330) << "Form1";
        QTest::newRow("form, bottom-right corner") << QPoint(305, 353) << "Form1";
        // clang-format on
    }
    void clicksOnPanelAndFormDoNothing() {
        QFETCH(QPoint, at);
        QFETCH(QString, under);
        Harness h(panelclock::program);
        // childAt() gives null where only the form lies under the point, hence the fallback to the
        // window's own name. Checking this first ties each row to the control it names, so a moved
        // control fails here and doesn't quietly turn the click into a different test.
        QWidget* target = h.window()->childAt(at);
        QCOMPARE(target ? target->objectName() : h.window()->objectName(), under);
        const QStringList before = captions(h);
        h.clickAt(at);
        QVERIFY(!h.ended());
        QCOMPARE(captions(h), before);
        QCOMPARE(h.beeps.count, 0);
    }

    void endButtonEndsAtOnce() {
        Harness h(panelclock::program);
        h.click("Command3");
        QVERIFY(h.ended());
        // Code 0 with no error text tells a normal end from one caused by a failure.
        QCOMPARE(h.exitCode(), 0);
        QCOMPARE(h.error(), std::string());
        h.tickSecond("Timer1");
        QCOMPARE(caption(h, "Label4"), QString());  // nothing runs after the end
    }

    void keyboard_data() {
        QTest::addColumn<int>("tabs");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("focused");
        // clang-format off
        QTest::newRow("Space on Command1") << 0 << int(Qt::Key_Space) << "Command1";
        QTest::newRow("Return on Command1") << 0 << int(Qt::Key_Return) << "Command1";
        QTest::newRow("Tab, Space on Command2") << 1 << int(Qt::Key_Space) << "Command2";
        QTest::newRow("Tab, keypad Enter on Command2") << 1 << int(Qt::Key_Enter) << "Command2";
        QTest::newRow("Tab twice, Space on Command3") << 2 << int(Qt::Key_Space) << "Command3";
        QTest::newRow("Tab twice, Return on Command3") << 2 << int(Qt::Key_Return) << "Command3";
        QTest::newRow("Tab three times comes back to Command1") << 3 << int(Qt::Key_Space) << "Command1";
        // clang-format on
    }
    void keyboard() {
        QFETCH(int, tabs);
        QFETCH(int, key);
        QFETCH(QString, focused);
        Harness h(panelclock::program, {{2029, 8, 5}, {9, 0, 0}});
        QCOMPARE(QApplication::focusWidget(), h.widget("Command1"));
        // Entry 0 is the focus at the start, so entry i + 1 is where the Tab number i + 1 leads.
        // The last entry is the wrap back to Command1; a row with more than three tabs would need
        // a longer list.
        const QStringList order{"Command1", "Command2", "Command3", "Command1"};
        for (int i = 0; i < tabs; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), order[i + 1]);
        }
        QCOMPARE(QApplication::focusWidget()->objectName(), focused);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(h.ended(), focused == "Command3");
        if (h.ended()) return;
        // The key must press the focused button and no other: with Command1 the day appears and
        // the weekday stays empty, with Command2 the reverse.
        QCOMPARE(caption(h, "Label3"), focused == "Command1" ? QString("5") : QString());
        QCOMPARE(caption(h, "Label5"), focused == "Command2" ? QString("星期0") : QString());
    }

    void formAndPanel() {
        Harness h(panelclock::program);
        QWidget* w = h.window();
        QCOMPARE(w->size(), QSize(307, 355));
        QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(w->windowTitle(), QString("Form1"));
        const QRect panel = h.widget("Label1")->geometry();
        // The last row of the panel is 39 + 268 - 1 = 306, which leaves a gap above the buttons at
        // 320.
        QCOMPARE(panel, QRect(15, 39, 273, 268));
        // The buttons in a row below the panel, left to right.
        QCOMPARE(h.widget("Command1")->geometry(), QRect(56, 320, 67, 21));
        QCOMPARE(h.widget("Command2")->geometry(), QRect(136, 320, 67, 21));
        QCOMPARE(h.widget("Command3")->geometry(), QRect(216, 320, 67, 21));

        const QImage img = w->grab().toImage();
        // A single fixed border on all four sides, the panel's colour inside.
        for (QPoint p : {panel.topLeft(), panel.bottomRight(), QPoint(panel.left(), 150), QPoint(panel.right(), 150),
                         QPoint(60, panel.top()), QPoint(60, panel.bottom())})
            QVERIFY2(img.pixelColor(p).lightness() < 80, qPrintable(QString("border at %1,%2").arg(p.x()).arg(p.y())));
        // One pixel in from either side the panel's colour has already begun, so the border is
        // exactly one pixel wide there.
        QCOMPARE(img.pixelColor(panel.left() + 1, 150), kPanel);
        QCOMPARE(img.pixelColor(panel.right() - 1, 150), kPanel);
        // The caption centred along the top edge.
        const QRect band(panel.left() + 1, panel.top() + 1, panel.width() - 2,
                         QFontMetrics(h.widget("Label1")->font()).height());
        int left = INT_MAX, right = -1, top = INT_MAX;
        // Finds the outermost columns and the top row of whatever is drawn in the band.
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x <= band.right(); ++x)
                if (img.pixelColor(x, y) != kPanel)
                    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y);
        QVERIFY(right > left + 60);  // four characters
        // The panel spans columns 15 to 287, with its middle at 151; the middle of the ink may be
        // up to 3 pixels off, since glyphs don't fill their cells evenly.
        QVERIFY(std::abs((left + right) / 2.0 - (panel.left() + panel.right()) / 2.0) <= 3);
        QVERIFY(top - panel.top() < 12);
    }

    void iconInBothSizes() {
        Harness h(panelclock::program);
        const QIcon icon = h.window()->windowIcon();
        const QList<QSize> sizes = icon.availableSizes();
        QVERIFY(sizes.contains(QSize(32, 32)));
        QVERIFY(sizes.contains(QSize(16, 16)));
        // Each size is its own drawing, not the other one scaled.
        QImageReader reader(":/panelclock/clock.ico");
        // Both images are brought to one format first, because QImage's comparison takes the
        // format into account as well as the pixels.
        for (int i = 0; i < reader.imageCount(); ++i) {
            QVERIFY(reader.jumpToImage(i));
            const QImage stored = reader.read().convertToFormat(QImage::Format_ARGB32);
            const QImage shown = icon.pixmap(stored.size()).toImage().convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(shown, stored);
        }
        // Also catches an icon that can't be read: it would report no images, and the loop above
        // would pass without comparing any.
        QCOMPARE(reader.imageCount(), 2);
    }

    // Every day, month and weekday the value labels can show, and the fixed title.
    void everyCaptionInkInsideItsLabel_data() {
        QTest::addColumn<int>("m");
        QTest::addColumn<int>("d");
        // The 31 days of January cover every day number and, being more than a week, every
        // weekday. The other months need one row each, on the 28th, a day they all have.
        for (int d = 1; d <= 31; ++d) QTest::addRow("January %d", d) << 1 << d;
        for (int m = 2; m <= 12; ++m) QTest::addRow("month %d", m) << m << 28;
    }
    void everyCaptionInkInsideItsLabel() {
        QFETCH(int, m);
        QFETCH(int, d);
        Harness h(panelclock::program, {{2029, m, d}, {20, 48, 7}});
        press("Command1", h);
        press("Command2", h);
        h.tickSecond("Timer1");
        // A label without text has no ink that could stick out, so each one must be filled before
        // the ink check means anything.
        for (const char* name : kValueLabels) QVERIFY2(!caption(h, name).isEmpty(), name);
        label_checks::verifyInkInside(h);
    }

    void valueLabelsFitTheirTextInFrontOfThePanel() {
        Harness h(panelclock::program, {{2005, 8, 11}, {23, 59, 58}});
        press("Command1", h);
        press("Command2", h);
        h.tickSecond("Timer1");
        const QRect inside = h.widget("Label1")->geometry().adjusted(1, 1, -1, -1);
        // Sizes measured once with these texts (offscreen platform, the stored faces installed).
        const struct {
            const char* name;
            QString text;
            QSize size;
        } values[] = {
            {"Label2", "今天的日期是：2005年8月", {244, 20}},  // 15 pt bold
            {"Label3", "11", {96, 97}},                        // 72 pt
            {"Label4", "现在的时间是：23:59:59", {220, 20}},   // 15 pt
            {"Label5", "星期4", {63, 24}},                     // 18 pt bold
        };
        for (const auto& [name, text, size] : values) {
            const auto* l = h.as<QLabel>(name);
            QCOMPARE(l->text(), text);
            QCOMPARE(l->pos(), storedRect(name).topLeft());
            QCOMPARE(l->size(), size);
            QVERIFY2(inside.contains(l->geometry()), name);
            QCOMPARE(h.window()->childAt(l->geometry().center()), l);
        }
    }

    // A dark desktop palette, from the start or switched to at run time, and back to a light one.
    void textIsReadableOnEveryPalette_data() { label_checks::addPaletteRows(); }
    void textIsReadableOnEveryPalette() {
        // The callback fills the value labels, which start empty, so that there is text to judge
        // in each of them.
        label_checks::verifyReadableAcrossPalettes(panelclock::program, [](Harness& h) {
            press("Command1", h);
            press("Command2", h);
            h.tickSecond("Timer1");
        });
    }
};

QTEST_MAIN(PanelclockTest)
#include "tst_panelclock.moc"
