// On X11: window properties Qt has no API for, the destroy and cover watch, the server's bell and
// its connection.
#pragma once

#include <QStringList>

#include <functional>
#include <string>

#include "forms/layout.h"

class QWidget;

namespace forms::detail {

/// What the window system tells of the form's window.
struct WindowHooks {
    std::function<void(const std::string& why)> lost;  ///< another client destroyed it
    std::function<void(bool)> obscured;                ///< it became fully covered (true) or not
};

/// On X11 only: sets what Qt has no API for before the window is first mapped (skip-taskbar),
/// and watches the window for the hooks.
void prepareNativeWindow(QWidget* window, const FormProps& props, WindowHooks hooks);

/// On X11: rings the server's bell without sending it yet (the next flush carries it); false
/// on other window systems.
bool queueX11Bell();
/// On X11: whether the X server is Xwayland, whose bell sounds nowhere. The server is asked with
/// the window's first requests (prepareNativeWindow) and the answer read at the first call.
bool x11ServerIsXwayland();
/// Outputs as Xwayland names them where it has no XWAYLAND extension to say so (XWAYLAND0...).
bool xwaylandOutputNames(const QStringList& names);
/// On X11: the connection to the X server has broken (the server died, or xkill cut it).
bool x11ConnectionBroken();
/// Sends what waits for the window system.
void flushWindowSystem();

}  // namespace forms::detail
