// What depends on the window system: the display check, native window properties, signals.
#pragma once

#include <string>

#include "forms/layout.h"

class QWidget;

namespace forms::detail {

/// True when a display can be opened; otherwise prints one clear line on stderr.
bool displayAvailable(const char* program);

/// Sets what Qt has no API for before the window is first mapped (skip-taskbar on X11).
void prepareNativeWindow(QWidget* window, const FormProps& props);

/// SIGTERM, SIGINT and SIGHUP end the running form cleanly through the event loop.
void installSignalHandlers();

/// One line on stderr and, where a window system is running, a message box.
void reportError(const char* program, const std::string& message, bool showBox);

}  // namespace forms::detail
