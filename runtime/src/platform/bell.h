// The window system's bell, which beep rings unless a test has put in a bell of its own.
#pragma once

namespace forms::detail {

struct Bell;

/// The window system's bell for the running platform.
Bell& systemBell();
/// While one lives, a bell rung on X11 waits in the connection for the next flushWindowSystem
/// instead of being sent at once. A running form holds one for each handler's span, so that the
/// bell a handler rings leaves with the handler's repaint, in one write.
class BellHold {
public:
    BellHold();
    ~BellHold();
    BellHold(const BellHold&) = delete;
    BellHold& operator=(const BellHold&) = delete;
};

}  // namespace forms::detail
