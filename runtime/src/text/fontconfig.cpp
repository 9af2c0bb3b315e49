// The one way the text room asks fontconfig which faces are installed.
#include "fontconfig.h"

namespace forms::detail {

int listFaces(FcConfig* config, FcPattern* pattern, std::initializer_list<const char*> properties,
              const std::function<bool(const FcPattern*)>& each) {
    FcObjectSet* objects = FcObjectSetCreate();
    for (const char* p : properties) FcObjectSetAdd(objects, p);
    int count = 0;
    if (FcFontSet* set = FcFontList(config, pattern, objects)) {
        count = set->nfont;
        // The count is already taken, so stopping early does not lower it; an empty callback skips
        // the walk.
        for (int i = 0; each && i < set->nfont; ++i)
            if (!each(set->fonts[i])) break;
        // Patterns passed to the callback die with the set; it must copy what it keeps.
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return count;
}

FcPattern* familyPattern(const char* family) {
    FcPattern* pattern = FcPatternCreate();
    // fontconfig copies the name, so installedFamily may pass a temporary's bytes.
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    return pattern;
}

}  // namespace forms::detail
