// The platform room's interface: the display and start-up, lines on stderr, signals, X11 window
// properties and the destroy watch, the bell. It knows nothing of the runtime above it: what it
// must have done there (end the form, say the window is lost) it is handed as a function.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <string>

#include "forms/layout.h"

class QWidget;

namespace forms::detail {

struct Bell;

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

/// Opens /dev/null on whichever of fds 0, 1 and 2 is closed, before anything else opens a file: a
/// pipe or the display connection standing there would take what is meant for stderr.
void openClosedStandardStreams();

/// False, after one clear line on stderr, when no display can be used; a dead Wayland socket
/// falls back to X11 where DISPLAY is set.
bool displayAvailable(const char* program);

/// What the toolkit reads from the environment as it starts: server-side window pixmaps for a
/// small or fixed form and shared memory for a large sizable one, Qt's own event loop, and no bus
/// daemon launched where there is no session bus.
void prepareEnvironment(const FormProps& form);
/// True when the form's repaints go through memory shared with the X server rather than a
/// server-side pixmap (chosen by prepareEnvironment).
bool sharedMemoryPays(const FormProps& form);

/// Holds back Qt's messages while the application is constructed (hold = true) and passes them
/// on afterwards; a fatal one (no usable display, or too few descriptors or too little memory at
/// any time) becomes one line on stderr naming the cause, and status 1. So does a connection to the
/// display that breaks once started, in place of the toolkit's own words.
void holdStartupMessages(const char* program, bool hold);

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

/// Starts following the desktop's settings on the session bus's settings portal (event sounds
/// and, on Qt 6.5 and later, the dark preference), and with eventSounds on X11 its XSETTINGS too;
/// asks without waiting but for the X server's one round trip.
void watchDesktopSettings(bool eventSounds);
/// False where the desktop says event sounds are off (watched from the first call on).
bool desktopEventSoundsOn();

/// The window system's bell for the running platform.
Bell& systemBell();
/// While one lives, a bell rung on X11 waits in the connection for the next flushWindowSystem
/// instead of being sent at once. A running form holds one for each handler's span, so that the
/// bell a handler rings leaves with the handler's repaint, in one write.
class BellHold {
public:
    BellHold();
    ~BellHold();
    BellHold(const BellHold&) = delete;
    BellHold& operator=(const BellHold&) = delete;
};

/// Before the application is constructed: SIGTERM, SIGINT and SIGHUP (unless inherited as
/// ignored) are caught, to end through the event loop; a second one, or the end not reached
/// within two seconds, ends the process at once.
void installSignalHandlers();
/// Once the application exists: a signal caught, before or after, calls end with 128 + its number
/// from the event loop.
void deliverSignals(std::function<void(int status)> end);

/// From now on a signal caught ends the process at once, with 128 + its number, and one already
/// waiting for the event loop as soon as the loop comes to it: the program has ended but for a
/// box that waits for the user.
void endSignalsAtOnce();

/// One line on stderr and, where a window system is running, a message box (during which a
/// signal ends the process at once).
void reportError(const char* program, const std::string& message, bool showBox);

}  // namespace forms::detail
