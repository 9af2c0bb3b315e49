// The display check, the environment the toolkit reads as it starts, and its start-up messages.
#include "display.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QString>
#include <QtGlobal>

#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "../values/messages.h"
#include "../values/units.h"
#include "resources.h"
#include "stderr.h"
#include "x11.h"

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

// ---- A display lost once started ---------------------------------------------------------------
// Qt says so in its own English, without the program's name, and ends the process: the runtime's
// handler sees the message first, tells it in the user's language instead, and ends with status 1.

bool waylandConnectionBroken(const QString& text) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0) && defined(QT_FEATURE_wayland) && QT_FEATURE_wayland == 1
    (void)text;
    auto* wayland = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QWaylandApplication>() : nullptr;
    if (!wayland || !wayland->display()) return false;
    // The client library is Qt's plugin's, loaded already: looked up, not linked.
    static const auto getError = [] {
        void* lib = ::dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD);
        return lib ? reinterpret_cast<int (*)(wl_display*)>(::dlsym(lib, "wl_display_get_error")) : nullptr;
    }();
    return getError && getError(wayland->display()) != 0;
#else
    // Qt 6.4 gives no way to its display but private headers; its line is what it prints then.
    return text.startsWith(QLatin1String("The Wayland connection"));
#endif
}

QString g_platform;  // the platform's name, kept from the start for the end, when the application is gone

// The line for a connection that broke, or none while the display is there.
QString lostDisplay(const QString& text) {
    if (g_platform == QLatin1String("xcb") && qGuiApp && x11ConnectionBroken())
        return message("display", "lost the connection to the display %1")
            .arg(QString::fromLocal8Bit(qgetenv("DISPLAY")));
    if (g_platform.startsWith(QLatin1String("wayland")) && waylandConnectionBroken(text))
        return message("display", "lost the connection to the Wayland display %1")
            .arg(envSet("WAYLAND_DISPLAY") ? QString::fromLocal8Bit(qgetenv("WAYLAND_DISPLAY"))
                                           : QStringLiteral("wayland-0"));
    return {};
}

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
        if (const QString lost = lostDisplay(text); !lost.isEmpty()) {
            // Qt's threads may each find the connection broken: the first says so and ends it.
            static std::atomic<bool> told{false};
            if (told.exchange(true))
                for (;;) ::pause();
            writeLine(g_program, lost);
            ::_exit(1);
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
        writeLine(g_program, cannotStart(cause));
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
}  // namespace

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

bool sharedMemoryPays(const FormProps& form) {
    // Qt's X backing store either sends every repainted pixel through the socket into a
    // server-side pixmap, or shares the picture with the server and sends none; but then a
    // repaint over what was last shown first waits for the server (a round trip), so that it
    // does not read pixels as they are rewritten. A clock's tick repaints its label each time:
    // one round trip, one more wake-up a second. A sizable form repaints all of itself at each
    // step of a resize, up to the whole screen (33 MB at 3840x2160): that is worth the round
    // trip once the form is large to begin with (burstpane; the sizable clocks are a third of
    // this). Buys CPU and bytes per resize step, `bench/burstpane/onx.sh`.
    const bool fixed = form.borderStyle == 0 || form.borderStyle == 1 || form.borderStyle == 3;
    constexpr long kLargeArea = 100'000;  // pixels at the stored size
    return !fixed && long(twipsToPixels(form.width)) * twipsToPixels(form.height) >= kLargeArea;
}

void prepareEnvironment(const FormProps& form) {
    // Otherwise a server-side pixmap behind the window: no round trip to the X server before a
    // repaint, and no shared memory that an X proxy passing no file descriptors would break. Buys
    // CPU and wake-ups per tick (CPU per 60 s, wake-ups per second in `./dev bench`).
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM") && !sharedMemoryPays(form)) qputenv("QT_XCB_NO_MITSHM", "1");
    // Qt's own event loop rather than GLib's: a tick then runs through far less code, and nothing
    // here needs GLib's sources (the bus and the input methods work on either). Buys CPU and
    // wake-ups per tick (CPU per 60 s, wake-ups per second in `./dev bench`).
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
    // Under Wayland, no timer behind each frame callback: Qt arms one at every commit, for a
    // compositor that stops answering, and it fires 100 ms later even when the answer came (it is
    // only stopped by firing). The callbacks themselves still pace the repaints; a window the
    // compositor stops answering keeps its last frame until it answers again. Buys a wake-up a
    // tick (mouthclock's wake-ups per second in bench/wayland/).
    if (!qEnvironmentVariableIsSet("QT_WAYLAND_FRAME_CALLBACK_TIMEOUT"))
        qputenv("QT_WAYLAND_FRAME_CALLBACK_TIMEOUT", "0");
    // Without a session bus the bus library would launch a daemon of its own (and write files
    // under HOME); an address of no transport makes every bus connection fail at once instead.
    if (!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) {
        struct stat st = {};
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
    if (qGuiApp) g_platform = QGuiApplication::platformName();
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

}  // namespace forms::detail
