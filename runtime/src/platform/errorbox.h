// A runtime error reported to the user: its line on stderr and a message box.
#pragma once

#include <string>

namespace forms::detail {

/// One line on stderr and, where a window system is running, a message box (during which a
/// signal ends the process at once).
void reportError(const char* program, const std::string& message, bool showBox);

}  // namespace forms::detail
