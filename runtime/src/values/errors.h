// How a program's run is cut short: thrown where it is cut, caught where events are delivered.
#pragma once

#include <string>

namespace forms::detail {

/// Thrown by endProgram and caught where events are delivered.
struct EndRequest {};

/// Thrown by raiseError and by failing calls.
struct RuntimeError {
    std::string message;
};

}  // namespace forms::detail
