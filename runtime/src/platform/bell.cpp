// The beep: the X bell on X11, the desktop's "bell" sound event where the window system has none
// or its bell is not heard (Xwayland).
#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "bell.h"
#include "desktop.h"
#include "x11.h"
#include "../values/seams.h"

namespace forms {
namespace detail {
namespace {

int g_bellHolds = 0;  // BellHolds alive

template <typename F>
bool resolve(void* lib, F& f, const char* name) {
    f = reinterpret_cast<F>(dlsym(lib, name));
    return f != nullptr;
}

// The sound server spoken to directly (libpulse, loaded on demand), on a main loop of its own that
// is never waited on and has no thread: a beep queues one play request and sends it at once, and
// the server's answer waits in the socket until the next beep reads it. Through libcanberra each
// beep woke the program about four times (its main thread waiting for the answer; its loop's
// thread for the request, the answer and the sink input's coming and going, which it subscribes
// to): mouthclock under Wayland went from 11 to 6 wake-ups a second, the beep's share of its CPU
// from about 25 to 9 ms per 60 s (bench/wayland/). One connection for the program's life; the
// sound goes once into the server's sample cache, from the sound theme's file (decoded by
// libsndfile, which libpulse itself depends on).
class PulseBell {
public:
    ~PulseBell() {
        close();
        if (props_) proplistFree_(props_);
        if (loop_) loopFree_(loop_);
    }

    // Connected, the sound in the server's cache and its first play sent; false leaves nothing open.
    bool open(const QByteArray& name) {
        void* lib = dlopen("libpulse.so.0", RTLD_LAZY | RTLD_LOCAL);
        if (!lib || !resolveAll(lib)) return false;
        loop_ = loopNew_();
        props_ = proplistNew_();
        if (!loop_ || !props_) return close();
        // What the desktop's sound events carry: the role lets the server treat it as an event
        // sound (its own volume, no ducking of music).
        proplistSets_(props_, "media.role", "event");
        proplistSets_(props_, "event.id", kSample);
        proplistSets_(props_, "event.description", "beep");
        context_ = contextNew_(loopApi_(loop_), name.constData());
        // No autospawn: a beep does not start a sound server.
        if (!context_ || connect_(context_, nullptr, kNoAutospawn, nullptr) < 0) return close();
        if (!runUntil([this] { return contextState_(context_) >= kContextReady; }) ||
            contextState_(context_) != kContextReady)
            return close();
        // The sound may be in the cache already (this program's, or the desktop's); if not, upload it.
        if (playAndWait()) return true;
        if (!upload() || !playAndWait()) return close();
        return true;
    }

    bool ring() {
        pump();  // reads the last play's answer
        if (contextState_(context_) != kContextReady) return false;
        if (missing_) {  // gone from the cache meanwhile
            missing_ = false;
            if (!upload()) return false;
        }
        pa_operation* op = play_(context_, kSample, nullptr, kVolumeNorm, props_, &PulseBell::played, this);
        if (!op) return false;
        operationUnref_(op);
        pump();  // sends it
        return true;
    }

private:
    struct pa_mainloop;
    struct pa_mainloop_api;
    struct pa_context;
    struct pa_stream;
    struct pa_operation;
    struct pa_proplist;
    struct SampleSpec {
        int format;
        std::uint32_t rate;
        std::uint8_t channels;
    };
    // The sound file as libsndfile describes it.
    struct SoundInfo {
        std::int64_t frames;
        int samplerate;
        int channels;
        int format;
        int sections;
        int seekable;
    };
    static constexpr const char* kSample = "bell";
    static constexpr int kNoAutospawn = 1;
    static constexpr int kContextReady = 4;
    static constexpr int kStreamReady = 2;
    static constexpr int kStreamTerminated = 4;
    static constexpr int kOperationRunning = 0;
    static constexpr std::uint32_t kVolumeNorm = 0x10000;
    static constexpr std::uint32_t kInvalidIndex = ~0u;
    static constexpr int kSampleS16Native = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 3 : 4;

    using PlayCallback = void (*)(pa_context*, std::uint32_t, void*);  // the sound's index, or ~0u

    bool resolveAll(void* lib) {
        return resolve(lib, loopNew_, "pa_mainloop_new") && resolve(lib, loopFree_, "pa_mainloop_free") &&
               resolve(lib, loopApi_, "pa_mainloop_get_api") && resolve(lib, prepare_, "pa_mainloop_prepare") &&
               resolve(lib, poll_, "pa_mainloop_poll") && resolve(lib, dispatch_, "pa_mainloop_dispatch") &&
               resolve(lib, proplistNew_, "pa_proplist_new") && resolve(lib, proplistFree_, "pa_proplist_free") &&
               resolve(lib, proplistSets_, "pa_proplist_sets") && resolve(lib, contextNew_, "pa_context_new") &&
               resolve(lib, connect_, "pa_context_connect") && resolve(lib, disconnect_, "pa_context_disconnect") &&
               resolve(lib, contextUnref_, "pa_context_unref") && resolve(lib, contextState_, "pa_context_get_state") &&
               resolve(lib, play_, "pa_context_play_sample_with_proplist") &&
               resolve(lib, operationState_, "pa_operation_get_state") &&
               resolve(lib, operationUnref_, "pa_operation_unref") && resolve(lib, streamNew_, "pa_stream_new") &&
               resolve(lib, connectUpload_, "pa_stream_connect_upload") &&
               resolve(lib, streamWrite_, "pa_stream_write") &&
               resolve(lib, finishUpload_, "pa_stream_finish_upload") &&
               resolve(lib, streamState_, "pa_stream_get_state") && resolve(lib, streamUnref_, "pa_stream_unref");
    }

    bool close() {
        if (context_) {
            disconnect_(context_);
            contextUnref_(context_);
            context_ = nullptr;
        }
        return false;
    }

    // Dispatches what is ready without waiting.
    void pump() {
        for (int i = 0; i < 8 && prepare_(loop_, 0) >= 0 && poll_(loop_) >= 0; ++i)
            if (dispatch_(loop_) <= 0) break;
    }

    // Runs the loop until done() holds, for at most two seconds (a server that does not answer).
    template <typename Done>
    bool runUntil(Done done) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            const qint64 left = 2000 - clock.elapsed();
            if (left <= 0 || prepare_(loop_, int(left * 1000)) < 0 || poll_(loop_) < 0 || dispatch_(loop_) < 0)
                return false;
        }
        return true;
    }

    static void played(pa_context*, std::uint32_t index, void* self) {
        if (index == kInvalidIndex) static_cast<PulseBell*>(self)->missing_ = true;
    }

    bool playAndWait() {
        missing_ = false;
        pa_operation* op = play_(context_, kSample, nullptr, kVolumeNorm, props_, &PulseBell::played, this);
        if (!op) return false;
        const bool answered = runUntil([&] { return operationState_(op) != kOperationRunning; });
        operationUnref_(op);
        return answered && !missing_;
    }

    bool upload() {
        const QString file = soundFile();
        if (file.isEmpty()) return false;
        void* lib = dlopen("libsndfile.so.1", RTLD_LAZY | RTLD_LOCAL);
        using Open = void* (*)(const char*, int, SoundInfo*);
        using Read = std::int64_t (*)(void*, short*, std::int64_t);
        using Close = int (*)(void*);
        Open sfOpen = nullptr;
        Read sfRead = nullptr;
        Close sfClose = nullptr;
        if (!lib || !resolve(lib, sfOpen, "sf_open") || !resolve(lib, sfRead, "sf_readf_short") ||
            !resolve(lib, sfClose, "sf_close"))
            return false;
        SoundInfo info{};
        void* sound = sfOpen(QFile::encodeName(file).constData(), 0x10 /* read */, &info);
        if (!sound) return false;
        std::vector<short> samples;
        if (info.channels > 0 && info.channels <= 8 && info.frames > 0 && info.frames < 10 * 192000) {
            samples.resize(std::size_t(info.frames) * std::size_t(info.channels));
            samples.resize(std::size_t(std::max<std::int64_t>(sfRead(sound, samples.data(), info.frames), 0)) *
                           std::size_t(info.channels));
        }
        sfClose(sound);
        if (samples.empty()) return false;

        const SampleSpec format{kSampleS16Native, std::uint32_t(info.samplerate), std::uint8_t(info.channels)};
        const std::size_t bytes = samples.size() * sizeof(short);
        pa_stream* stream = streamNew_(context_, kSample, &format, nullptr);
        if (!stream) return false;
        bool ok =
            connectUpload_(stream, bytes) == 0 && runUntil([&] { return streamState_(stream) >= kStreamReady; }) &&
            streamState_(stream) == kStreamReady && streamWrite_(stream, samples.data(), bytes, nullptr, 0, 0) == 0 &&
            finishUpload_(stream) == 0 && runUntil([&] { return streamState_(stream) > kStreamReady; }) &&
            streamState_(stream) == kStreamTerminated;
        streamUnref_(stream);
        return ok;
    }

    // The bell of the sound theme every desktop has, where the data folders put it.
    static QString soundFile() {
        QStringList dirs;
        const QString home = qEnvironmentVariable("XDG_DATA_HOME");
        dirs << (home.isEmpty() ? QDir::homePath() + QLatin1String("/.local/share") : home);
        const QString data = qEnvironmentVariable("XDG_DATA_DIRS");
        dirs << (data.isEmpty() ? QStringLiteral("/usr/local/share:/usr/share") : data)
                    .split(QLatin1Char(':'), Qt::SkipEmptyParts);
        for (const QString& dir : std::as_const(dirs))
            for (const char* ext : {"oga", "ogg", "wav"}) {
                const QString path = dir + QLatin1String("/sounds/freedesktop/stereo/bell.") + QLatin1String(ext);
                if (QFileInfo::exists(path)) return path;
            }
        return {};
    }

    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_proplist* props_ = nullptr;
    bool missing_ = false;

    pa_mainloop* (*loopNew_)() = nullptr;
    void (*loopFree_)(pa_mainloop*) = nullptr;
    pa_mainloop_api* (*loopApi_)(pa_mainloop*) = nullptr;
    int (*prepare_)(pa_mainloop*, int) = nullptr;
    int (*poll_)(pa_mainloop*) = nullptr;
    int (*dispatch_)(pa_mainloop*) = nullptr;
    pa_proplist* (*proplistNew_)() = nullptr;
    void (*proplistFree_)(pa_proplist*) = nullptr;
    int (*proplistSets_)(pa_proplist*, const char*, const char*) = nullptr;
    pa_context* (*contextNew_)(pa_mainloop_api*, const char*) = nullptr;
    int (*connect_)(pa_context*, const char*, int, const void*) = nullptr;
    void (*disconnect_)(pa_context*) = nullptr;
    void (*contextUnref_)(pa_context*) = nullptr;
    int (*contextState_)(pa_context*) = nullptr;
    pa_operation* (*play_)(pa_context*, const char*, const char*, std::uint32_t, pa_proplist*, PlayCallback,
                           void*) = nullptr;
    int (*operationState_)(pa_operation*) = nullptr;
    void (*operationUnref_)(pa_operation*) = nullptr;
    pa_stream* (*streamNew_)(pa_context*, const char*, const SampleSpec*, const void*) = nullptr;
    int (*connectUpload_)(pa_stream*, std::size_t) = nullptr;
    int (*streamWrite_)(pa_stream*, const void*, std::size_t, void (*)(void*), std::int64_t, int) = nullptr;
    int (*finishUpload_)(pa_stream*) = nullptr;
    int (*streamState_)(pa_stream*) = nullptr;
    void (*streamUnref_)(pa_stream*) = nullptr;
};

// The sound event where there is no sound server to speak to: libcanberra, loaded on demand so
// the programs do not depend on it where X11 has a bell. One context for the program's life,
// opened once. Its ALSA backend (the only one left when the server cannot be reached) opens the
// device for every beep.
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
        if (!resolve(lib, create_, "ca_context_create") || !resolve(lib, destroy_, "ca_context_destroy") ||
            !resolve(lib, setDriver_, "ca_context_set_driver") || !resolve(lib, open_, "ca_context_open") ||
            !resolve(lib, changeProps_, "ca_context_change_props") || !resolve(lib, play_, "ca_context_play"))
            return;
        // libcanberra takes the first backend installed (the sound server's where libcanberra-pulse
        // is) and, when that cannot connect, does not go on to the next: ALSA's is asked for by name.
        if (!openWith(nullptr)) openWith("alsa");
    }

    bool openWith(const char* driver) {
        if (create_(&context_) != 0) {
            context_ = nullptr;
            return false;
        }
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

// The desktop's "bell" sound event: through the sound server where one answers (the server lists
// the connection under the program's name: `pactl list clients`; the cached sound: `pactl list
// samples`), else through libcanberra.
class SoundEventBell {
public:
    bool ring() {
        if (!opened_) {
            opened_ = true;
            pulse_ = std::make_unique<PulseBell>();
            // The first play went with the opening.
            if (pulse_->open(QCoreApplication::applicationName().toUtf8())) return true;
            pulse_.reset();
        }
        if (pulse_) return pulse_->ring();
        return canberra_.ring();
    }

private:
    bool opened_ = false;
    std::unique_ptr<PulseBell> pulse_;
    CanberraBell canberra_;
};

// One sound a beep: the X bell where an X server sounds it; under Wayland, and under Xwayland, the
// sound event, and the X bell only when that cannot be played. Under Xwayland the compositor
// decides whether an X bell is heard (mutter plays one, KWin and weston none): the sound event
// there is heard under each, and no X bell goes with it, so there is one sound a beep on all. The
// sound event follows the desktop's setting: none where it says event sounds are off, and then no
// X bell or other sound in its place either. The X bell on X11 is the X server's and its window
// manager's to sound or not.
class WindowSystemBell final : public Bell {
public:
    void ring() override {
        const bool xwayland = x11ServerIsXwayland();
        if (!xwayland && ringX11()) return;
        const bool soundEvent = xwayland || QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
        if (soundEvent && !desktopEventSoundsOn()) return;
        if (soundEvent && soundEvent_.ring()) return;
        if (xwayland && ringX11()) return;
        QApplication::beep();
    }

private:
    static bool ringX11() {
        if (!queueX11Bell()) return false;
        if (g_bellHolds == 0) flushWindowSystem();
        return true;
    }

    SoundEventBell soundEvent_;
};

}  // namespace

BellHold::BellHold() { ++g_bellHolds; }
BellHold::~BellHold() { --g_bellHolds; }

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
