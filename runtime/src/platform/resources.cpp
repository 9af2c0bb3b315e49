// Resource limits: what ran out when something could not start, and a start that fits a limit.
#include "resources.h"

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QString>
#include <QtGlobal>

#include "../values/messages.h"
#include "stderr.h"

namespace forms::detail {
namespace {
const char* const kOutOfMemory = QT_TRANSLATE_NOOP("limits", "out of memory (ulimit -v)");
}  // namespace

// Asked after a failure: a file can be opened, a few descriptors more made, and a library or two
// mapped.
const char* exhaustedResource() {
    // open() first: a file is what most callers failed to open.
    const int file = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (file < 0 && (errno == EMFILE || errno == ENFILE))
        return QT_TRANSLATE_NOOP("limits", "too many open files (ulimit -n)");
    if (file >= 0) ::close(file);
    int fds[4];
    int n = 0;
    int error = 0;
    for (; n < 4; ++n)
        if ((fds[n] = ::fcntl(2, F_DUPFD_CLOEXEC, 0)) < 0) {
            error = errno;
            break;
        }
    for (int i = 0; i < n; ++i) ::close(fds[i]);
    if (error == EMFILE || error == ENFILE) return QT_TRANSLATE_NOOP("limits", "too many open files (ulimit -n)");
    constexpr std::size_t room = std::size_t(32) << 20;
    void* p = ::mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return kOutOfMemory;
    ::munmap(p, room);
    return nullptr;
}

QString cannotStart(const char* cause) {
    return message("display", "cannot start: %1").arg(QString::fromStdString(translation("limits", cause)));
}

bool addressSpaceLimited() {
    rlimit limit{};
    return ::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

bool roomToStart(const char* program) {
    if (!addressSpaceLimited()) return true;
    // What starting takes from here to a first frame: fontconfig's configuration, Qt and the
    // display connection, the faces the captions need, the form's images. fontconfig crashes on
    // an allocation that fails at any of its steps, and Qt draws nothing into a backing store it
    // got no memory for. Measured from here, by limits 2 to 4 MB apart: with more room than
    // burstpane's 141 MB (Debian 12; 137 MB on 13 and sid) every program came up whole, with
    // less some crashed (the others' last failures at 31 to 113 MB). Reserving no pages is free.
    constexpr std::size_t room = std::size_t(160) << 20;
    void* p = ::mmap(nullptr, room, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p != MAP_FAILED) {
        ::munmap(p, room);
        return true;
    }
    writeLine(program, cannotStart(kOutOfMemory));
    return false;
}

void fitAddressSpaceLimit() {
    if (!addressSpaceLimited()) return;
    // Each thread would reserve a heap arena of 64 MB and a stack of RLIMIT_STACK (8 MB) of
    // address space; Qt's threads (the X event reader, the bus) need neither. Under a limit of
    // address space these reservations are most of what runs out.
    ::mallopt(M_ARENA_MAX, 1);
    pthread_attr_t attr;
    if (::pthread_getattr_default_np(&attr) != 0) return;
    std::size_t stack = 0;
    constexpr std::size_t enough = std::size_t(1) << 20;
    if (::pthread_attr_getstacksize(&attr, &stack) == 0 && stack > enough) {
        ::pthread_attr_setstacksize(&attr, enough);
        ::pthread_setattr_default_np(&attr);
    }
    ::pthread_attr_destroy(&attr);
}

}  // namespace forms::detail
