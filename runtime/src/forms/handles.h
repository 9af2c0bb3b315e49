// The registry of handles that programs declare, for binding at start-up.
#pragma once

#include <vector>

#include "forms/controls.h"

namespace forms::detail {

std::vector<Handle*>& handleRegistry();

}  // namespace forms::detail
