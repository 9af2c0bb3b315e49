// The real wall clock under jumps and time-zone changes, driven by libfaketime through a
// timestamp file, with mouthclock's real form and timers.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <ctime>

#include "harness.h"
#include "program.h"

using forms::testing::Harness;

namespace {

void setWallClock(const char* stamp) {
    QFile f(QString::fromLocal8Bit(qgetenv("FAKETIME_TIMESTAMP_FILE")));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(stamp);
}

QString timeLine(const Harness& h) { return h.as<QLabel>("lblTime")->text(); }

}  // namespace

class ClockFaults : public QObject {
    Q_OBJECT

    std::unique_ptr<Harness> form(bool runTimers = false) {
        auto h = std::make_unique<Harness>(mouthclock::program, forms::DateTime{}, 1, true, runTimers);
        forms::detail::services().clock = &forms::detail::systemClock();
        return h;
    }

private slots:
    void initTestCase() {
        if (qgetenv("FAKETIME_TIMESTAMP_FILE").isEmpty()) QSKIP("runs under libfaketime only");
        setWallClock("2029-08-05 09:00:00");  // frozen, in UTC
        qputenv("TZ", "UTC");
    }

    void wallClockJumps_data() {
        QTest::addColumn<QByteArray>("stamp");
        QTest::addColumn<QString>("shown");
        // clang-format off
        QTest::newRow("forward an hour") << QByteArray("2029-08-05 10:00:00") << "现在的时间是：10:00:00";
        QTest::newRow("forward past midnight") << QByteArray("2029-08-06 00:00:05") << "现在的时间是：00:00:05";
        QTest::newRow("back a day") << QByteArray("2029-08-04 08:30:00") << "现在的时间是：08:30:00";
        // clang-format on
    }
    void wallClockJumps() {
        QFETCH(QByteArray, stamp);
        QFETCH(QString, shown);
        setWallClock("2029-08-05 09:00:00");
        auto h = form();
        h->tick("Timer1");
        QCOMPARE(timeLine(*h), QString("现在的时间是：09:00:00"));
        setWallClock(stamp.constData());
        h->tick("Timer1");
        QCOMPARE(timeLine(*h), shown);
    }

    void timeZoneSetWhileRunning() {
        setWallClock("2029-08-05 09:00:00");
        auto h = form();
        h->tick("Timer1");
        QCOMPARE(timeLine(*h), QString("现在的时间是：09:00:00"));
        qputenv("TZ", "Asia/Tokyo");
        h->tick("Timer1");
        QCOMPARE(timeLine(*h), QString("现在的时间是：18:00:00"));
        qputenv("TZ", "UTC");
    }

    void zoneFileReplacedWhileRunning() {
        QTemporaryDir dir;
        const QString zone = dir.filePath("localtime");
        QVERIFY(QFile::copy("/usr/share/zoneinfo/UTC", zone));
        qputenv("TZ", (":" + zone).toLocal8Bit());
        setWallClock("2029-08-05 09:00:00");
        auto h = form();
        h->tick("Timer1");
        QCOMPARE(timeLine(*h), QString("现在的时间是：09:00:00"));
        // Swapped the way package managers do it: a new file renamed over the old one.
        QVERIFY(QFile::copy("/usr/share/zoneinfo/Asia/Tokyo", zone + ".new"));
        QVERIFY(std::rename(qPrintable(zone + ".new"), qPrintable(zone)) == 0);
        h->tick("Timer1");
        QCOMPARE(timeLine(*h), QString("现在的时间是：18:00:00"));
        qputenv("TZ", "UTC");
    }

    // Years the wall clock reaches but std::chrono::year cannot hold. The stamp file takes four
    // digits only, so the clock is put there by an offset from the real time (read with "+0").
    // The calendar repeats every 400 years: each date has the weekday of the one given beside it.
    void yearsBeyondFourDigits_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("week");
        QTest::newRow("33715-08-05, as 2115-08-05, a Monday") << QDate(33715, 8, 5) << "今天是：33715 年"
                                                              << "星期1";
        QTest::newRow("32768-01-01, as 1968-01-01, a Monday") << QDate(32768, 1, 1) << "今天是：32768 年"
                                                              << "星期1";
        QTest::newRow("10000-03-01, as 2000-03-01, a Wednesday") << QDate(10000, 3, 1) << "今天是：10000 年"
                                                                 << "星期3";
    }
    void yearsBeyondFourDigits() {
        QFETCH(QDate, date);
        QFETCH(QString, year);
        QFETCH(QString, week);
        setWallClock("+0");
        const qint64 real = std::time(nullptr);
        const qint64 target = QDateTime(date, QTime(12, 0, 0), Qt::UTC).toSecsSinceEpoch();
        setWallClock(QByteArray::number(target - real).prepend(target >= real ? "+" : "").constData());
        Harness h(mouthclock::program, forms::DateTime{}, 1, false);
        forms::detail::services().clock = &forms::detail::systemClock();
        h.start();
        QCOMPARE(h.as<QLabel>("lblYear")->text(), year);
        QCOMPARE(h.as<QLabel>("lblMonth")->text(), QString("%1 月").arg(date.month()));
        QCOMPARE(h.as<QLabel>("LblWeek")->text(), week);
        h.tick("Timer1");
        QVERIFY2(timeLine(h).startsWith("现在的时间是：12:0"), qPrintable(timeLine(h)));
        setWallClock("2029-08-05 09:00:00");
    }

    // Zones of right/ count leap seconds, and the clock then reads second 60: the time shows the
    // second before it, once more, and the program goes on. The stamp is read in the zone set.
    void leapSecond_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QStringList>("ticks");  // the clock at each tick
        QTest::addColumn<QStringList>("shown");  // the time line after each tick
        QTest::addColumn<QString>("day");
        // clang-format off
        QTest::newRow("at a tick, UTC") << QByteArray("right/UTC") << "2016-12-31 23:59:58"
            << QStringList{"2016-12-31 23:59:59", "2016-12-31 23:59:60", "2017-01-01 00:00:00"}
            << QStringList{"23:59:59", "23:59:59", "00:00:00"} << "31";
        QTest::newRow("at the start, UTC") << QByteArray("right/UTC") << "2016-12-31 23:59:60"
            << QStringList{"2016-12-31 23:59:60", "2017-01-01 00:00:00"}
            << QStringList{"23:59:59", "00:00:00"} << "31";
        QTest::newRow("at a tick, Shanghai") << QByteArray("right/Asia/Shanghai") << "2017-01-01 07:59:59"
            << QStringList{"2017-01-01 07:59:60", "2017-01-01 08:00:00"}
            << QStringList{"07:59:59", "08:00:00"} << "1";
        // clang-format on
    }
    void leapSecond() {
        QFETCH(QByteArray, zone);
        QFETCH(QString, start);
        QFETCH(QStringList, ticks);
        QFETCH(QStringList, shown);
        QFETCH(QString, day);
        QVERIFY2(QFile::exists("/usr/share/zoneinfo/" + zone), zone.constData());  // Debian: tzdata
        qputenv("TZ", zone);
        setWallClock(qPrintable(start));
        Harness h(mouthclock::program, forms::DateTime{}, 1, false);
        forms::detail::services().clock = &forms::detail::systemClock();
        h.start();
        QVERIFY2(!h.ended(), h.error().c_str());
        QCOMPARE(h.as<QLabel>("lblDay")->text(), day);
        for (qsizetype i = 0; i < ticks.size(); ++i) {
            setWallClock(qPrintable(ticks[i]));
            if (ticks[i].endsWith(":60")) QCOMPARE(forms::timeOfDay().second, 60);  // really a leap second
            h.tick("Timer1");
            QVERIFY2(!h.ended(), h.error().c_str());
            QCOMPARE(timeLine(h), "现在的时间是：" + shown[i]);
            QCOMPARE(h.beeps.count, int(i) + 1);
        }
        qputenv("TZ", "UTC");
        setWallClock("2029-08-05 09:00:00");
    }

    void cadenceKeepsAcrossJumpBack() {
        setWallClock("@2029-08-05 09:00:00");  // running from there
        auto h = form(true);
        QTest::qWait(1300);
        setWallClock("@2029-08-05 07:00:00");  // back two hours
        QTest::qWait(2000);
        // Ticks fall due on the monotonic clock: about 3 in 3.3 s, never a burst to catch up.
        QVERIFY2(h->beeps.count >= 2 && h->beeps.count <= 4, qPrintable(QString::number(h->beeps.count)));
        QVERIFY(timeLine(*h).startsWith("现在的时间是：07:00:0"));
    }
};

QTEST_MAIN(ClockFaults)
#include "tst_clock_faults.moc"
