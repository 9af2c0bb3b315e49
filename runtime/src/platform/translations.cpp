// Qt's own words in the user's language, from Qt's translations folder.
#include "translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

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

}  // namespace forms::detail
