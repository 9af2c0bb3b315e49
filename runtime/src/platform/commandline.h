// The command line: the programs take no options but the GNU ones that answer and end.
#pragma once

#include "forms/layout.h"

namespace forms::detail {

/// `--help`/`-h` print the usage and `--version` the version on stdout; the return value is then
/// the exit status (0, or 1 when stdout cannot be written). Any other argument gets one line on
/// stderr and is ignored: -1, the program starts.
int answerCommandLine(const Program& program, int argc, char** argv);

}  // namespace forms::detail
