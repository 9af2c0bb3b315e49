// The runtime's messages in the user's language, from the translations compiled into the program.
#include "messages.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTranslator>

#include "platform.h"

namespace forms::detail {

namespace {

QTranslator* g_translator = nullptr;

// The errors that a user can meet, raised below this layer in English: translated when reported.
// The others name the layout's own mistakes, which only its developer sees.
[[maybe_unused]] const char* const userErrors[] = {
    QT_TRANSLATE_NOOP("errors", "the clock cannot be read"),
    QT_TRANSLATE_NOOP("errors", "not a valid date"),
    QT_TRANSLATE_NOOP("errors", "not a valid time of day"),
    QT_TRANSLATE_NOOP("errors", "out of memory"),
    QT_TRANSLATE_NOOP("errors", "overflow in a subtraction"),
    QT_TRANSLATE_NOOP("errors", "the window was destroyed by another program"),
};

QString variable(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }

// The locales gettext would try, in order, as "zh_CN"-style names.
QStringList messageLocales() {
    QString locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (!(locale = variable(name)).isEmpty()) break;
    locale = locale.section(u'.', 0, 0).section(u'@', 0, 0);
    if (locale.isEmpty() || locale == u"C" || locale == u"POSIX") return {};
    QStringList names = variable("LANGUAGE").split(u':', Qt::SkipEmptyParts);
    names << locale;
    return names;
}

// One simplified and one traditional translation: each Chinese locale takes the one of its script.
QString translationFor(const QString& locale) {
    if (locale.section(u'_', 0, 0) != u"zh") return {};
    const QString region = locale.section(u'_', 1);
    const bool traditional = region == u"TW" || region == u"HK" || region == u"MO" || region.startsWith(u"Hant");
    return traditional ? QStringLiteral("zh_TW") : QStringLiteral("zh_CN");
}

}  // namespace

void chooseMessageLanguage() {
    if (g_translator) return;
    // A terminal that cannot show Chinese gets the English line rather than <U+XXXX> codes.
    if (inCharset("中文", environmentCodeset()).find("<U+") != std::string::npos) return;
    for (const QString& locale : messageLocales()) {
        if (locale.startsWith(u"en")) return;  // the source language
        const QString name = translationFor(locale);
        if (name.isEmpty()) continue;
        auto* translator = new QTranslator;  // for the life of the process
        if (translator->load(QStringLiteral(":/i18n/forms_") + name)) {
            g_translator = translator;
            return;
        }
        delete translator;
    }
}

QString message(const char* context, const char* english) {
    const QString text = g_translator ? g_translator->translate(context, english) : QString();
    return text.isEmpty() ? QString::fromUtf8(english) : text;
}

std::string translation(const char* context, const std::string& english) {
    const QString text = g_translator ? g_translator->translate(context, english.c_str()) : QString();
    return text.isEmpty() ? english : text.toStdString();
}

}  // namespace forms::detail
