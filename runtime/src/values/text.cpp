// Text conversion of numbers, dates and times, following the user's locale.
#include <QByteArray>
#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

#include <algorithm>
#include <array>
#include <optional>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "errors.h"
#include "textlocale.h"

namespace forms {
namespace detail {
namespace {

// One piece of a date or time format as Qt reads it: quoted text (quotes included; unclosed when
// the format ends first), a run of one ASCII letter, a field (AP and its other cases are one), or
// any other character.
struct FormatPiece {
    enum Kind { Quoted, Field, Other } kind;
    QString text;
    qsizetype end;  // where the next piece starts
    bool closed = true;
};

// The one reader of a time format: calls piece for each piece, left to right, until it returns false.
template <typename F>
void forEachPiece(const QString& format, F&& piece) {
    for (qsizetype i = 0; i < format.size();) {
        const QChar ch = format[i];
        FormatPiece p{FormatPiece::Other, QString(ch), i + 1};
        if (ch == u'\'') {
            const qsizetype close = format.indexOf(u'\'', i + 1);
            p = close < 0 ? FormatPiece{FormatPiece::Quoted, format.mid(i), format.size(), false}
                          : FormatPiece{FormatPiece::Quoted, format.mid(i, close - i + 1), close + 1};
        } else if (ch.unicode() < 0x80 && ch.isLetter()) {
            qsizetype n = 1;
            while (i + n < format.size() && format[i + n] == ch) ++n;
            // Qt reads "AP", "ap", "Ap" and "aP" as one field.
            if ((ch == u'a' || ch == u'A') && i + 1 < format.size() && (format[i + 1] == u'p' || format[i + 1] == u'P'))
                n = 2;
            p = {FormatPiece::Field, format.mid(i, n), i + n};
        }
        if (!piece(p)) return;
        i = p.end;
    }
}

// A time format taken apart once, so that a clock's tick writes its numbers straight in the
// locale's digits; the day period is asked of the locale. Empty when the format holds anything
// else, and the locale then formats the whole time.
class TimeParts {
public:
    TimeParts() = default;
    TimeParts(const QString& format, const QLocale& locale) {
        const QString zero = locale.zeroDigit();
        const QList<uint> z = zero.toUcs4();
        if (z.size() != 1) return;
        for (uint d = 0; d < 10; ++d) {
            const char32_t c = char32_t(z[0] + d);
            digits_[d] = QString::fromUcs4(&c, 1);
        }
        bool period = false, whole = true;
        std::vector<Part> parts;
        forEachPiece(format, [&](const FormatPiece& p) {
            switch (p.kind) {
                case FormatPiece::Quoted:
                    // '' stands for a quote; a quote doubled inside quoted text is left to the locale.
                    if (!p.closed || (p.end < format.size() && format[p.end] == u'\'')) return whole = false;
                    literal(parts, p.text.size() == 2 ? QStringLiteral("'") : p.text.mid(1, p.text.size() - 2));
                    return true;
                case FormatPiece::Other: literal(parts, p.text); return true;
                case FormatPiece::Field: break;
            }
            const QChar ch = p.text[0];
            const qsizetype n = p.text.size();
            if ((ch == u'a' || ch == u'A') && n == 2 && p.text[1] != ch) {
                parts.push_back({Part::Period, 0, p.text});
                return period = true;
            }
            if (n > 2) return whole = false;
            switch (ch.unicode()) {
                case 'h': parts.push_back({Part::Hour, int(n), {}}); break;
                case 'H': parts.push_back({Part::Hour24, int(n), {}}); break;
                case 'm': parts.push_back({Part::Minute, int(n), {}}); break;
                case 's': parts.push_back({Part::Second, int(n), {}}); break;
                case 'a':
                case 'A':
                    if (n != 1) return whole = false;
                    parts.push_back({Part::Period, 0, p.text});
                    period = true;
                    break;
                default: return whole = false;
            }
            return true;
        });
        if (!whole) return;
        twelveHour_ = period;
        parts_ = std::move(parts);
    }

    bool empty() const { return parts_.empty(); }

    QString format(const QTime& t, const QLocale& locale) const {
        QString out;
        for (const Part& p : parts_) {
            switch (p.kind) {
                case Part::Text: out += p.text; break;
                case Part::Hour:
                    number(out, twelveHour_ ? (t.hour() % 12 ? t.hour() % 12 : 12) : t.hour(), p.width);
                    break;
                case Part::Hour24: number(out, t.hour(), p.width); break;
                case Part::Minute: number(out, t.minute(), p.width); break;
                case Part::Second: number(out, t.second(), p.width); break;
                case Part::Period: out += locale.toString(t, p.text); break;
            }
        }
        return out;
    }

private:
    struct Part {
        enum Kind { Text, Hour, Hour24, Minute, Second, Period } kind;
        int width;
        QString text;
    };

    static void literal(std::vector<Part>& parts, const QString& text) {
        if (!parts.empty() && parts.back().kind == Part::Text)
            parts.back().text += text;
        else
            parts.push_back({Part::Text, 0, text});
    }

    void number(QString& out, int n, int width) const {
        if (width == 2 || n >= 10) out += digits_[std::size_t(n / 10)];
        out += digits_[std::size_t(n % 10)];
    }

    std::vector<Part> parts_;
    bool twelveHour_ = false;
    std::array<QString, 10> digits_;
};

struct Formats {
    QLocale locale = QLocale::c();
    QString date = QStringLiteral("yyyy/M/d");
    QString time = QStringLiteral("HH:mm:ss");
    TimeParts timeParts{time, locale};
};

Formats& formats() {
    static Formats f;
    return f;
}

// The last time and date texts written, with what they stand for: a label too narrow for one
// shows a shorter form of the same moment (shorterCaptions). A few, for a caption that joins a
// date and a time; a tick costs a shared string's copy.
struct Written {
    QString text;
    std::optional<QTime> time;
    std::optional<QDate> date;
};
std::array<Written, 4>& written() {
    static std::array<Written, 4> w;
    return w;
}
std::size_t g_nextWritten = 0;

void remember(const QString& text, std::optional<QTime> time, std::optional<QDate> date) {
    written()[g_nextWritten] = {text, time, date};
    g_nextWritten = (g_nextWritten + 1) % written().size();
}

// What separates the hours from the minutes in the locale's short time format: its own
// separator for the numeric form.
QString timeSeparator(const QString& format, QString* hours) {
    QString separator;
    bool afterHour = false;
    forEachPiece(format, [&](const FormatPiece& p) {
        if (p.kind == FormatPiece::Field && (p.text[0] == u'h' || p.text[0] == u'H')) {
            *hours = p.text[0] == u'H' ? p.text : QStringLiteral("HH");
            afterHour = true;
            return true;
        }
        if (!afterHour) return true;
        if (p.kind == FormatPiece::Field) return false;
        separator += p.kind == FormatPiece::Quoted ? p.text.mid(1, p.text.size() - (p.closed ? 2 : 1)) : p.text;
        return true;
    });
    return separator.trimmed().isEmpty() ? QStringLiteral(":") : separator.trimmed();
}

// The form-th form of a time: 0 the locale's long one as the clock writes it, 1 its 24-hour
// numeric form in the locale's digits and separator, 2 the same without seconds; none past it.
std::optional<QString> timeForm(const QTime& t, int form);

// The form-th form of a date: 0 the short one with a four-digit year, 1 the locale's own short one.
std::optional<QString> dateForm(const QDate& d, int form) {
    const Formats& f = formats();
    if (form == 0) return f.locale.toString(d, f.date);
    if (form == 1) return f.locale.toString(d, f.locale.dateFormat(QLocale::ShortFormat));
    return std::nullopt;
}

// What stands for the zone while a time format is cut down, until its surroundings are cut.
constexpr QChar kZone(0xE000);

// White space as a regular expression's \\s takes it, with no Unicode properties.
qsizetype skipSpaces(const QString& t, qsizetype i) {
    while (i < t.size() && (t[i] == u' ' || (t[i] >= u'\t' && t[i] <= u'\r'))) ++i;
    return i;
}

// The text without every match of a pattern, found left to right as a regular expression finds
// them: match(t, i) gives the end of the match that starts at i, or i for none.
template <typename Match>
QString removeEach(const QString& t, Match match) {
    QString out;
    out.reserve(t.size());
    for (qsizetype i = 0; i < t.size();) {
        const qsizetype end = match(t, i);
        if (end > i) {
            i = end;
        } else {
            out += t[i];
            ++i;
        }
    }
    return out;
}

// The locale's long time format cut down to hours, minutes, seconds and the day period: the zone
// ('t') goes with the brackets, comma or space that set it off, and so do the fields a time of
// day has no use for. Unquoted ASCII letters are Qt's fields; CLDR's flexible day period 'B',
// which Qt does not know and would print as a letter, becomes the locale's AM/PM text.
QString timeOfDayFormat(const QString& format) {
    QString out;
    forEachPiece(format, [&](const FormatPiece& p) {
        if (p.kind != FormatPiece::Field) {
            out += p.text;
            return true;
        }
        switch (p.text[0].unicode()) {
            case 'h':
            case 'H':
            case 'm':
            case 's':
            case 'a':
            case 'A': out += p.text; break;
            case 'B':
            case 'b': out += QStringLiteral("Ap"); break;
            default: out += kZone;  // the zone, or a field that is not part of a time of day
        }
        return true;
    });
    // The zone goes in brackets, then with a comma and spaces before it, then with the spaces after.
    out = removeEach(out, [](const QString& t, qsizetype i) {
        qsizetype k = skipSpaces(t, i);
        if (k == t.size() || !QStringView(u"([\uFF08").contains(t[k])) return i;
        k = skipSpaces(t, k + 1);
        if (k == t.size() || t[k] != kZone) return i;
        k = skipSpaces(t, k + 1);
        return k < t.size() && QStringView(u")]\uFF09").contains(t[k]) ? k + 1 : i;
    });
    out = removeEach(out, [](const QString& t, qsizetype i) {
        qsizetype k = i < t.size() && (t[i] == u',' || t[i] == u'\u060C') ? i + 1 : i;
        k = skipSpaces(t, k);
        return k < t.size() && t[k] == kZone ? k + 1 : i;
    });
    out = removeEach(out, [](const QString& t, qsizetype i) { return t[i] == kZone ? skipSpaces(t, i + 1) : i; });
    return out.trimmed();
}

// A short date always with a four-digit year, whatever the locale's own short form does.
QString withLongYear(QString format) {
    if (format.contains(QLatin1String("yyyy"))) return format;
    const qsizetype at = format.indexOf(QLatin1String("yy"));
    if (at >= 0) format.replace(at, 2, QStringLiteral("yyyy"));
    return format;
}

std::string numberText(double v) {
    if (!std::isfinite(v)) throw RuntimeError{"a number that is not finite cannot be turned into text"};
    if (v == std::trunc(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7g", v);
    return buf;
}

}  // namespace

QLocale dateTimeLocale() {
    // The category's own order, as the C library takes it: LC_ALL, then LC_TIME, then LANG, an
    // empty one counting as unset. QLocale::system() asks the language of LANG instead, so that
    // LC_TIME=C under a Chinese LANG would miss the C convention.
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"})
        if (const QByteArray name = qgetenv(variable); !name.isEmpty()) return QLocale(QString::fromLocal8Bit(name));
    return QLocale::c();
}

void setTextLocale(const QLocale& locale) {
    Formats& f = formats();
    if (locale.language() == QLocale::C) {
        f = Formats{};
        return;
    }
    f.locale = locale;
    f.date = withLongYear(locale.dateFormat(QLocale::ShortFormat));
    f.time = timeOfDayFormat(locale.timeFormat(QLocale::LongFormat));
    f.timeParts = TimeParts(f.time, locale);
}

QString timeText(const TimeOfDay& t, bool byLocale) {
    // A leap second (:60) shows as :59, the second before it: QTime cannot hold :60, and the
    // locale's formatter works on QTime.
    const QTime q(t.hour, t.minute, t.second == 60 ? 59 : t.second);
    if (!q.isValid()) throw RuntimeError{"not a valid time of day"};
    const Formats& f = formats();
    QString text = byLocale || f.timeParts.empty() ? f.locale.toString(q, f.time) : f.timeParts.format(q, f.locale);
    remember(text, q, std::nullopt);
    return text;
}

namespace {

std::optional<QString> timeForm(const QTime& t, int form) {
    const Formats& f = formats();
    if (form == 0) return f.timeParts.empty() ? f.locale.toString(t, f.time) : f.timeParts.format(t, f.locale);
    if (form > 2) return std::nullopt;
    QString hours = QStringLiteral("HH");
    const QString sep = QLatin1Char('\'') +
                        timeSeparator(f.locale.timeFormat(QLocale::ShortFormat), &hours)
                            .replace(QLatin1Char('\''), QLatin1String("''")) +
                        QLatin1Char('\'');
    return f.locale.toString(t, hours + sep + "mm" + (form == 1 ? sep + "ss" : QString()));
}

}  // namespace

std::optional<CaptionForm> captionForm(const QString& caption, int form) {
    const Written* held = nullptr;
    for (std::size_t i = 0; i < written().size() && !held; ++i) {
        const Written& w = written()[(g_nextWritten + written().size() - 1 - i) % written().size()];
        if (!w.text.isEmpty() && caption.contains(w.text)) held = &w;
    }
    if (!held) return std::nullopt;
    const auto in = [&](const std::optional<QString>& text) {
        QString out = caption;
        return out.replace(held->text, *text);
    };
    CaptionForm out;
    if (held->time) {
        const std::optional<QString> now = timeForm(*held->time, form);
        if (!now) return std::nullopt;
        out.now = form == 0 ? caption : in(now);
        // Every hour of the day at this minute and second: the hour's digits and the day
        // period's words are what make a time text wider.
        for (int hour = 0; hour < 24; ++hour)
            out.day.push_back(in(timeForm(QTime(hour, held->time->minute(), held->time->second()), form)));
    } else {
        const std::optional<QString> now = dateForm(*held->date, form);
        if (!now) return std::nullopt;
        out.now = form == 0 ? caption : in(now);
        // Every month of the year on a day of two digits.
        for (int month = 1; month <= 12; ++month)
            out.day.push_back(in(dateForm(QDate(held->date->year(), month, 28), form)));
    }
    return out;
}

}  // namespace detail

std::string textOf(const Value& value) {
    using detail::formats;
    struct Visitor {
        std::string operator()(std::int64_t v) const { return std::to_string(v); }
        std::string operator()(double v) const { return detail::numberText(v); }
        std::string operator()(const std::string& v) const { return v; }
        std::string operator()(const Date& d) const {
            const QDate q(d.year, d.month, d.day);
            if (!q.isValid()) throw detail::RuntimeError{"not a valid date"};
            const QString text = formats().locale.toString(q, formats().date);
            detail::remember(text, std::nullopt, q);
            return text.toStdString();
        }
        std::string operator()(const TimeOfDay& t) const { return detail::timeText(t).toStdString(); }
    };
    return std::visit(Visitor{}, value.variant());
}

std::string joinText(const Value& a, const Value& b) { return textOf(a) + textOf(b); }

}  // namespace forms
