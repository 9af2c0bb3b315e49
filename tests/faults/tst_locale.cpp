// The user's locale as the environment gives it (LC_ALL, LC_TIME, LANG), through mouthclock's
// real form: sensible, stable texts, and a quiet fallback for a locale that is not installed. And
// the time of day in every locale Qt knows: hours, minutes, seconds and the day period, nothing else.
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

#include "harness.h"
#include "runtime/src/values/textlocale.h"
#include "program.h"

using forms::testing::Harness;

namespace {

QString timeText(int h, int m, int s) { return QString::fromStdString(forms::textOf(forms::TimeOfDay{h, m, s})); }

// What a locale's own long time format may add around the numbers: its quoted words and its
// letters that are not Qt's fields (Qt's fields are unquoted ASCII letters).
QString literalLetters(const QString& format) {
    QString out;
    bool quoted = false;
    for (QChar ch : format) {
        if (ch == u'\'')
            quoted = !quoted;
        else if (ch.isLetter() && (quoted || ch.unicode() >= 0x80))
            out += ch;
    }
    return out;
}

// The text without the day periods' words, the longer taken out first: one may begin with the
// other (ak_GH: "AN" and "ANW"), and taking out the shorter first would leave the rest of the
// longer behind as a stray letter.
QString withoutDayPeriods(QString text, const QString& am, const QString& pm) {
    const bool amLonger = am.size() >= pm.size();
    text.remove(amLonger ? am : pm, Qt::CaseInsensitive);
    return text.remove(amLonger ? pm : am, Qt::CaseInsensitive);
}

}  // namespace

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
        QCOMPARE(forms::testing::asSeen(h.as<QLabel>("lblTime")->text()), "现在的时间是：" + time);
        h.tickSecond("Timer1");
        QString next = time;  // the seconds' last digit, 7 in the locale's own digits, one on
        qsizetype last = next.size() - 1;
        while (last > 0 && !next[last].isDigit()) --last;
        next[last] = QChar(next[last].unicode() + 1);
        QCOMPARE(forms::testing::asSeen(h.as<QLabel>("lblTime")->text()), "现在的时间是：" + next);
    }

    void dayPeriodsTakenOut_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("am");
        QTest::addColumn<QString>("pm");
        QTest::addColumn<QString>("rest");
        // clang-format off
        QTest::newRow("AM and PM")               << "8:30:01 AM20:30:01 pm" << "AM"  << "PM"  << "8:30:01 20:30:01 ";
        QTest::newRow("AM a prefix of PM")       << "8:30:01 AN8:30:01 ANW" << "AN"  << "ANW" << "8:30:01 8:30:01 ";
        QTest::newRow("PM a prefix of AM")       << "8:30:01 ANW8:30:01 AN" << "ANW" << "AN"  << "8:30:01 8:30:01 ";
        QTest::newRow("no day period")           << "08:30:01"              << ""    << ""    << "08:30:01";
        // clang-format on
    }
    void dayPeriodsTakenOut() {
        QFETCH(QString, text);
        QFETCH(QString, am);
        QFETCH(QString, pm);
        QFETCH(QString, rest);
        QCOMPARE(withoutDayPeriods(text, am, pm), rest);
    }

    void everyLocaleShowsOnlyTheTime() {
        static const QRegularExpression brackets(QStringLiteral("[\\p{Ps}\\p{Pe}]"));
        int locales = 0;
        for (const QLocale& l :
             QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
            ++locales;
            forms::detail::setTextLocale(l);
            const QString am = timeText(8, 30, 1), pm = timeText(20, 30, 1);
            const QString what = l.name() + " (" + l.timeFormat(QLocale::LongFormat) + "): " + am + " / " + pm;
            // The minutes and seconds in the locale's digits, the hour one way or the other.
            QVERIFY2(am.contains(l.toString(30)) &&
                         (am.contains(l.toString(1)) || am.contains(l.zeroDigit() + l.toString(1))),
                     qPrintable(what));
            QVERIFY2(am.contains(l.toString(8)) && (pm.contains(l.toString(20)) || pm.contains(l.toString(8))),
                     qPrintable(what));
            QVERIFY2(!am.contains(brackets) && !pm.contains(brackets), qPrintable(what));
            // The day period where the locale's formats have one, and then it tells the two apart.
            const QString formats = l.timeFormat(QLocale::LongFormat) + l.timeFormat(QLocale::ShortFormat);
            static const QRegularExpression period(QStringLiteral("^(?:[^']|'[^']*')*[aAB]"));
            if (period.match(formats).hasMatch()) {
                QVERIFY2(am.contains(l.amText(), Qt::CaseInsensitive), qPrintable(what));
                QVERIFY2(pm.contains(l.pmText(), Qt::CaseInsensitive), qPrintable(what));
            }
            // Nothing else: no letter but the day period's and the format's own words (no zone
            // name, no field letter printed as it is).
            const QString rest = withoutDayPeriods(am + pm, l.amText(), l.pmText());
            const QString allowed = literalLetters(l.timeFormat(QLocale::LongFormat));
            for (QChar ch : rest) QVERIFY2(!ch.isLetter() || allowed.contains(ch), qPrintable(what + " has " + ch));
        }
        QVERIFY2(locales > 300, qPrintable(QString::number(locales)));
        forms::detail::setTextLocale(forms::detail::dateTimeLocale());
    }

    // The clock's own writing of the numbers gives what the locale's formatting of the whole
    // time does, around noon and midnight and in every digit.
    void everyLocaleWritesTheTimeAsItsFormatDoes() {
        const forms::TimeOfDay times[] = {{0, 0, 0},    {0, 5, 9},    {9, 5, 7},   {11, 59, 59},
                                          {12, 0, 0},   {12, 30, 45}, {13, 1, 2},  {20, 30, 1},
                                          {23, 59, 59}, {10, 10, 10}, {21, 48, 36}};
        for (const QLocale& l :
             QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
            forms::detail::setTextLocale(l);
            for (const forms::TimeOfDay& t : times)
                QVERIFY2(forms::detail::timeText(t) == forms::detail::timeText(t, true),
                         qPrintable(l.name() + ": " + forms::detail::timeText(t) +
                                    " != " + forms::detail::timeText(t, true)));
        }
        forms::detail::setTextLocale(forms::detail::dateTimeLocale());
    }
};

QTEST_MAIN(LocaleTest)
#include "tst_locale.moc"
