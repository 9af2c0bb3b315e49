// Qt's own words and the runtime's messages in the user's language.
#include "translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>

#include "../values/messages.h"
#include "stderr.h"

namespace forms::detail {

namespace {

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

// The translations to try, in the order gettext tries locales, up to English (the source
// language). Qt's catalogues and ours keep Chinese as zh_CN and zh_TW only: each Chinese locale
// takes the one of its script (zh_HK and zh_MO write traditional characters, zh_SG simplified).
QStringList translationNames() {
    QStringList names;
    for (const QString& locale : messageLocales()) {
        if (locale.startsWith(u"en")) break;
        if (locale.section(u'_', 0, 0) != u"zh") {
            names << locale;
            continue;
        }
        const QString region = locale.section(u'_', 1);
        const bool traditional = region == u"TW" || region == u"HK" || region == u"MO" || region.startsWith(u"Hant");
        names << (traditional ? QStringLiteral("zh_TW") : QStringLiteral("zh_CN"));
    }
    return names;
}

}  // namespace

void installQtTranslations() {
    static QTranslator* installed = nullptr;
    if (installed) return;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(QCoreApplication::instance());
    for (const QString& name : translationNames()) {
        if (translator->load(QStringLiteral("qtbase_") + name, folder)) {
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
    for (const QString& name : translationNames()) {
        if (!name.startsWith(u"zh_")) continue;  // the messages are English and Chinese
        auto* translator = new QTranslator;      // for the life of the process
        if (translator->load(QStringLiteral(":/i18n/forms_") + name)) {
            setMessageTranslator(translator);
            return;
        }
        delete translator;
    }
}

}  // namespace forms::detail
