// The one way the text room asks fontconfig which faces are installed.
#include "fontconfig.h"

#include <cctype>
#include <set>
#include <string>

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

void sortedFamilies(const char* family, int slant, const char* language, const char* generic,
                    const std::function<void(const char*)>& each) {
    FcPattern* pattern = familyPattern(family);
    FcPatternAddInteger(pattern, FC_SLANT, slant);
    FcChar8* userLanguage = nullptr;
    FcPattern* user = nullptr;
    if (!*language) {
        // Where the script names no language (common characters, Han), the user's decides.
        user = FcPatternCreate();
        FcDefaultSubstitute(user);
        if (FcPatternGetString(user, FC_LANG, 0, &userLanguage) == FcResultMatch)
            FcPatternAddString(pattern, FC_LANG, userLanguage);
    } else {
        FcLangSet* langs = FcLangSetCreate();
        FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>(language));
        FcPatternAddLangSet(pattern, FC_LANG, langs);
        FcLangSetDestroy(langs);
    }
    if (user) FcPatternDestroy(user);
    if (generic) {
        FcValue v;
        v.type = FcTypeString;
        v.u.s = reinterpret_cast<const FcChar8*>(generic);
        FcPatternAddWeak(pattern, FC_FAMILY, v, FcTrue);
    }
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultMatch;
    FcFontSet* set = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    if (!set) return;
    const auto folded = [](const char* name) {
        std::string s(name);
        for (char& ch : s) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        return s;
    };
    std::set<std::string> seen{folded(family)};
    for (int i = 0; i < set->nfont; ++i) {
        FcChar8* name = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &name) != FcResultMatch) continue;
        if (seen.insert(folded(reinterpret_cast<const char*>(name))).second) each(reinterpret_cast<const char*>(name));
    }
    FcFontSetDestroy(set);
}

}  // namespace forms::detail
