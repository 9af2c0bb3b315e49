// panelclock: the electronic desk calendar with its three buttons.
#pragma once

#include "forms/forms.h"

namespace panelclock {
extern const forms::Layout layout;
extern const forms::Program program;
}  // namespace panelclock
