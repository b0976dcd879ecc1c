// Checks the text layer against FreeType's own numbers, so it includes
// FreeType like the layer it tests.

#include "game/SystemFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

// The width test reads this font straight from the file system path.
const char* const DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Hinted advances and the kerning table (unrounded, as HarfBuzz applies it),
// at 96 DPI, plus 1/6 em each side.
int freeTypeWidth(const std::string& text, int size)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // A failed FreeType start gives -1, which the test's ASSERT_GT rejects.
    if (FT_Init_FreeType(&library) != 0)
        return -1;
    int64_t pen = 0;
    if (FT_New_Face(library, DEJAVU_SANS, 0, &face) == 0 &&
        FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size) * 64, 96, 96) == 0)
    {
        FT_UInt previous = 0;
        // Each byte is used directly as a character code, which only fits the single-byte Latin
        // strings tested here.
        for (unsigned char c : text)
        {
            const FT_UInt glyph = FT_Get_Char_Index(face, c);
            FT_Vector kerning = {0, 0};
            // Kerning applies between a glyph and the one before it, so the first glyph gets none.
            if (previous && FT_HAS_KERNING(face))
                FT_Get_Kerning(face, previous, glyph, FT_KERNING_UNFITTED, &kerning);
            pen += kerning.x;
            if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) == 0)
                pen += face->glyph->advance.x;
            previous = glyph;
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    // The pen is in 26.6 units, so dividing by 64 gives pixels. size × 4/3 is the em in pixels at
    // 96 DPI, and a third of it is the 1/6 em added on each side. At size 12 the em is 16 px and
    // the padding is about 5.33 px, and the total is rounded up.
    return static_cast<int>(std::ceil(pen / 64.0 + size * 4.0 / 3.0 / 3.0));
}

TEST(SystemFontLayout, LatinLinesMeasureAsFreeTypeAdvancesAndKerning)
{
    struct Case
    {
        const char* text;
        int size;
    };
    const Case cases[] = {
        {"Hello, world", 12},
        {"AVATAR Type Tower", 12},
        {"The quick brown fox jumps over the lazy dog.", 16},
        {"0123456789 +-*/", 9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        game::SystemFont font("DejaVu Sans", c.size, 0xFF000000);
        const int expected = freeTypeWidth(c.text, c.size);
        ASSERT_GT(expected, 0);
        // The measured width may differ from FreeType's by at most one pixel.
        EXPECT_NEAR(expected, font.getStringWidth(c.text, 0, static_cast<int>(std::string(c.text).size())),
                    1);
    }
}

} // namespace
