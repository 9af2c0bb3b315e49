// The runtime's own messages (stderr lines, the error box) in the user's language.
#pragma once

#include <QString>

#include <string>

namespace forms::detail {

/// Picks the messages' language as gettext does: LANGUAGE (a list, unless the locale is C), then
/// the first of LC_ALL, LC_MESSAGES and LANG that is set. Chinese is chosen only where the
/// terminal's charset can write it; elsewhere messages stay English. Called once, first thing.
void chooseMessageLanguage();

/// The message in the chosen language, its %1, %2... for QString::arg. The context and the English
/// text are what the translations are keyed by; lupdate finds them at every call.
QString message(const char* context, const char* english);

/// A text marked for translation elsewhere (QT_TRANSLATE_NOOP), in the chosen language where it
/// has a translation; as it is otherwise.
std::string translation(const char* context, const std::string& english);

}  // namespace forms::detail
