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

/// The installed families in the order fontconfig ranks them for a family, a slant and a
/// language (an empty one: the user's), with a generic family (or null) as a weak preference:
/// the order Qt's widgets try them in for a character their own faces lack. Each family once,
/// the asked one left out.
void sortedFamilies(const char* family, int slant, const char* language, const char* generic,
                    const std::function<void(const char*)>& each);

}  // namespace forms::detail
