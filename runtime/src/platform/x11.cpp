// X11: the application's connection, window properties Qt has no API for, the watch on the window
// (destroyed, covered), whether the server is Xwayland, the bell and the flush.
#include "x11.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>  // xcb_poll_for_reply: a reply taken only once it has come

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <iterator>
#include <utility>
#include <vector>

namespace forms::detail {
namespace {

// A window kept off the taskbar is one the user does not switch to either: off the pager and, where
// the window manager has a switcher of its own that reads it (Alt+Tab), off that too.
constexpr const char* kSkipStateNames[] = {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
                                           "_KDE_NET_WM_STATE_SKIP_SWITCHER"};
constexpr std::size_t kSkipStates = std::size(kSkipStateNames);
struct SkipStates {
    xcb_atom_t state = XCB_ATOM_NONE;    // _NET_WM_STATE
    xcb_atom_t wmCheck = XCB_ATOM_NONE;  // _NET_SUPPORTING_WM_CHECK
    xcb_atom_t atoms[kSkipStates]{};
};

// ---- What happens to the window: destroyed by another client, covered, uncovered, its states ----

class WindowWatch final : public QAbstractNativeEventFilter {
public:
    WindowWatch(QWidget* window, WindowHooks hooks) : window_(window), hooks_(std::move(hooks)) {}

    /// Visibility events are this client's to select, added to what Qt selected: its mask is
    /// asked for now and the answer taken, without waiting, from whichever event comes after it.
    void askEventMask(xcb_connection_t* c, xcb_window_t id) {
        connection_ = c;
        id_ = id;
        maskCookie_ = xcb_get_window_attributes(c, id);
        maskAsked_ = true;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t" || !window_) return false;
        if (maskAsked_) selectVisibility();
        const auto* ev = static_cast<const xcb_generic_event_t*>(message);
        const auto id = xcb_window_t(window_->internalWinId());
        switch (ev->response_type & 0x7f) {
            case XCB_DESTROY_NOTIFY: {
                const auto* d = reinterpret_cast<const xcb_destroy_notify_event_t*>(ev);
                // Qt forgets a window it destroys itself before the server reports it gone.
                if (d->window != id) return false;
                hooks_.lost("the window was destroyed by another program");
                return true;
            }
            case XCB_PROPERTY_NOTIFY: {
                const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(ev);
                if (p->window == id && skip_.state != XCB_ATOM_NONE && p->atom == skip_.state &&
                    p->state == XCB_PROPERTY_NEW_VALUE)
                    restoreSkipStates(id);
                return false;
            }
            case XCB_VISIBILITY_NOTIFY: {
                const auto* v = reinterpret_cast<const xcb_visibility_notify_event_t*>(ev);
                // Under a compositing manager every window counts as unobscured: it goes on painting.
                if (v->window == id && hooks_.obscured) hooks_.obscured(v->state == XCB_VISIBILITY_FULLY_OBSCURED);
                return false;
            }
            default: return false;
        }
    }

    /// The skip states asked for before mapping, to be asked for again when a window manager
    /// rewrites the window's state without them.
    void keepSkipStates(const SkipStates& skip) { skip_ = skip; }

private:
    // A window manager that takes over from another (a replaced one, a restarted session) reads
    // the states the last one left, which drop those it did not know (openbox keeps no KDE state):
    // what is missing is asked of the one now running, as a mapped window must ask. One round trip,
    // only when the state changes. Asked once for a given state under a given window manager, so
    // that one that answers with the same state again (one that refuses) is not asked in a loop.
    void restoreSkipStates(xcb_window_t id) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const auto stateCookie = xcb_get_property(connection_, 0, id, skip_.state, XCB_ATOM_ATOM, 0, 64);
        const auto wmCookie = xcb_get_property(connection_, 0, root, skip_.wmCheck, XCB_ATOM_WINDOW, 0, 1);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(connection_, stateCookie, nullptr);
        xcb_get_property_reply_t* wmReply = xcb_get_property_reply(connection_, wmCookie, nullptr);
        std::vector<xcb_atom_t> state;
        bool mapped = false;  // withdrawn, the window manager deletes the state
        if (reply && reply->type != XCB_ATOM_NONE) {
            const auto* have = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            state.assign(have, have + xcb_get_property_value_length(reply) / 4);
            mapped = true;
        }
        // The window manager's check window, as the key: its state is its own.
        if (wmReply && xcb_get_property_value_length(wmReply) == 4)
            state.push_back(*static_cast<const xcb_window_t*>(xcb_get_property_value(wmReply)));
        std::free(reply);
        std::free(wmReply);
        if (!mapped || state == lastAsked_) return;
        std::vector<xcb_atom_t> missing;
        for (xcb_atom_t a : skip_.atoms)
            if (std::find(state.begin(), state.end(), a) == state.end()) missing.push_back(a);
        if (missing.empty()) return;
        lastAsked_ = state;
        for (std::size_t i = 0; i < missing.size(); i += 2) {
            xcb_client_message_event_t m{};
            m.response_type = XCB_CLIENT_MESSAGE;
            m.format = 32;
            m.window = id;
            m.type = skip_.state;
            m.data.data32[0] = 1;  // add
            m.data.data32[1] = missing[i];
            m.data.data32[2] = i + 1 < missing.size() ? missing[i + 1] : 0;
            m.data.data32[3] = 1;  // from an application
            xcb_send_event(connection_, 0, root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&m));
        }
        xcb_flush(connection_);
    }

    void selectVisibility() {
        xcb_get_window_attributes_reply_t* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (!xcb_poll_for_reply(connection_, maskCookie_.sequence, reinterpret_cast<void**>(&reply), &error))
            return;  // not answered yet
        maskAsked_ = false;
        if (reply) {
            // A window manager maps the window only after round trips of its own, so this is mostly
            // in place before the first state is reported; where not, the window counts as visible
            // until its next change.
            const std::uint32_t mask = reply->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
            xcb_change_window_attributes(connection_, id_, XCB_CW_EVENT_MASK, &mask);
        }
        std::free(reply);
        std::free(error);
    }

    QPointer<QWidget> window_;
    WindowHooks hooks_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t id_ = 0;
    xcb_get_window_attributes_cookie_t maskCookie_{};
    bool maskAsked_ = false;
    SkipStates skip_;
    std::vector<xcb_atom_t> lastAsked_;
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

void prepareNativeWindow(QWidget* window, const FormProps& props, WindowHooks hooks) {
    xcb_connection_t* c = xcbConnection();
    if (!c) return;  // Wayland has no protocol for it
    static WindowWatch* watch = nullptr;
    if (watch) return;  // one form a process
    watch = new WindowWatch(window, std::move(hooks));
    qApp->installNativeEventFilter(watch);
    // Answered by the first beep: the question goes out with the window's first requests, in the
    // same write as the atoms below or Qt's own, and costs start-up no round trip.
    askWhetherXwayland(c);
    xcb_intern_atom_cookie_t cookies[2 + kSkipStates];
    if (!props.showInTaskbar) {
        // All asked for before the window is made, the answers awaited only after it: they travel
        // while Qt creates the window instead of in round trips of their own. Buys start-up
        // (exec to first painted frame in `./dev bench`).
        cookies[0] = askAtom(c, "_NET_WM_STATE");
        cookies[1] = askAtom(c, "_NET_SUPPORTING_WM_CHECK");
        for (std::size_t i = 0; i < kSkipStates; ++i) cookies[2 + i] = askAtom(c, kSkipStateNames[i]);
        xcb_flush(c);
    }
    const auto id = static_cast<xcb_window_t>(window->winId());
    watch->askEventMask(c, id);
    if (!props.showInTaskbar) {
        SkipStates skip;
        skip.state = atom(c, cookies[0]);
        skip.wmCheck = atom(c, cookies[1]);
        for (std::size_t i = 0; i < kSkipStates; ++i) skip.atoms[i] = atom(c, cookies[2 + i]);
        // Qt keeps the states it finds on the unmapped window and adds its own.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, skip.state, XCB_ATOM_ATOM, 32, kSkipStates, skip.atoms);
        watch->keepSkipStates(skip);
    }
    xcb_flush(c);
}

bool queueX11Bell() {
    xcb_connection_t* c = xcbConnection();
    if (!c) return false;
    xcb_bell(c, 0);  // the base volume, as the toolkit's own beep
    return true;
}

bool x11ConnectionBroken() {
    xcb_connection_t* c = xcbConnection();
    return c && xcb_connection_has_error(c);
}

void flushWindowSystem() {
    if (xcb_connection_t* c = xcbConnection()) xcb_flush(c);
}

}  // namespace forms::detail
