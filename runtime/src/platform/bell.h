// The window system's bell, which beep rings unless a test has put in a bell of its own.
#pragma once

#include <functional>

namespace forms::detail {

struct Bell;

/// The window system's bell for the running platform.
Bell& systemBell();
/// What a bell rung on X11 calls to send itself (flushWindowSystem when none is set): a running
/// form holds it back while a handler runs, so that it goes out with the repaint after it.
void setBellFlush(std::function<void()> flush);

}  // namespace forms::detail
