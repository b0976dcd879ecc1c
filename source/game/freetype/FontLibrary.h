#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>

#include <string>
#include <vector>

namespace game
{

class FallbackFont;

/// One face of an installed font file.
struct FontFile
{
    std::string path;
    int index = 0;
    /// The family name the request matched, as the font spells it.
    std::string family;
};

/// FreeType and fontconfig for the whole process: started on first use,
/// never shut down (faces may live until exit). Main thread only.
class FontLibrary
{
public:
    /// The FreeType library; starts FreeType and fontconfig on the first
    /// call. Null when either cannot start.
    static FT_Library get();

    /// The upright regular face of an installed family. fontconfig always
    /// substitutes something, so a match counts only when one of its family
    /// names is the request (ignoring case) or the request's alias, as the
    /// Windows families that games name are installed here under other
    /// names. False when the family is not installed; `normal` tells whether
    /// the family has an upright face of regular weight.
    static bool findFamily(const std::string& request, FontFile& file, bool& normal);

    /// The installed faces in fontconfig's order of preference for the
    /// family, without `primary` itself, for characters it lacks.
    static std::vector<FallbackFont> fallbacks(const FontFile& primary);

    /// The first family name of every scalable font, each once, sorted.
    static std::vector<std::string> listFamilies();

    /// The installed family that stands for a Windows family here, or null.
    static const char* aliasOf(const std::string& family);
};

} // namespace game
