// Qt's own words and the runtime's messages in the user's language.
#include "translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

#include "../values/messages.h"
#include "platform.h"

namespace forms::detail {

namespace {

// Qt ships Chinese as zh_CN and zh_TW only: other Chinese locales take the one of their script
// (zh_HK and zh_MO write traditional characters, zh_SG simplified).
QStringList candidates(const QLocale& locale) {
    QStringList names = locale.uiLanguages();
    for (const QString& name : locale.uiLanguages()) {
        const QLocale ui(name);
        if (ui.language() != QLocale::Chinese) continue;
        names.append(ui.script() == QLocale::TraditionalChineseScript ? QStringLiteral("zh_TW")
                                                                      : QStringLiteral("zh_CN"));
    }
    return names;
}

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

void installQtTranslations() {
    static QTranslator* installed = nullptr;
    if (installed) return;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(QCoreApplication::instance());
    for (const QString& name : candidates(QLocale::system())) {
        if (name.startsWith(QLatin1String("en"))) break;  // the source language: nothing to load
        if (translator->load(QStringLiteral("qtbase_") + QString(name).replace('-', '_'), folder)) {
            QCoreApplication::installTranslator(translator);
            installed = translator;
            return;
        }
    }
    delete translator;
}

void chooseMessageLanguage() {
    static bool chosen = false;
    if (chosen) return;
    chosen = true;
    // A terminal that cannot show Chinese gets the English line rather than <U+XXXX> codes.
    if (inCharset("中文", environmentCodeset()).find("<U+") != std::string::npos) return;
    for (const QString& locale : messageLocales()) {
        if (locale.startsWith(u"en")) return;  // the source language
        const QString name = translationFor(locale);
        if (name.isEmpty()) continue;
        auto* translator = new QTranslator;  // for the life of the process
        if (translator->load(QStringLiteral(":/i18n/forms_") + name)) {
            setMessageTranslator(translator);
            return;
        }
        delete translator;
    }
}

}  // namespace forms::detail
