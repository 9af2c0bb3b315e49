// The beep: the X bell on X11, the desktop's "bell" sound event where the window system has none
// or its bell is not heard (Xwayland).
#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>

#include <dlfcn.h>

#include <functional>
#include <utility>

#include "platform.h"
#include "../values/services_impl.h"

namespace forms {
namespace detail {
namespace {

std::function<void()> g_flush;  // the session's, while one runs

// libcanberra is loaded on demand so the programs do not depend on it where X11 has a bell. One
// context for the program's life, opened once: with the sound server's backend that is one
// connection and one thread for good, where ALSA's backend (Debian's only one without
// libcanberra-pulse) opens the device for every beep, and through the sound server's ALSA plugin
// that is a connection and two threads a second. The sound is kept in the server's sample cache,
// so a beep is one small request instead of a stream of decoded samples. Count the connections
// with `pactl list clients` while it ticks, the cached sound with `pactl list samples`
// (bench/wayland/).
class CanberraBell {
public:
    bool ring() {
        if (!opened_) open();
        if (!context_ || failed_) return false;
        // Without a sound server every try fails (and noisily): give up after the first failure.
        failed_ = play_(context_, 0, "event.id", "bell", "event.description", "beep", "canberra.cache-control",
                        "permanent", nullptr) != 0;
        return !failed_;
    }

private:
    using Create = int (*)(void**);
    using Destroy = int (*)(void*);
    using SetDriver = int (*)(void*, const char*);
    using Open = int (*)(void*);
    using ChangeProps = int (*)(void*, ...);
    using Play = int (*)(void*, std::uint32_t, ...);

    void open() {
        opened_ = true;
        void* lib = dlopen("libcanberra.so.0", RTLD_LAZY | RTLD_LOCAL);
        if (!lib) return;
        create_ = reinterpret_cast<Create>(dlsym(lib, "ca_context_create"));
        destroy_ = reinterpret_cast<Destroy>(dlsym(lib, "ca_context_destroy"));
        setDriver_ = reinterpret_cast<SetDriver>(dlsym(lib, "ca_context_set_driver"));
        open_ = reinterpret_cast<Open>(dlsym(lib, "ca_context_open"));
        changeProps_ = reinterpret_cast<ChangeProps>(dlsym(lib, "ca_context_change_props"));
        play_ = reinterpret_cast<Play>(dlsym(lib, "ca_context_play"));
        if (!create_ || !destroy_ || !setDriver_ || !open_ || !changeProps_ || !play_) return;
        // libcanberra takes the first backend installed (the sound server's where libcanberra-pulse
        // is) and, when that cannot connect, does not go on to the next: ALSA's is asked for by name.
        if (!openWith(nullptr)) openWith("alsa");
    }

    bool openWith(const char* driver) {
        if (create_(&context_) != 0) {
            context_ = nullptr;
            return false;
        }
        // The sound server lists the connection under the program's name.
        const QByteArray name = QCoreApplication::applicationName().toUtf8();
        changeProps_(context_, "application.name", name.constData(), "application.id", name.constData(), nullptr);
        if ((!driver || setDriver_(context_, driver) == 0) && open_(context_) == 0) return true;
        destroy_(context_);
        context_ = nullptr;
        return false;
    }

    bool opened_ = false;
    bool failed_ = false;
    void* context_ = nullptr;
    Create create_ = nullptr;
    Destroy destroy_ = nullptr;
    SetDriver setDriver_ = nullptr;
    Open open_ = nullptr;
    ChangeProps changeProps_ = nullptr;
    Play play_ = nullptr;
};

// One sound a beep: the X bell where an X server sounds it; under Wayland, and under Xwayland,
// whose X bell sounds nowhere, the sound event, and the X bell only when that cannot be played.
class WindowSystemBell final : public Bell {
public:
    void ring() override {
        const bool xwayland = x11ServerIsXwayland();
        if (!xwayland && ringX11()) return;
        const bool soundEvent = xwayland || QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
        if (soundEvent && canberra_.ring()) return;
        if (xwayland && ringX11()) return;
        QApplication::beep();
    }

private:
    static bool ringX11() {
        if (!queueX11Bell()) return false;
        if (g_flush)
            g_flush();
        else
            flushWindowSystem();
        return true;
    }

    CanberraBell canberra_;
};

}  // namespace

void setBellFlush(std::function<void()> flush) { g_flush = std::move(flush); }

Bell& systemBell() {
    static WindowSystemBell bell;
    return bell;
}

}  // namespace detail

void beep() {
    detail::Bell* bell = detail::services().bell;
    (bell ? *bell : detail::systemBell()).ring();
}

}  // namespace forms
