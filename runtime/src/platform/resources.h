// Resource limits (ulimit -n, ulimit -v): naming the one that ran out, and starting within one.
#pragma once

#include <QString>

namespace forms::detail {

/// What has run out, as a few words for a message ("too many open files (ulimit -n)"), or null
/// when descriptors and memory are still to be had. Qt, fontconfig and FreeType report such a
/// failure as something else (no display, no font).
const char* exhaustedResource();

/// The line a start that ran out of it gets: "cannot start: " and the cause, in the user's language.
QString cannotStart(const char* cause);

/// Under a limit of address space: threads reserve no heap arena of their own and a small stack.
void fitAddressSpaceLimit();

/// False, after one line on stderr, under a limit of address space that leaves too little room
/// to start: the libraries that start next do not all survive an allocation that fails.
bool roomToStart(const char* program);

/// True under a limit of address space.
bool addressSpaceLimited();

}  // namespace forms::detail
