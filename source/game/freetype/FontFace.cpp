#include "game/freetype/FontFace.h"

#include <hb-ft.h>

namespace game
{

FontFace* FontFace::open(const FontFile& file, int size)
{
    FT_Library library = FontLibrary::get();
    FT_Face face = nullptr;
    if (!library || size < 1 || FT_New_Face(library, file.path.c_str(), file.index, &face) != 0)
        return nullptr;
    // Points at 96 DPI, never the display's: sizes must match what the game
    // was laid out with.
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size) * 64, 96, 96) != 0)
    {
        FT_Done_Face(face);
        return nullptr;
    }
    hb_font_t* shaper = hb_ft_font_create_referenced(face);
    // Hinted advances, as the rasteriser draws them (grid-fitted text).
    hb_ft_font_set_load_flags(shaper, FT_LOAD_DEFAULT);
    return new FontFace(face, shaper);
}

FontFace::~FontFace()
{
    hb_font_destroy(shaper);
    FT_Done_Face(face);
}

} // namespace game
