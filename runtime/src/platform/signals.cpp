// SIGTERM, SIGINT and SIGHUP: the running form ends through the event loop.
#include "signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <functional>
#include <utility>
#include <sys/eventfd.h>
#include <unistd.h>

namespace forms::detail {
namespace {

// One descriptor (an eventfd, not a pipe's two): the signal itself is kept in g_firstSignal, and
// the descriptor only wakes the event loop. Under a tight descriptor limit that one counts.
int g_signalFd = -1;
volatile std::sig_atomic_t g_firstSignal = 0;
// Set once nothing is left for the event loop to do but a box that waits for the user: a signal
// then ends the process in the handler itself.
volatile std::sig_atomic_t g_atOnce = 0;

// Never blocks: the eventfd is non-blocking and one write wakes the event loop. The end normally
// goes through the event loop; when that loop is stuck (a display server or a bus that stopped
// answering) a second signal, or two seconds without the end, ends it here. With no descriptor
// to be had, the first signal ends the process at once.
void onSignal(int sig) {
    if (g_firstSignal || g_signalFd < 0 || g_atOnce) ::_exit(128 + (g_firstSignal ? g_firstSignal : sig));
    g_firstSignal = sig;
    const int saved = errno;
    ::alarm(2);
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(g_signalFd, &one, sizeof one);
    errno = saved;
}

void onAlarm(int) { ::_exit(128 + (g_firstSignal ? g_firstSignal : SIGALRM)); }

}  // namespace

void installSignalHandlers() {
    if (g_signalFd >= 0) return;
    g_signalFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigfillset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction old = {};
        // A signal the parent ignores stays ignored (nohup).
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(sig, &sa, nullptr);
    }
    struct sigaction alarm = {};
    alarm.sa_handler = onAlarm;
    sigfillset(&alarm.sa_mask);
    sigaction(SIGALRM, &alarm, nullptr);
    // A display connection that breaks must end the program through the toolkit, not by SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
}

void endSignalsAtOnce() { g_atOnce = 1; }

void deliverSignals(std::function<void(int status)> end) {
    static QSocketNotifier* notifier = nullptr;
    if (g_signalFd < 0 || notifier || !qApp) return;
    // A signal that came before the application existed waits in the eventfd until the loop runs.
    notifier = new QSocketNotifier(g_signalFd, QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, [end = std::move(end)] {
        std::uint64_t count = 0;
        [[maybe_unused]] auto n = ::read(g_signalFd, &count, sizeof count);
        const int sig = g_firstSignal;
        if (sig && g_atOnce) ::_exit(128 + sig);  // came just before the box opened
        if (sig) end(128 + sig);
    });
}

}  // namespace forms::detail
