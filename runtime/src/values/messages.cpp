// The runtime's messages in the chosen language, from the translations compiled into the program.
#include "messages.h"

#include <QCoreApplication>
#include <QTranslator>

namespace forms::detail {

namespace {

QTranslator* g_translator = nullptr;

// The errors that a user can meet, raised in English and translated when reported. The others
// name the layout's own mistakes, which only its developer sees.
[[maybe_unused]] const char* const userErrors[] = {
    QT_TRANSLATE_NOOP("errors", "the clock cannot be read"),
    QT_TRANSLATE_NOOP("errors", "not a valid date"),
    QT_TRANSLATE_NOOP("errors", "not a valid time of day"),
    QT_TRANSLATE_NOOP("errors", "out of memory"),
    QT_TRANSLATE_NOOP("errors", "overflow in a subtraction"),
    QT_TRANSLATE_NOOP("errors", "the window was destroyed by another program"),
};

}  // namespace

void setMessageTranslator(QTranslator* translator) { g_translator = translator; }

QString message(const char* context, const char* english) {
    const QString text = g_translator ? g_translator->translate(context, english) : QString();
    return text.isEmpty() ? QString::fromUtf8(english) : text;
}

std::string translation(const char* context, const std::string& english) {
    const QString text = g_translator ? g_translator->translate(context, english.c_str()) : QString();
    return text.isEmpty() ? english : text.toStdString();
}

}  // namespace forms::detail
