// The one way the text room asks fontconfig which faces are installed.
#pragma once

#include <fontconfig/fontconfig.h>

#include <functional>
#include <initializer_list>

namespace forms::detail {

/// Lists the installed faces that match a pattern (which it takes and destroys), each with the
/// named properties only; each sees them best first and returns false to stop. Returns how many
/// faces matched. A null config is the current one.
int listFaces(FcConfig* config, FcPattern* pattern, std::initializer_list<const char*> properties,
              const std::function<bool(const FcPattern*)>& each = {});

/// A pattern of one family name.
FcPattern* familyPattern(const char* family);

}  // namespace forms::detail
