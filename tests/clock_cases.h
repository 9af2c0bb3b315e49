// Cases that timer and tickboard share: the time and date filled before the first display, a
// beep a tick, and the date kept across midnight while the time goes on.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "harness.h"

namespace clock_cases {

inline forms::DateTime at(const QDateTime& t) {
    return {{t.date().year(), t.date().month(), t.date().day()},
            {t.time().hour(), t.time().minute(), t.time().second()}};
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
