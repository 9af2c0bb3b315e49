// mouthclock: the picture-framed desk calendar.
#pragma once

#include "forms/forms.h"

namespace mouthclock {
extern const forms::Layout layout;
extern const forms::Program program;
}  // namespace mouthclock
