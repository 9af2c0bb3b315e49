// mouthclock's real form under the offscreen platform, with a settable clock.
#include <QApplication>
#include <QLabel>
#include <QTest>

#include "harness.h"
#include "label_checks.h"
#include "program.h"

using forms::testing::Harness;

namespace {
QString caption(const Harness& h, const char* name) { return h.as<QLabel>(name)->text(); }
}  // namespace

class MouthclockTest : public QObject {
    Q_OBJECT
private slots:
    // Partial repaints across a carry of every digit leave what a whole repaint would draw.
    void framesAcrossACarryMatchAWholeRepaint() {
        Harness h(mouthclock::program, {{2029, 8, 5}, {9, 59, 57}});
        label_checks::verifyFramesMatchWholeRepaint(h, "Timer1", 5);
    }

    void coveredPaintsNothingUntilUncovered() {
        Harness h(mouthclock::program, {{2029, 8, 5}, {9, 59, 58}});
        label_checks::verifyCoveredPaintsNothingUntilUncovered(h, "Timer1", 1);
    }

    // One digit changes: only its glyph is repainted, not the line nor the weekday beneath.
    void aTickRepaintsOnlyTheChangedDigit() {
        Harness h(mouthclock::program, {{2029, 8, 5}, {9, 0, 0}});
        h.tickSecond("Timer1");
        const auto painted = label_checks::repaintedByTick(h, "Timer1");
        const QRect r = painted.at("lblTime").boundingRect();
        QVERIFY2(!painted.count("LblWeek"), "the weekday beneath is left alone");
        QVERIFY2(r.width() <= 10 && r.height() <= 16, qPrintable(QString("%1x%2").arg(r.width()).arg(r.height())));
    }

    void dateLabelsFilledAtLoad_data() {
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("m");
        QTest::addColumn<int>("d");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("week");
        // clang-format off
        QTest::newRow("Sunday 5 August") << 2029 << 8 << 5 << "今天是：2029 年" << "8 月" << "星期0";
        QTest::newRow("Thursday 11 August") << 2005 << 8 << 11 << "今天是：2005 年" << "8 月" << "星期4";
        QTest::newRow("Saturday 31 December") << 2005 << 12 << 31 << "今天是：2005 年" << "12 月" << "星期6";
        QTest::newRow("Monday 1 January") << 2024 << 1 << 1 << "今天是：2024 年" << "1 月" << "星期1";
        // clang-format on
    }
    void dateLabelsFilledAtLoad() {
        QFETCH(int, y);
        QFETCH(int, m);
        QFETCH(int, d);
        QFETCH(QString, year);
        QFETCH(QString, month);
        QFETCH(QString, week);
        Harness h(mouthclock::program, {{y, m, d}, {10, 0, 0}});
        QCOMPARE(caption(h, "lblYear"), year);
        QCOMPARE(caption(h, "lblMonth"), month);
        QCOMPARE(caption(h, "lblDay"), QString::number(d));
        QCOMPARE(caption(h, "LblWeek"), week);
    }

    void timeLineEachTickWithOneBeep() {
        Harness h(mouthclock::program, {{2029, 8, 5}, {9, 5, 6}});
        QCOMPARE(caption(h, "lblTime"), QString("Label5"));  // the first second
        QCOMPARE(h.beeps.count, 0);
        const int widthBefore = h.widget("lblTime")->width();
        h.tickSecond("Timer1");
        QCOMPARE(caption(h, "lblTime"), QString("现在的时间是：09:05:07"));
        QCOMPARE(h.beeps.count, 1);
        QVERIFY(h.widget("lblTime")->width() > widthBefore);  // AutoSize follows the text
        // Seven full-width characters of 14 + 1 px and eight ASCII of 7 + 1 px, in bold.
        QCOMPARE(h.widget("lblTime")->size(), QSize(7 * 15 + 8 * 8, 14));
        QCOMPARE(h.widget("lblTime")->pos(), QPoint(56, 248));
        h.tickSecond("Timer1");
        QCOMPARE(caption(h, "lblTime"), QString("现在的时间是：09:05:08"));
        QCOMPARE(h.beeps.count, 2);
    }

    void acrossMidnightDateStays() {
        Harness h(mouthclock::program, {{2029, 8, 4}, {23, 59, 59}});
        h.tickSecond("Timer1");
        QCOMPARE(caption(h, "lblTime"), QString("现在的时间是：00:00:00"));
        QCOMPARE(caption(h, "lblDay"), QString("4"));
        QCOMPARE(caption(h, "LblWeek"), QString("星期6"));
    }

    void clicks_data() {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("ends");
        // clang-format off
        QTest::newRow("lblDay, transparent part") << QPoint(100, 200) << false;
        QTest::newRow("lblYear") << QPoint(60, 115) << false;
        QTest::newRow("LblWeek") << QPoint(200, 230) << false;
        QTest::newRow("picture, face") << QPoint(145, 40) << true;
        QTest::newRow("picture, white interior outside labels") << QPoint(240, 170) << true;
        QTest::newRow("white strip right") << QPoint(293, 100) << true;
        QTest::newRow("white strip bottom") << QPoint(150, 344) << true;
        // clang-format on
    }
    void clicks() {
        QFETCH(QPoint, at);
        QFETCH(bool, ends);
        Harness h(mouthclock::program);
        h.clickAt(at);
        QCOMPARE(h.ended(), ends);
        QCOMPARE(h.exitCode(), 0);
        if (ends) {
            h.tickSecond("Timer1");
            QCOMPARE(h.beeps.count, 0);  // nothing runs after the end
        }
    }

    void geometryAndPicture() {
        Harness h(mouthclock::program);
        QWidget* w = h.window();
        QCOMPARE(w->size(), QSize(297, 348));
        QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(w->windowTitle(), QString("时钟台历"));
        QCOMPARE(h.widget("lblDay")->geometry(), QRect(96, 128, 105, 97));
        QCOMPARE(h.widget("lblMonth")->geometry(), QRect(176, 112, 41, 25));
        const QImage img = w->grab().toImage();
        // The white strip: 7 pixels on the right, 8 at the bottom.
        for (QPoint p : {QPoint(290, 10), QPoint(296, 347), QPoint(10, 340), QPoint(150, 347)})
            QCOMPARE(img.pixelColor(p), QColor(Qt::white));
        // The picture at the top-left: its face is not white.
        int coloured = 0;
        for (int x = 0; x < 290; x += 5)
            for (int y = 0; y < 100; y += 5) coloured += img.pixelColor(x, y) != QColor(Qt::white);
        QVERIFY2(coloured > 100, "the face of the picture is drawn at the top");
    }

    void labelsAreTransparentOverThePicture() {
        Harness h(mouthclock::program, {{2029, 8, 5}, {9, 0, 0}});
        for (const char* name : {"lblYear", "lblMonth", "lblDay", "lblTime", "LblWeek"})
            QVERIFY2(!h.widget(name)->autoFillBackground(), name);
        const QImage img = h.window()->grab().toImage();
        // Inside lblDay's rectangle, right of the one-digit "5": the white interior shows through.
        QCOMPARE(img.pixelColor(190, 210), QColor(Qt::white));
        // The day number is drawn in its blue.
        bool blue = false;
        for (int x = 96; x < 160 && !blue; ++x)
            for (int y = 128; y < 225 && !blue; ++y) blue = img.pixelColor(x, y) == QColor(128, 128, 255);
        QVERIFY(blue);
    }

    // Every day number, month and weekday the labels can show, with a wide time of day.
    void everyCaptionInkInsideItsLabel_data() {
        QTest::addColumn<int>("m");
        QTest::addColumn<int>("d");
        for (int d = 1; d <= 31; ++d) QTest::addRow("January %d", d) << 1 << d;
        for (int m = 2; m <= 12; ++m) QTest::addRow("month %d", m) << m << 28;
    }
    void everyCaptionInkInsideItsLabel() {
        QFETCH(int, m);
        QFETCH(int, d);
        Harness h(mouthclock::program, {{2029, m, d}, {20, 48, 7}});
        h.tickSecond("Timer1");
        QCOMPARE(caption(h, "lblDay"), QString::number(d));
        label_checks::verifyInkInside(h);
    }

    // The stored size of an AutoSize label is the size of its first caption in the layout's face.
    void autoSizeLabelsTakeTheirStoredSizeAtLoad_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("stored");
        QTest::newRow("lblYear") << "lblYear" << QSize(48, 14);
        QTest::newRow("lblTime") << "lblTime" << QSize(48, 14);
    }
    void autoSizeLabelsTakeTheirStoredSizeAtLoad() {
        QFETCH(QString, name);
        QFETCH(QSize, stored);
        Harness h(mouthclock::program, {{2029, 8, 5}, {9, 0, 0}}, 1, false);
        label_checks::verifyStoredSize(h.widget(qPrintable(name)), stored);
    }

    // Digits are half an em, each 2 px wider in bold at a 96 px em: two of them fit the day
    // number's box.
    void dayNumberDigitsAreHalfAnEm() {
        Harness h(mouthclock::program, {{2029, 8, 25}, {9, 0, 0}});
        const auto* day = dynamic_cast<forms::detail::LabelWidget*>(h.widget("lblDay"));
        QVERIFY(day);
        QCOMPARE(day->line().em(), 96);
        QCOMPARE(day->line().advance(), 2 * (48 + 2));
        QVERIFY(day->line().advance() <= day->width());
    }

    void windowIsNotShownEmpty() {
        Harness h(mouthclock::program, {{2029, 8, 5}, {9, 0, 0}}, 1, false);
        QVERIFY(!h.window()->isVisible());
        h.start();
        QVERIFY(h.window()->isVisible());
        QCOMPARE(caption(h, "lblDay"), QString("5"));
    }

    // A dark desktop palette, from the start or switched to at run time, and back to a light one.
    void textIsReadableOnEveryPalette_data() { label_checks::addPaletteRows(); }
    void textIsReadableOnEveryPalette() {
        label_checks::verifyReadableAcrossPalettes(mouthclock::program, [](Harness& h) { h.tickSecond("Timer1"); });
    }
};

QTEST_MAIN(MouthclockTest)
#include "tst_mouthclock.moc"
