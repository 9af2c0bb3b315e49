// The runtime's own messages (stderr lines, the error box) in the user's language.
#pragma once

#include <QString>

#include <string>

class QTranslator;

namespace forms::detail {

/// The translation messages are looked up in; none (English) until the start-up picks one.
void setMessageTranslator(QTranslator* translator);

/// The message in the chosen language, its %1, %2... for QString::arg. The context and the English
/// text are what the translations are keyed by; lupdate finds them at every call.
QString message(const char* context, const char* english);

/// A text marked for translation elsewhere (QT_TRANSLATE_NOOP), in the chosen language where it
/// has a translation; as it is otherwise.
std::string translation(const char* context, const std::string& english);

}  // namespace forms::detail
