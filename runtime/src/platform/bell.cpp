// The beep: the X bell on X11, the desktop's "bell" sound event where the window system has none
// or its bell is not heard (Xwayland).
#include <QApplication>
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

// libcanberra is loaded on demand so the programs do not depend on it where X11 has a bell.
class CanberraBell {
public:
    bool ring() {
        if (!loaded_) load();
        if (!context_ || failed_) return false;
        // Without a sound server every try fails (and noisily): give up after the first failure.
        failed_ = play_(context_, 0, "event.id", "bell", "event.description", "beep", nullptr) != 0;
        return !failed_;
    }

private:
    using Create = int (*)(void**);
    using Play = int (*)(void*, std::uint32_t, ...);

    void load() {
        loaded_ = true;
        void* lib = dlopen("libcanberra.so.0", RTLD_LAZY | RTLD_LOCAL);
        if (!lib) return;
        auto create = reinterpret_cast<Create>(dlsym(lib, "ca_context_create"));
        play_ = reinterpret_cast<Play>(dlsym(lib, "ca_context_play"));
        if (!create || !play_ || create(&context_) != 0) context_ = nullptr;
    }

    bool loaded_ = false;
    bool failed_ = false;
    void* context_ = nullptr;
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
