#include "game/freetype/FontLibrary.h"

#include "game/freetype/FallbackFont.h"

#include <algorithm>

namespace game
{

namespace
{

// Windows families that games name, with the installed family that stands
// in for each: the metric-compatible Liberation faces where Debian's
// fontconfig maps them, DejaVu for the UI families it does not.
struct Alias
{
    const char* family;
    const char* installed;
};

const Alias aliases[] = {
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Tahoma", "DejaVu Sans"},
    {"Verdana", "DejaVu Sans"},
    {"Segoe UI", "DejaVu Sans"},
    {"Trebuchet MS", "DejaVu Sans"},
    {"Calibri", "DejaVu Sans"},
    {"Georgia", "DejaVu Serif"},
    {"Cambria", "DejaVu Serif"},
};

const FcChar8* fc(const char* text)
{
    return reinterpret_cast<const FcChar8*>(text);
}

bool sameName(const FcChar8* name, const char* other)
{
    return other && FcStrCmpIgnoreCase(name, fc(other)) == 0;
}

// A pattern asking for the upright regular face of `family`, with the
// config's and the default substitutions applied. The name goes in as one
// value, never parsed: "Name:file=..." stays a family that does not exist.
FcPattern* requestFor(const std::string& family)
{
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return nullptr;
    FcPatternAddString(pattern, FC_FAMILY, fc(family.c_str()));
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_WIDTH, FC_WIDTH_NORMAL);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

bool isScalable(FcPattern* font)
{
    FcBool scalable = FcFalse;
    return FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable;
}

bool fileOf(FcPattern* font, FontFile& file)
{
    FcChar8* path = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &path) != FcResultMatch || !path)
        return false;
    int index = 0;
    if (FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch)
        index = 0;
    file.path = reinterpret_cast<const char*>(path);
    file.index = index;
    return true;
}

// Looks `lookup` up and accepts the match only under one of the two names.
bool matchFamily(const std::string& lookup, const char* accept, const char* alsoAccept, FontFile& file,
                 bool& normal)
{
    FcPattern* pattern = requestFor(lookup);
    if (!pattern)
        return false;
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return false;

    bool found = false;
    FcChar8* name = nullptr;
    for (int i = 0; !found && FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        if (sameName(name, accept) || sameName(name, alsoAccept))
        {
            found = true;
            file.family = reinterpret_cast<const char*>(name);
        }
    found = found && isScalable(match) && fileOf(match, file);
    if (found)
    {
        // Normal means neither italic nor bold.
        int slant = FC_SLANT_ROMAN, weight = FC_WEIGHT_REGULAR;
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        normal = slant == FC_SLANT_ROMAN && weight < FC_WEIGHT_DEMIBOLD;
    }
    FcPatternDestroy(match);
    return found;
}

} // namespace

FT_Library FontLibrary::get()
{
    static FT_Library library = nullptr;
    static bool failed = false;
    if (!library && !failed)
    {
        FT_Library started = nullptr;
        if (FcInit() && FT_Init_FreeType(&started) == 0)
            library = started;
        else
            failed = true;
    }
    return library;
}

const char* FontLibrary::aliasOf(const std::string& family)
{
    for (const Alias& alias : aliases)
        if (FcStrCmpIgnoreCase(fc(family.c_str()), fc(alias.family)) == 0)
            return alias.installed;
    return nullptr;
}

bool FontLibrary::findFamily(const std::string& request, FontFile& file, bool& normal)
{
    // No family name holds a zero byte; fontconfig would see only the part before it.
    if (!get() || request.empty() || request.find('\0') != std::string::npos)
        return false;
    const char* alias = aliasOf(request);
    if (matchFamily(request, request.c_str(), alias, file, normal))
        return true;
    return alias && matchFamily(alias, alias, nullptr, file, normal);
}

std::vector<FallbackFont> FontLibrary::fallbacks(const FontFile& primary)
{
    std::vector<FallbackFont> result;
    if (!get())
        return result;
    FcPattern* pattern = requestFor(primary.family);
    if (!pattern)
        return result;
    FcResult status = FcResultNoMatch;
    // Trimmed: fonts that add no characters to those before them are left out.
    FcFontSet* set = FcFontSort(nullptr, pattern, FcTrue, nullptr, &status);
    FcPatternDestroy(pattern);
    if (!set)
        return result;
    for (int i = 0; i < set->nfont; ++i)
    {
        FcPattern* font = set->fonts[i];
        FontFile file;
        FcCharSet* charset = nullptr;
        FcBool colour = FcFalse;
        // Colour glyphs come as fixed-size bitmaps this renderer does not draw.
        if (!isScalable(font) || !fileOf(font, file) ||
            (FcPatternGetBool(font, FC_COLOR, 0, &colour) == FcResultMatch && colour) ||
            FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch)
            continue;
        if (file.path == primary.path && file.index == primary.index)
            continue;
        FcChar8* name = nullptr;
        if (FcPatternGetString(font, FC_FAMILY, 0, &name) == FcResultMatch)
            file.family = reinterpret_cast<const char*>(name);
        result.emplace_back(file, FcCharSetCopy(charset));
    }
    FcFontSetDestroy(set);
    return result;
}

std::vector<std::string> FontLibrary::listFamilies()
{
    std::vector<std::string> families;
    if (!get())
        return families;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = nullptr;
    if (pattern && objects)
    {
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        set = FcFontList(nullptr, pattern, objects);
    }
    if (set)
    {
        for (int i = 0; i < set->nfont; ++i)
        {
            FcChar8* name = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &name) == FcResultMatch && name)
                families.push_back(reinterpret_cast<const char*>(name));
        }
        FcFontSetDestroy(set);
    }
    if (objects)
        FcObjectSetDestroy(objects);
    if (pattern)
        FcPatternDestroy(pattern);
    std::sort(families.begin(), families.end());
    families.erase(std::unique(families.begin(), families.end()), families.end());
    return families;
}

} // namespace game
