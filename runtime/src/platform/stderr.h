// The runtime's lines on stderr, in the charset of the user's locale.
#pragma once

#include <QString>

#include <string>

namespace forms::detail {

/// The UTF-8 text in a charset (a name nl_langinfo(CODESET) gives); a character the charset has
/// none for becomes <U+XXXX>.
std::string inCharset(const std::string& utf8, const char* codeset);
/// The C library's charset of the locale the environment names (LC_ALL, LC_CTYPE, LANG), whether
/// or not it has been set.
const char* environmentCodeset();
/// Writes "program: text" as one line on stderr, in the charset of the user's locale: the one
/// way the runtime writes there.
void writeLine(const char* program, const std::string& text);
void writeLine(const char* program, const QString& text);
inline void writeLine(const char* program, const char* text) { writeLine(program, std::string(text)); }

}  // namespace forms::detail
