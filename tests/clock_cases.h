// Cases that timer and tickboard share: the time and date filled before the first display, a
// beep a tick, and the date kept across midnight while the time goes on.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <cstdio>

#include "harness.h"

namespace clock_cases {

inline forms::DateTime at(const QDateTime& t) {
    return {{t.date().year(), t.date().month(), t.date().day()},
            {t.time().hour(), t.time().minute(), t.time().second()}};
}

// A clock reading "yyyy-mm-dd hh:mm:ss" as the C library gives it: second 60 is a leap second.
inline forms::DateTime reading(const QString& text) {
    forms::DateTime t;
    const int n = std::sscanf(qPrintable(text), "%d-%d-%d %d:%d:%d", &t.date.year, &t.date.month, &t.date.day,
                              &t.time.hour, &t.time.minute, &t.time.second);
    if (n != 6) qFatal("not a clock reading: %s", qPrintable(text));
    return t;
}

inline QString shown(QWidget* w) {
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    return {};
}

// What two controls show at the moment the window is first shown.
class FirstShow : public QObject {
public:
    FirstShow(QWidget* window, QWidget* a, QWidget* b) : a_(a), b_(b) { window->installEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Show && texts.isEmpty()) texts = {shown(a_), shown(b_)};
        return false;
    }

private:
    QWidget* a_;
    QWidget* b_;
};

inline void rows() {
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QString>("shownTime");
    QTest::addColumn<QString>("shownDate");
    QTest::addColumn<QString>("lastTime");
    // clang-format off
    QTest::newRow("morning") << QDateTime({2005, 8, 11}, {9, 5, 6}) << 1 << "09:05:06" << "2005/8/11" << "09:05:07";
    QTest::newRow("afternoon, 24-hour") << QDateTime({2029, 8, 5}, {13, 59, 59}) << 1 << "13:59:59" << "2029/8/5" << "14:00:00";
    QTest::newRow("across midnight") << QDateTime({2029, 8, 4}, {23, 59, 58}) << 3 << "23:59:58" << "2029/8/4" << "00:00:01";
    QTest::newRow("across the year end") << QDateTime({2024, 12, 31}, {23, 59, 59}) << 2 << "23:59:59" << "2024/12/31" << "00:00:01";
    QTest::newRow("leap day at midnight") << QDateTime({2024, 2, 29}, {0, 0, 0}) << 1 << "00:00:00" << "2024/2/29" << "00:00:01";
    // clang-format on
}

// One row of rows(), for the program's timer and its time and date controls.
inline void run(const forms::Program& program, const char* timer, const char* time, const char* date) {
    QFETCH(QDateTime, start);
    QFETCH(int, ticks);
    QFETCH(QString, shownTime);
    QFETCH(QString, shownDate);
    QFETCH(QString, lastTime);
    forms::testing::Harness h(program, at(start), 1, false);
    FirstShow first(h.window(), h.widget(time), h.widget(date));
    h.start();
    QCOMPARE(first.texts, QStringList({shownTime, shownDate}));
    QCOMPARE(h.beeps.count, 0);
    for (int i = 1; i <= ticks; ++i) {
        h.tickSecond(timer);
        QCOMPARE(h.beeps.count, i);
    }
    QCOMPARE(shown(h.widget(time)), lastTime);
    QCOMPARE(shown(h.widget(date)), shownDate);
}

// A leap second is a second like any other: shown as the one before it, at the start and at a tick.
inline void leapRows() {
    QTest::addColumn<QStringList>("readings");  // the clock at the start, then at each tick
    QTest::addColumn<QStringList>("times");     // the time shown at the first display, then after each tick
    QTest::addColumn<QString>("date");
    // clang-format off
    QTest::newRow("at a tick") << QStringList{"2016-12-31 23:59:59", "2016-12-31 23:59:60", "2017-01-01 00:00:00"}
                               << QStringList{"23:59:59", "23:59:59", "00:00:00"} << "2016/12/31";
    QTest::newRow("at the start") << QStringList{"2016-12-31 23:59:60", "2017-01-01 00:00:00", "2017-01-01 00:00:01"}
                                  << QStringList{"23:59:59", "00:00:00", "00:00:01"} << "2016/12/31";
    QTest::newRow("local, east of UTC") << QStringList{"2017-01-01 07:59:60", "2017-01-01 08:00:00"}
                                        << QStringList{"07:59:59", "08:00:00"} << "2017/1/1";
    // clang-format on
}

inline void leapRun(const forms::Program& program, const char* timer, const char* timeBox, const char* dateBox) {
    QFETCH(QStringList, readings);
    QFETCH(QStringList, times);
    QFETCH(QString, date);
    forms::testing::Harness h(program, reading(readings[0]), 1, false);
    FirstShow first(h.window(), h.widget(timeBox), h.widget(dateBox));
    h.start();
    QVERIFY2(!h.ended(), h.error().c_str());
    QCOMPARE(first.texts, QStringList({times[0], date}));
    for (qsizetype i = 1; i < readings.size(); ++i) {
        h.clock.value = reading(readings[i]);
        h.tick(timer);
        QVERIFY2(!h.ended(), h.error().c_str());
        QCOMPARE(h.beeps.count, int(i));
        QCOMPARE(shown(h.widget(timeBox)), times[i]);
    }
    QCOMPARE(shown(h.widget(dateBox)), date);
}

// One row of a layout table (name, rect, caption): the control stands there, shows its caption,
// and stays put however the window is resized.
inline void layoutAndResize(const forms::Program& program) {
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    QFETCH(QString, caption);
    forms::testing::Harness h(program, {{2029, 8, 5}, {9, 0, 0}});
    QWidget* w = h.widget(name.toUtf8().constData());
    QVERIFY(w);
    if (auto* l = qobject_cast<QLabel*>(w)) QCOMPARE(l->text(), caption);
    if (auto* b = qobject_cast<QAbstractButton*>(w)) QCOMPARE(b->text(), caption);
    QCOMPARE(h.window()->size(), QSize(312, 213));
    QCOMPARE(w->geometry(), rect);
    for (QSize s : {QSize(640, 480), QSize(150, 100), QSize(312, 213)}) {
        h.window()->resize(s);
        QApplication::processEvents();
        QCOMPARE(h.window()->size(), s);
        QCOMPARE(w->geometry(), rect);
    }
}

}  // namespace clock_cases
