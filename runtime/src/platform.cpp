// The display check, start-up messages, X11 window properties and signal handling.
#include "platform.h"

#include "messages.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QSocketNotifier>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <mutex>
#include <string>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "resources.h"
#include "session.h"

namespace forms::detail {
namespace {

bool envSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// The Wayland compositor's socket accepts a connection: a socket file left behind by one that
// has gone does not.
bool waylandReachable() {
    if (envSet("WAYLAND_SOCKET")) return true;  // handed over already connected
    const char* name = envSet("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "wayland-0";
    std::string path = name;
    if (name[0] != '/') {
        if (!envSet("XDG_RUNTIME_DIR")) return false;  // the client library cannot find it either
        path = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/" + name;
    }
    sockaddr_un addr{};
    if (path.size() >= sizeof addr.sun_path) return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// ---- Lines on stderr -----------------------------------------------------------------------------
// Face names and captions are Chinese: written as UTF-8 bytes they are mojibake on a terminal
// of GB18030 or Big5. Each line is converted to the charset of the user's locale, and where that
// charset has no character for one (C, ISO-8859-1), it is written as <U+XXXX>.

bool isUtf8(const char* codeset) { return !strcasecmp(codeset, "UTF-8") || !strcasecmp(codeset, "utf8"); }

}  // namespace

const char* environmentCodeset() {
    static const std::string codeset = [] {
        locale_t loc = ::newlocale(LC_CTYPE_MASK, "", locale_t(nullptr));
        if (!loc) return std::string("ANSI_X3.4-1968");  // a locale not installed is C
        std::string name = ::nl_langinfo_l(CODESET, loc);
        ::freelocale(loc);
        return name;
    }();
    return codeset.c_str();
}

namespace {

// ---- Start-up messages -------------------------------------------------------------------------
// Qt reports a display it cannot open with warnings and then a fatal message that aborts with a
// core. While the application is being constructed its messages are held back; a fatal one
// becomes one plain line and status 1, otherwise they are passed on as they came.

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

const char* g_program = "";
QtMessageHandler g_previousHandler = nullptr;
std::vector<HeldMessage>* g_held = nullptr;  // while the application is constructed
std::mutex g_heldMutex;                      // Qt's threads report too

void startupHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // A thread of Qt's that cannot start (the X event reader among them) leaves a window that
    // never comes: when memory or descriptors ran out, that is the end of the program.
    if (type == QtWarningMsg && text.startsWith(QLatin1String("QThread::start: Thread creation error")) &&
        exhaustedResource())
        type = QtFatalMsg;
    if (type != QtFatalMsg) {
        {
            std::lock_guard lock(g_heldMutex);
            if (g_held) {
                g_held->push_back({type, QByteArray(context.category ? context.category : "default"), text});
                return;
            }
        }
        g_previousHandler(type, context, text);
        return;
    }
    const char* cause = exhaustedResource();
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!g_held) {
        // Started: a thread that got no wake-up descriptor is a limit, anything else is Qt's own.
        if (!cause) {
            g_previousHandler(type, context, text);
            std::abort();
        }
        writeLine(g_program, message("errors", "error: %1").arg(QString::fromStdString(translation("limits", cause))));
    } else if (cause)
        writeLine(g_program,
                  message("display", "cannot start: %1").arg(QString::fromStdString(translation("limits", cause))));
    else if (platform.isEmpty() || platform.startsWith("xcb"))
        writeLine(g_program,
                  envSet("DISPLAY")
                      ? message("display", "cannot open display %1").arg(QString::fromLocal8Bit(qgetenv("DISPLAY")))
                      : message("display", "cannot open display (DISPLAY is not set)"));
    else
        writeLine(
            g_program,
            message("display", "cannot start the window system platform \"%1\"").arg(QString::fromLocal8Bit(platform)));
    ::_exit(1);
}

// ---- Signals -----------------------------------------------------------------------------------

// One descriptor (an eventfd, not a pipe's two): the signal itself is kept in g_firstSignal, and
// the descriptor only wakes the event loop. Under a tight descriptor limit that one counts.
int g_signalFd = -1;
volatile std::sig_atomic_t g_firstSignal = 0;

// Never blocks: the eventfd is non-blocking and one write wakes the event loop. The end normally
// goes through the event loop; when that loop is stuck (a display server or a bus that stopped
// answering) a second signal, or two seconds without the end, ends it here. With no descriptor
// to be had, the first signal ends the process at once.
void onSignal(int sig) {
    if (g_firstSignal || g_signalFd < 0) ::_exit(128 + (g_firstSignal ? g_firstSignal : sig));
    g_firstSignal = sig;
    const int saved = errno;
    ::alarm(2);
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(g_signalFd, &one, sizeof one);
    errno = saved;
}

void onAlarm(int) { ::_exit(128 + (g_firstSignal ? g_firstSignal : SIGALRM)); }

// ---- The window destroyed by another client ----------------------------------------------------

class DestroyWatch final : public QAbstractNativeEventFilter {
public:
    explicit DestroyWatch(QWidget* window) : window_(window) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t" || !window_) return false;
        const auto* ev = static_cast<const xcb_generic_event_t*>(message);
        if ((ev->response_type & 0x7f) != XCB_DESTROY_NOTIFY) return false;
        const auto* d = reinterpret_cast<const xcb_destroy_notify_event_t*>(ev);
        // Qt forgets a window it destroys itself before the server reports it gone.
        if (d->window != xcb_window_t(window_->internalWinId())) return false;
        if (Session* s = Session::current()) s->lose("the window was destroyed by another program");
        return true;
    }

private:
    QPointer<QWidget> window_;
};

// The application's one X connection, asked for once it exists (a bell rings every tick).
xcb_connection_t* xcbConnection() {
    static const QGuiApplication* askedOf = nullptr;
    static xcb_connection_t* connection = nullptr;
    if (qGuiApp != askedOf) {
        askedOf = qGuiApp;
        connection = nullptr;
        if (qGuiApp && QGuiApplication::platformName() == QLatin1String("xcb"))
            if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
                connection = x11->connection();
    }
    return connection;
}

xcb_intern_atom_cookie_t askAtom(xcb_connection_t* c, const char* name) {
    return xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name);
}

xcb_atom_t atom(xcb_connection_t* c, xcb_intern_atom_cookie_t cookie) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

// ---- Xwayland ----------------------------------------------------------------------------------
// Xwayland says what it is by an extension of its own; one that predates the extension (Debian
// 12's 22.1) only by the names of its outputs, which Qt has read already.

struct XwaylandQuestion {
    xcb_connection_t* connection = nullptr;
    xcb_query_extension_cookie_t cookie{};
    bool answered = false;
    bool xwayland = false;
};
XwaylandQuestion g_xwayland;

void askWhetherXwayland(xcb_connection_t* c) {
    if (g_xwayland.connection == c) return;
    static constexpr char name[] = "XWAYLAND";
    g_xwayland = {c, xcb_query_extension(c, sizeof name - 1, name)};
}

}  // namespace

bool xwaylandOutputNames(const QStringList& names) {
    static const QRegularExpression xwaylandOutput(QStringLiteral("^XWAYLAND[0-9]+$"));
    return !names.isEmpty() &&
           std::all_of(names.begin(), names.end(), [](const QString& n) { return xwaylandOutput.match(n).hasMatch(); });
}

bool x11ServerIsXwayland() {
    xcb_connection_t* c = xcbConnection();
    if (!c) return false;
    askWhetherXwayland(c);  // asked already, unless a beep comes before the window
    if (!g_xwayland.answered) {
        xcb_query_extension_reply_t* reply = xcb_query_extension_reply(c, g_xwayland.cookie, nullptr);
        QStringList outputs;
        for (const QScreen* s : QGuiApplication::screens()) outputs << s->name();
        g_xwayland.xwayland = (reply && reply->present) || xwaylandOutputNames(outputs);
        g_xwayland.answered = true;
        std::free(reply);
    }
    return g_xwayland.xwayland;
}

void openClosedStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number: this one, since those below it are open by now.
        const int null = ::open("/dev/null", O_RDWR);
        if (null < 0) return;  // nothing to put there (no /dev/null, or no descriptor left)
        if (null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
}

std::string inCharset(const std::string& utf8, const char* codeset) {
    if (isUtf8(codeset)) return utf8;
    iconv_t cd = ::iconv_open(codeset, "UTF-8");
    std::string out;
    for (char32_t c : QString::fromStdString(utf8).toUcs4()) {
        if (c < 0x80) {
            out += char(c);
            continue;
        }
        char buf[16];
        if (cd != iconv_t(-1)) {
            QByteArray one = QString::fromUcs4(&c, 1).toUtf8();
            char* in = one.data();
            std::size_t inLeft = std::size_t(one.size()), outLeft = sizeof buf;
            char* o = buf;
            ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (::iconv(cd, &in, &inLeft, &o, &outLeft) != std::size_t(-1) && inLeft == 0) {
                out.append(buf, std::size_t(o - buf));
                continue;
            }
        }
        std::snprintf(buf, sizeof buf, "<U+%04X>", unsigned(c));
        out += buf;
    }
    if (cd != iconv_t(-1)) ::iconv_close(cd);
    return out;
}

void writeLine(const char* program, const std::string& text) {
    const std::string line = inCharset(std::string(program) + ": " + text + "\n", environmentCodeset());
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void writeLine(const char* program, const QString& text) { writeLine(program, text.toStdString()); }

bool displayAvailable(const char* program) {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool x11 = envSet("DISPLAY"), wayland = envSet("WAYLAND_DISPLAY");
    const bool wantsWayland = platform.isEmpty() ? wayland : platform.startsWith("wayland");
    if (platform.isEmpty() && !x11 && !wayland) {
        writeLine(program, message("display", "no display: neither DISPLAY nor WAYLAND_DISPLAY is set"));
        return false;
    }
    if (wantsWayland && !waylandReachable()) {
        if (!x11) {
            writeLine(program, message("display", "cannot connect to the Wayland display %1")
                                   .arg(wayland ? QString::fromLocal8Bit(qgetenv("WAYLAND_DISPLAY"))
                                                : QStringLiteral("wayland-0")));
            return false;
        }
        // Qt would try the dead socket first; the X server is tried (and checked) instead.
        qputenv("QT_QPA_PLATFORM", "xcb");
        return true;
    }
    if (platform.startsWith("xcb") && !x11) {
        writeLine(program, message("display", "no display: DISPLAY is not set"));
        return false;
    }
    return true;  // an X server that cannot be reached is reported while the application starts
}

void prepareEnvironment() {
    // A server-side pixmap behind the window: no round trip to the X server before each repaint,
    // and no shared memory that an X proxy passing no file descriptors would break.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
    // Qt's own event loop rather than GLib's: a tick then runs through far less code, and nothing
    // here needs GLib's sources (the bus and the input methods work on either).
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
    // Without a session bus the bus library would launch a daemon of its own (and write files
    // under HOME); an address of no transport makes every bus connection fail at once instead.
    if (!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) {
        struct stat st {};
        const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
        const bool userBus =
            !runtimeDir.isEmpty() && ::stat((runtimeDir + "/bus").constData(), &st) == 0 && S_ISSOCK(st.st_mode);
        if (!userBus) qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    }
}

void holdStartupMessages(const char* program, bool hold) {
    static std::vector<HeldMessage> held;
    if (hold) {
        g_program = program;
        g_held = &held;
        g_previousHandler = qInstallMessageHandler(startupHandler);
        return;
    }
    // The handler stays for fatal messages, which a limit can still bring (a thread of Qt's
    // that gets no descriptor); the others go on to the handler before it.
    std::vector<HeldMessage> pending;
    {
        std::lock_guard lock(g_heldMutex);
        pending.swap(held);
        g_held = nullptr;
    }
    for (const HeldMessage& m : pending) {
        const QMessageLogContext context(nullptr, 0, nullptr, m.category.constData());
        qt_message_output(m.type, context, m.text);
    }
}

void prepareNativeWindow(QWidget* window, const FormProps& props) {
    xcb_connection_t* c = xcbConnection();
    if (!c) return;  // Wayland has no protocol for it
    static DestroyWatch* watch = nullptr;
    if (!watch) {
        watch = new DestroyWatch(window);
        qApp->installNativeEventFilter(watch);
    }
    // Answered by the first beep: the question goes out with the window's first requests, in the
    // same write as the atoms below or Qt's own, and costs start-up no round trip.
    askWhetherXwayland(c);
    if (props.showInTaskbar) return;
    // Both asked for before the window is made, the answers awaited only after it: they travel
    // while Qt creates the window instead of in two round trips of their own.
    const auto stateCookie = askAtom(c, "_NET_WM_STATE"), skipCookie = askAtom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    xcb_flush(c);
    const auto id = static_cast<xcb_window_t>(window->winId());
    // Qt keeps the states it finds on the unmapped window and adds its own.
    const xcb_atom_t state = atom(c, stateCookie);
    const xcb_atom_t skip[] = {atom(c, skipCookie)};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32, 1, skip);
    xcb_flush(c);
}

bool queueX11Bell() {
    xcb_connection_t* c = xcbConnection();
    if (!c) return false;
    xcb_bell(c, 0);  // the base volume, as the toolkit's own beep
    return true;
}

void flushWindowSystem() {
    if (xcb_connection_t* c = xcbConnection()) xcb_flush(c);
}

void installSignalHandlers() {
    static bool handled = false;
    if (!handled) {
        handled = true;
        g_signalFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        struct sigaction sa {};
        sa.sa_handler = onSignal;
        sigfillset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
            struct sigaction old {};
            // A signal the parent ignores stays ignored (nohup).
            if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
            sigaction(sig, &sa, nullptr);
        }
        struct sigaction alarm {};
        alarm.sa_handler = onAlarm;
        sigfillset(&alarm.sa_mask);
        sigaction(SIGALRM, &alarm, nullptr);
        // A display connection that breaks must end the program through the toolkit, not by SIGPIPE.
        std::signal(SIGPIPE, SIG_IGN);
    }
    static QSocketNotifier* notifier = nullptr;
    if (g_signalFd < 0 || notifier || !qApp) return;
    // A signal that came before the application existed waits in the eventfd until the loop runs.
    notifier = new QSocketNotifier(g_signalFd, QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        std::uint64_t count = 0;
        [[maybe_unused]] auto n = ::read(g_signalFd, &count, sizeof count);
        const int sig = g_firstSignal;
        if (!sig) return;
        if (Session* s = Session::current())
            s->end(128 + sig);
        else
            QCoreApplication::exit(128 + sig);
    });
}

void reportError(const char* program, const std::string& error, bool showBox) {
    const std::string text = translation("errors", error);
    writeLine(program, message("errors", "error: %1").arg(QString::fromStdString(text)));
    if (showBox && qApp) QMessageBox::critical(nullptr, QString::fromUtf8(program), QString::fromStdString(text));
}

}  // namespace forms::detail
