// Text conversion of numbers, dates and times, following the user's locale.
#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

#include <cmath>
#include <cstdio>
#include <string>

#include "services_impl.h"

namespace forms {
namespace detail {
namespace {

struct Formats {
    QLocale locale = QLocale::c();
    QString date = QStringLiteral("yyyy/M/d");
    QString time = QStringLiteral("HH:mm:ss");
};

Formats& formats() {
    static Formats f;
    return f;
}

// What stands for the zone while a time format is cut down.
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
    constexpr QChar zone(0xE000);  // stands for the zone until its surroundings are cut
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar ch = format[i];
        if (ch == u'\'') {
            quoted = !quoted;
            out += ch;
            continue;
        }
        const bool field = !quoted && ch.unicode() < 0x80 && ch.isLetter();
        if (!field) {
            out += ch;
            continue;
        }
        qsizetype n = 1;
        while (i + n < format.size() && format[i + n] == ch) ++n;
        QString run = format.mid(i, n);
        // Qt reads "AP", "ap", "Ap" and "aP" as one field.
        if ((ch == u'a' || ch == u'A') && i + 1 < format.size() && (format[i + 1] == u'p' || format[i + 1] == u'P')) {
            run = format.mid(i, 2);
            n = 2;
        }
        i += n - 1;
        switch (ch.unicode()) {
            case 'h':
            case 'H':
            case 'm':
            case 's':
            case 'a':
            case 'A': out += run; break;
            case 'B':
            case 'b': out += QStringLiteral("Ap"); break;
            default: out += zone;  // the zone, or a field that is not part of a time of day
        }
    }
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

void setTextLocale(const QLocale& locale) {
    Formats& f = formats();
    if (locale.language() == QLocale::C) {
        f = Formats{};
        return;
    }
    f.locale = locale;
    f.date = withLongYear(locale.dateFormat(QLocale::ShortFormat));
    f.time = timeOfDayFormat(locale.timeFormat(QLocale::LongFormat));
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
            return formats().locale.toString(q, formats().date).toStdString();
        }
        std::string operator()(const TimeOfDay& t) const {
            const QTime q(t.hour, t.minute, t.second);
            if (!q.isValid()) throw detail::RuntimeError{"not a valid time of day"};
            return formats().locale.toString(q, formats().time).toStdString();
        }
    };
    return std::visit(Visitor{}, value.variant());
}

std::string joinText(const Value& a, const Value& b) { return textOf(a) + textOf(b); }

Value subtract(const Value& a, const Value& b) {
    const auto* ia = std::get_if<std::int64_t>(&a.variant());
    const auto* ib = std::get_if<std::int64_t>(&b.variant());
    if (ia && ib) {
        std::int64_t r;
        if (__builtin_sub_overflow(*ia, *ib, &r)) throw detail::RuntimeError{"overflow in a subtraction"};
        return r;
    }
    auto real = [](const Value& v) -> double {
        if (const auto* i = std::get_if<std::int64_t>(&v.variant())) return double(*i);
        if (const auto* d = std::get_if<double>(&v.variant())) return *d;
        throw detail::RuntimeError{"only numbers can be subtracted"};
    };
    const double r = real(a) - real(b);
    if (!std::isfinite(r)) throw detail::RuntimeError{"overflow in a subtraction"};
    return r;
}

int compareText(std::string_view a, std::string_view b) {
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace forms
