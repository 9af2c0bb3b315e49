// timer: the time and date in two text boxes.
#pragma once

#include "forms/forms.h"

namespace timer {
extern const forms::Layout layout;
extern const forms::Program program;
}  // namespace timer
