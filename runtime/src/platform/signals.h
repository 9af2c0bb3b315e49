// SIGTERM, SIGINT and SIGHUP: the program ends through the event loop, or at once when it cannot.
#pragma once

#include <functional>

namespace forms::detail {

/// Before the application is constructed: SIGTERM, SIGINT and SIGHUP (unless inherited as
/// ignored) are caught, to end through the event loop; a second one, or the end not reached
/// within two seconds, ends the process at once.
void installSignalHandlers();
/// Once the application exists: a signal caught, before or after, calls end with 128 + its number
/// from the event loop.
void deliverSignals(std::function<void(int status)> end);

/// From now on a signal caught ends the process at once, with 128 + its number, and one already
/// waiting for the event loop as soon as the loop comes to it: the program has ended but for a
/// box that waits for the user.
void endSignalsAtOnce();

}  // namespace forms::detail
