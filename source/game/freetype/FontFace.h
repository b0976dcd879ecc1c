#pragma once

#include "game/freetype/FontLibrary.h"
#include "lang/Object.h"

#include <hb.h>

#include <cstdint>

namespace game
{

/// One FreeType face at one size, with its HarfBuzz font for shaping.
class FontFace : public lang::Object
{
public:
    /// The face of `file` at `size` points and 96 pixels per inch, or null
    /// when FreeType cannot open it at that size.
    static FontFace* open(const FontFile& file, int size);
    ~FontFace() override;

    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    FT_Face getFace() const { return face; }
    hb_font_t* getShaper() const { return shaper; }
    bool hasGlyph(uint32_t codePoint) const { return FT_Get_Char_Index(face, codePoint) != 0; }

private:
    FontFace(FT_Face face, hb_font_t* shaper) : face(face), shaper(shaper) {}

    FT_Face face;
    hb_font_t* shaper;
};

} // namespace game
