// The display check, X11 window properties and signal handling.
#include "platform.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QWidget>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

#include "session.h"

namespace forms::detail {
namespace {

bool envSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto cookie = xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

int g_signalPipe[2] = {-1, -1};

void onSignal(int sig) {
    const unsigned char b = static_cast<unsigned char>(sig);
    [[maybe_unused]] auto n = ::write(g_signalPipe[1], &b, 1);
}

}  // namespace

bool displayAvailable(const char* program) {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool wayland = envSet("WAYLAND_DISPLAY");
    if (platform.isEmpty() && !envSet("DISPLAY") && !wayland) {
        std::fprintf(stderr, "%s: no display: neither DISPLAY nor WAYLAND_DISPLAY is set\n", program);
        return false;
    }
    // Qt aborts with a core dump when the X server cannot be reached; say so plainly instead.
    const bool xcb =
        platform.startsWith("xcb") || (platform.isEmpty() && !(wayland && qgetenv("XDG_SESSION_TYPE") == "wayland"));
    if (xcb && envSet("DISPLAY")) {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        const bool ok = !xcb_connection_has_error(c);
        xcb_disconnect(c);
        if (!ok && !wayland) {
            std::fprintf(stderr, "%s: cannot open display %s\n", program, std::getenv("DISPLAY"));
            return false;
        }
    } else if (xcb && !wayland) {
        std::fprintf(stderr, "%s: no display: DISPLAY is not set\n", program);
        return false;
    }
    return true;
}

void prepareNativeWindow(QWidget* window, const FormProps& props) {
    if (props.showInTaskbar) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return;  // Wayland has no protocol for it
    xcb_connection_t* c = x11->connection();
    const auto id = static_cast<xcb_window_t>(window->winId());
    // Qt keeps the states it finds on the unmapped window and adds its own.
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    const xcb_atom_t skip[] = {atom(c, "_NET_WM_STATE_SKIP_TASKBAR")};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32, 1, skip);
    xcb_flush(c);
}

void installSignalHandlers() {
    if (g_signalPipe[0] >= 0) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        unsigned char sig = 0;
        if (::read(g_signalPipe[0], &sig, 1) != 1) return;
        if (Session* s = Session::current())
            s->end(128 + sig);
        else
            QCoreApplication::exit(128 + sig);
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
    // A display connection that breaks must end the program through the toolkit, not by SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
}

void reportError(const char* program, const std::string& message, bool showBox) {
    std::fprintf(stderr, "%s: error: %s\n", program, message.c_str());
    std::fflush(stderr);
    if (showBox && qApp) QMessageBox::critical(nullptr, QString::fromUtf8(program), QString::fromStdString(message));
}

}  // namespace forms::detail
