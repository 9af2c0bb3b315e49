// tickboard: the time and date in two labels.
#pragma once

#include "forms/forms.h"

namespace tickboard {
extern const forms::Layout layout;
extern const forms::Program program;
}  // namespace tickboard
