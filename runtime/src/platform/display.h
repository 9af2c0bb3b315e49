// The display and the start-up: standard streams, which display to use, what the toolkit reads
// from the environment, and Qt's messages while it starts.
#pragma once

#include "forms/layout.h"

namespace forms::detail {

/// Opens /dev/null on whichever of fds 0, 1 and 2 is closed, before anything else opens a file: a
/// pipe or the display connection standing there would take what is meant for stderr.
void openClosedStandardStreams();

/// False, after one clear line on stderr, when no display can be used; a dead Wayland socket
/// falls back to X11 where DISPLAY is set.
bool displayAvailable(const char* program);

/// What the toolkit reads from the environment as it starts: server-side window pixmaps for a
/// small or fixed form and shared memory for a large sizable one, Qt's own event loop, and no bus
/// daemon launched where there is no session bus.
void prepareEnvironment(const FormProps& form);
/// True when the form's repaints go through memory shared with the X server rather than a
/// server-side pixmap (chosen by prepareEnvironment).
bool sharedMemoryPays(const FormProps& form);

/// Holds back Qt's messages while the application is constructed (hold = true) and passes them
/// on afterwards; a fatal one (no usable display, or too few descriptors or too little memory at
/// any time) becomes one line on stderr naming the cause, and status 1. So does a connection to the
/// display that breaks once started, in place of the toolkit's own words.
void holdStartupMessages(const char* program, bool hold);

}  // namespace forms::detail
