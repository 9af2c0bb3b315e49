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

// Drops every run of unquoted 't' (the time-zone name) and the spaces left around it.
QString withoutZone(const QString& format) {
    QString out;
    bool quoted = false;
    for (QChar ch : format) {
        if (ch == u'\'') quoted = !quoted;
        if (!quoted && ch == u't') continue;
        out += ch;
    }
    return out.simplified();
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
    f.time = withoutZone(locale.timeFormat(QLocale::LongFormat));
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
