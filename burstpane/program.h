// burstpane: the greeting card with random bursts.
#pragma once

#include "forms/forms.h"

namespace burstpane {
extern const forms::Layout layout;
extern const forms::Program program;
}  // namespace burstpane
