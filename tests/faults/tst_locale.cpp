// The user's locale as the environment gives it (LC_ALL), through mouthclock's real form:
// sensible, stable texts, and a quiet fallback for a locale that is not installed.
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

#include "harness.h"
#include "program.h"

using forms::testing::Harness;

class LocaleTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QTest::failOnWarning(QRegularExpression(".*")); }

    void textsFollowTheEnvironment() {
        const QString date = qEnvironmentVariable("EXPECT_DATE"), time = qEnvironmentVariable("EXPECT_TIME");
        QVERIFY(!date.isEmpty() && !time.isEmpty());
        Harness h(mouthclock::program, {{2005, 8, 5}, {9, 5, 6}});
        QCOMPARE(QString::fromStdString(forms::textOf(forms::Date{2005, 8, 5})), date);
        h.tickSecond("Timer1");
        QCOMPARE(h.as<QLabel>("lblTime")->text(), "现在的时间是：" + time);
        h.tickSecond("Timer1");
        QVERIFY(h.as<QLabel>("lblTime")->text().endsWith(QString(time).replace("07", "08")));
    }
};

QTEST_MAIN(LocaleTest)
#include "tst_locale.moc"
