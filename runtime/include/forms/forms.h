// The forms runtime: everything a program includes.
#pragma once

#include "forms/controls.h"
#include "forms/layout.h"
#include "forms/services.h"

namespace forms {

/// Builds the program's form, runs its Load handler, shows it and delivers events until the
/// program ends. Returns the process's exit status.
int run(const Program& program, int argc, char** argv);

}  // namespace forms
