// The desktop's settings the programs follow, live. Event sounds: the XSETTINGS
// Net/EnableEventSounds of the X server the program is on, and GNOME's event-sounds and
// audible-bell as the settings portal gives them; off where any says off. On Qt 6.5 and later, the
// portal's colour scheme: a dark preference gives the application a dark palette.
#include "desktop.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QObject>
#include <QString>
#include <QVariant>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace forms::detail {
namespace {

// ---- XSETTINGS ---------------------------------------------------------------------------------
// The settings manager owns the selection _XSETTINGS_S<screen> and keeps every setting in one
// property of its window: read when first wanted and again at each change of that property, or
// when a new manager announces itself (a MANAGER message on the root window).

class XSettings final : public QAbstractNativeEventFilter {
public:
    explicit XSettings(xcb_connection_t* c) : c_(c) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        root_ = screen->root;
        const std::string selection = "_XSETTINGS_S0";
        auto s = xcb_intern_atom(c, 0, std::uint16_t(selection.size()), selection.c_str());
        auto p = xcb_intern_atom(c, 0, 19, "_XSETTINGS_SETTINGS");
        auto m = xcb_intern_atom(c, 0, 7, "MANAGER");
        selection_ = take(xcb_intern_atom_reply(c, s, nullptr));
        settings_ = take(xcb_intern_atom_reply(c, p, nullptr));
        manager_ = take(xcb_intern_atom_reply(c, m, nullptr));
        read();
    }

    /// -1 where no manager says, else 0 or 1.
    int enableEventSounds() const { return value_; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* ev = static_cast<const xcb_generic_event_t*>(message);
        switch (ev->response_type & 0x7f) {
            case XCB_PROPERTY_NOTIFY: {
                const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(ev);
                if (owner_ && p->window == owner_ && p->atom == settings_) read();
                break;
            }
            case XCB_CLIENT_MESSAGE: {
                const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(ev);
                if (m->window == root_ && m->type == manager_ && m->data.data32[1] == selection_) read();
                break;
            }
            case XCB_DESTROY_NOTIFY: {
                const auto* d = reinterpret_cast<const xcb_destroy_notify_event_t*>(ev);
                if (owner_ && d->window == owner_) owner_ = 0, value_ = -1;
                break;
            }
            default: break;
        }
        return false;
    }

private:
    static xcb_atom_t take(xcb_intern_atom_reply_t* r) {
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }

    void read() {
        value_ = -1;
        xcb_get_selection_owner_reply_t* o =
            xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, selection_), nullptr);
        owner_ = o ? o->owner : 0;
        std::free(o);
        if (!owner_) return;
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, owner_, XCB_CW_EVENT_MASK, &mask);
        xcb_get_property_reply_t* r =
            xcb_get_property_reply(c_, xcb_get_property(c_, 0, owner_, settings_, settings_, 0, 0x10000), nullptr);
        if (r)
            value_ = parse(static_cast<const unsigned char*>(xcb_get_property_value(r)),
                           std::size_t(xcb_get_property_value_length(r)));
        std::free(r);
        xcb_flush(c_);
    }

    // The settings' wire format: a byte order, a serial and a count, then each setting (type,
    // name, serial, value), padded to four bytes.
    static int parse(const unsigned char* d, std::size_t n) {
        if (n < 12) return -1;
        const bool big = d[0] == 1;  // MSBFirst
        auto u16 = [&](std::size_t at) {
            return big ? std::uint32_t(d[at] << 8 | d[at + 1]) : std::uint32_t(d[at + 1] << 8 | d[at]);
        };
        auto u32 = [&](std::size_t at) {
            return big ? std::uint32_t(d[at]) << 24 | std::uint32_t(d[at + 1]) << 16 | std::uint32_t(d[at + 2]) << 8 |
                             d[at + 3]
                       : std::uint32_t(d[at + 3]) << 24 | std::uint32_t(d[at + 2]) << 16 |
                             std::uint32_t(d[at + 1]) << 8 | d[at];
        };
        auto pad = [](std::size_t x) { return (x + 3) & ~std::size_t(3); };
        const std::uint32_t count = u32(8);
        std::size_t at = 12;
        for (std::uint32_t i = 0; i < count && at + 4 <= n; ++i) {
            const unsigned type = d[at];
            const std::size_t nameLength = u16(at + 2);
            const std::size_t name = at + 4;
            at = name + pad(nameLength) + 4;  // the setting's serial
            if (at > n) return -1;
            const bool wanted =
                nameLength == 21 && name + 21 <= n && std::memcmp(d + name, "Net/EnableEventSounds", 21) == 0;
            switch (type) {
                case 0:  // integer
                    if (at + 4 > n) return -1;
                    if (wanted) return u32(at) != 0;
                    at += 4;
                    break;
                case 1:  // string
                    if (at + 4 > n) return -1;
                    at += 4 + pad(u32(at));
                    break;
                case 2:  // colour
                    at += 8;
                    break;
                default: return -1;
            }
        }
        return -1;
    }

    xcb_connection_t* c_;
    xcb_window_t root_ = 0, owner_ = 0;
    xcb_atom_t selection_ = 0, settings_ = 0, manager_ = 0;
    int value_ = -1;
};

// ---- The settings portal -----------------------------------------------------------------------
// Asked once, without waiting (the answers come while the program runs), and followed by its
// SettingChanged signal.

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";

struct Key {
    const char* ns;
    const char* key;
    int value = -1;  // -1: not said
};

class Portal final : public QObject {
    Q_OBJECT
public:
    Portal() : QObject(qApp) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return;
        bus.connect(QString::fromLatin1(kPortal), QString::fromLatin1(kPortalPath), QString::fromLatin1(kSettings),
                    QStringLiteral("SettingChanged"), this, SLOT(changed(QDBusMessage)));
        for (Key& k : keys_) ask(bus, k, "ReadOne");
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
        ask(bus, scheme_, "ReadOne");
#endif
    }

    /// Off (0) where a key says off, on (1) where one says on and none off, else -1.
    int eventSounds() const {
        int v = -1;
        for (const Key& k : keys_)
            if (k.value == 0)
                return 0;
            else if (k.value == 1)
                v = 1;
        return v;
    }

public Q_SLOTS:  // public: the bus calls only those
    void changed(const QDBusMessage& m) {
        const QVariantList args = m.arguments();
        if (args.size() != 3) return;
        const QString ns = args[0].toString(), key = args[1].toString();
        for (Key& k : keys_)
            if (ns == QLatin1String(k.ns) && key == QLatin1String(k.key)) k.value = toBool(args[2]);
        if (ns == QLatin1String(scheme_.ns) && key == QLatin1String(scheme_.key)) takeScheme(args[2]);
    }

private:
    // ReadOne from the portal's second version; Read, whose answer is wrapped once more, before.
    void ask(QDBusConnection& bus, Key& k, const char* method) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(QString::fromLatin1(kPortal), QString::fromLatin1(kPortalPath),
                                           QString::fromLatin1(kSettings), QString::fromLatin1(method));
        call << QString::fromLatin1(k.ns) << QString::fromLatin1(k.key);
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
        const bool first = std::strcmp(method, "ReadOne") == 0;
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, &k, first](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            const QDBusPendingReply<QDBusVariant> reply = *w;
            if (reply.isError()) {
                QDBusConnection bus = QDBusConnection::sessionBus();
                if (first && reply.error().type() == QDBusError::UnknownMethod) ask(bus, k, "Read");
                return;
            }
            if (&k == &scheme_)
                takeScheme(reply.value().variant());
            else
                k.value = toBool(reply.value().variant());
        });
    }

    // 1 is a preference for dark, 0 none and 2 for light: the platform's own palette then.
    void takeScheme(const QVariant& v) {
        bool ok = false;
        const uint scheme = unwrapped(v).toUInt(&ok);
        if (!ok) return;
        const bool dark = scheme == 1;
        if (dark == dark_) return;
        dark_ = dark;
        // Every form's colours are worked out again from the application's palette (its change
        // event), the rule of readable text included.
        QApplication::setPalette(dark ? darkPalette() : QPalette());
    }

    // The toolkit's own dark colours (those of its Fusion style's dark face).
    static QPalette darkPalette() {
        const QColor window(0x32, 0x32, 0x32), text(0xf0, 0xf0, 0xf0), base(0x24, 0x24, 0x24), button(0x3c, 0x3c, 0x3c),
            disabled(0x82, 0x82, 0x82);
        QPalette p(text, button, button.lighter(150), button.darker(200), button.darker(150), text, text, base, window);
        p.setColor(QPalette::AlternateBase, window);
        p.setColor(QPalette::ToolTipBase, window);
        p.setColor(QPalette::ToolTipText, text);
        p.setColor(QPalette::Highlight, QColor(0x30, 0x8c, 0xc6));
        p.setColor(QPalette::HighlightedText, Qt::white);
        p.setColor(QPalette::Link, QColor(0x30, 0x8c, 0xc6).lighter(130));
        p.setColor(QPalette::PlaceholderText, disabled);
        for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            p.setColor(QPalette::Disabled, r, disabled);
        return p;
    }

    // The portal wraps a value in variants: once in ReadOne's answer and the signal, twice in Read's.
    static QVariant unwrapped(QVariant v) {
        while (v.userType() == qMetaTypeId<QDBusVariant>()) v = qvariant_cast<QDBusVariant>(v).variant();
        return v;
    }

    static int toBool(const QVariant& v) {
        const QVariant value = unwrapped(v);
        return value.userType() == QMetaType::Bool ? int(value.toBool()) : -1;
    }

    Key keys_[2] = {{"org.gnome.desktop.sound", "event-sounds"}, {"org.gnome.desktop.wm.preferences", "audible-bell"}};
    Key scheme_ = {"org.freedesktop.appearance", "color-scheme"};
    bool dark_ = false;
};

XSettings* g_xsettings = nullptr;
Portal* g_portal = nullptr;

xcb_connection_t* x11Connection() {
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

}  // namespace

void watchDesktopSettings(bool eventSounds) {
    if (!qApp) return;
    if (!g_portal) g_portal = new Portal;
    if (!eventSounds || g_xsettings) return;
    if (xcb_connection_t* c = x11Connection()) {
        g_xsettings = new XSettings(c);
        qApp->installNativeEventFilter(g_xsettings);
    }
}

bool desktopEventSoundsOn() {
    watchDesktopSettings(true);
    if (g_xsettings && g_xsettings->enableEventSounds() == 0) return false;
    return !g_portal || g_portal->eventSounds() != 0;
}

}  // namespace forms::detail

#include "desktop.moc"
