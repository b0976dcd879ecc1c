/*
 * Loads bitmap fonts from font.dat files written into a data folder and draws them onto a
 * recording context. Checks metrics, string widths, the x of each drawn glyph, ranges counted in
 * code points, filtering, duplicate codes, glyphs spread over several chunks, and read failures.
 * The fixture writes glyphs.png first because loading a font creates its image from the named file
 * in the fonts folder. load overwrites font.dat and then builds the font, abc builds the standard
 * ABC font, and drawnXs collects the x of every sprite call the context recorded.
 */
#include "GameTestSupport.h"

#include "game/Anchors.h"
#include "game/BitmapFont.h"
#include "game/Sprite.h"
#include "io/IOException.h"

#include <climits>
#include <string>
#include <vector>

using namespace gametest;
using game::BitmapFont;
using test::GlyphRecord;

namespace
{

// 'A' 10 wide, 'B' 12, 'C' 8, U+00E9 6; every baseline 12, height 16.
const std::vector<GlyphRecord> ABC = {
    {'A', 0, 0, 10, 16, 12}, {'B', 10, 0, 12, 16, 12}, {'C', 22, 0, 8, 16, 12}, {0xE9, 30, 0, 6, 16, 12}};

class BitmapFontTest : public DataFolderTest
{
protected:
    // The image must exist; the absent.png case shows that loading fails without it.
    BitmapFontTest() { write("fonts/glyphs.png", Bytes{1}); }

    lang::Ptr<BitmapFont> load(const Bytes& file)
    {
        write("fonts/font.dat", file);
        // Every load overwrites the same font.dat, so loads inside a loop replace each other's
        // file.
        return new BitmapFont("fonts/font.dat", context.get());
    }

    lang::Ptr<BitmapFont> abc(int tracking = 2)
    {
        // The ABC font uses leading 3 and the given tracking.
        return load(test::container({test::fontChunk("glyphs.png", 3, tracking, ABC)}));
    }

    std::vector<float> drawnXs()
    {
        std::vector<float> xs;
        for (const test::FakeSpriteCall& call : context->spriteCalls)
            xs.push_back(call.x);
        return xs;
    }
};

TEST_F(BitmapFontTest, LegacyAndContainerLayoutsGiveTheSameFont)
{
    // The legacy field layout and a container with an unknown chunk, a font chunk and a third
    // chunk whose 'Z' must not appear have to give the same font.
    for (const Bytes& file :
         {test::fontFields("glyphs.png", 3, 2, ABC),
          test::container({test::chunk("JUNK", Bytes{1, 2}), test::fontChunk("glyphs.png", 3, 2, ABC),
                           test::fontChunk("glyphs.png", 9, 9, {{'Z', 0, 0, 1, 1, 1}}, 2)})})
    {
        lang::Ptr<BitmapFont> font = load(file);
        EXPECT_EQ(3, font->getLeading());
        EXPECT_EQ(2, font->getTracking());
        EXPECT_EQ(12, font->getMaxAscending());
        // The descent is the height minus the baseline: 16 - 12 = 4.
        EXPECT_EQ(4, font->getMaxDescending());
        EXPECT_TRUE(font->hasCharacter('B'));
        EXPECT_TRUE(font->hasCharacter(0xE9));
        EXPECT_FALSE(font->hasCharacter('Z'));
        const game::Sprite* b = font->getGlyph('B');
        ASSERT_NE(nullptr, b);
        // Glyph sprites are named by the decimal code, so 'B' is "66".
        EXPECT_EQ("66", b->getName());
        EXPECT_EQ(b, font->getSheet()->getSprite("66"));
        EXPECT_EQ(10, b->getX());
        EXPECT_EQ(0, b->getPivotX());
        EXPECT_EQ(12, b->getPivotY());
        // Each load creates exactly one image. Clearing the log makes the next iteration count
        // only its own calls.
        EXPECT_EQ(std::vector<std::string>{"context.createImage(fonts/glyphs.png)"},
                  context->log.callsStartingWith("context.createImage"));
        context->log.calls.clear();
    }
}

TEST_F(BitmapFontTest, MetricsTakeTheGreatestAndNeverGoBelowZero)
{
    struct Case
    {
        const char* name;
        std::vector<GlyphRecord> glyphs;
        int ascending, descending;
    };
    // The ascent is the greatest baseline and the descent the greatest height minus baseline, both
    // floored at 0. Baseline 10 with height 4 gives a descent of -6, so 0; baseline -3 gives an
    // ascent of 0 and a descent of 4 + 3 = 7.
    const Case cases[] = {
        {"one glyph", {{65, 0, 0, 8, 16, 12}}, 12, 4},
        {"a taller glyph raises the ascent only", {{65, 0, 0, 8, 16, 12}, {66, 0, 0, 8, 18, 20}}, 20, 4},
        {"a glyph above the baseline", {{65, 0, 0, 8, 4, 10}}, 10, 0},
        {"a negative baseline", {{65, 0, 0, 8, 4, -3}}, 0, 7},
        {"no glyphs", {}, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        lang::Ptr<BitmapFont> font = load(test::container({test::fontChunk("glyphs.png", 0, 0, c.glyphs)}));
        EXPECT_EQ(c.ascending, font->getMaxAscending());
        EXPECT_EQ(c.descending, font->getMaxDescending());
    }
}

TEST_F(BitmapFontTest, WidthsAddTrackingAndGlyphsDrawOneAfterAnother)
{
    lang::Ptr<BitmapFont> font = abc();
    // 10 + 12 + 8 plus tracking 2 between each pair gives 34. The x positions are 0, 10 + 2 = 12
    // and 12 + 12 + 2 = 26.
    EXPECT_EQ(34, font->getStringWidth("ABC", 0, 3));
    font->drawString(context.get(), "ABC", 0, 100, gfx::Alignment(game::LEFT, game::BASELINE));
    EXPECT_EQ((std::vector<float>{0, 12, 26}), drawnXs());
    for (const test::FakeSpriteCall& call : context->spriteCalls)
        EXPECT_FLOAT_EQ(100 - 12, call.y);
}

TEST_F(BitmapFontTest, RangesCountCodePointsAndAreClamped)
{
    struct Case
    {
        const char* name;
        std::string text;
        int start, count;
        int width;
        std::vector<float> xs;
    };
    const std::string eAcute = "\xC3\xA9";
    // The width adds each glyph and one tracking per code point, then drops one tracking at the
    // end, so an empty range gives -2 while empty text gives 0. "AxB" is 10 + 12 + 2·2 = 26, but B
    // still draws at 12. From index 1 to the end, 12 + 8 + 2 = 22. "AéB" is 10 + 6 + 12 + 4 = 32,
    // drawn at 0, 12 and 20.
    const Case cases[] = {
        {"missing glyph counts tracking but draws no advance", "AxB", 0, 3, 26, {0, 12}},
        {"start at the end measures minus the tracking", "ABC", 3, 5, -2, {}},
        {"start past the end", "ABC", 9, 1, -2, {}},
        {"from the second code point on", "ABC", 1, INT_MAX, 22, {0, 14}},
        {"negative start counts from 0", "ABC", -4, 1, 10, {0}},
        {"negative count counts as 0", "ABC", 1, -5, -2, {}},
        {"a two-byte character is one", eAcute + "AB", 1, 1, 10, {0}},
        {"a two-byte character drawn", "A" + eAcute + "B", 0, 3, 32, {0, 12, 20}},
        {"empty text", "", 0, 3, 0, {}},
    };
    lang::Ptr<BitmapFont> font = abc();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        context->spriteCalls.clear();
        EXPECT_EQ(c.width, font->getStringWidth(c.text, c.start, c.count));
        // The same range drawn at the origin with the default alignment must place glyphs at the
        // listed x values.
        font->drawString(context.get(), c.text, c.start, c.count, 0, 0, gfx::Alignment());
        EXPECT_EQ(c.xs, drawnXs());
    }
}

TEST_F(BitmapFontTest, AnchorsPlaceTheBaselineAndTheRange)
{
    struct Case
    {
        const char* name;
        int horizontal, vertical;
        float x, baseline;
    };
    // "ABC" is 34 wide; ascent 12, descent 4; drawn at (100, 50).
    const Case cases[] = {
        {"top-left", game::LEFT, game::TOP, 100, 62},
        {"centre", game::HCENTER, game::VCENTER, 83, 54},
        {"bottom-right", game::RIGHT, game::BOTTOM, 66, 46},
        {"baseline", game::HPIVOT, game::BASELINE, 100, 50},
        {"pivot", game::HPIVOT, game::VPIVOT, 100, 50},
    };
    lang::Ptr<BitmapFont> font = abc();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        context->spriteCalls.clear();
        // From (100, 50) with width 34, ascent 12 and descent 4: top puts the baseline at 62,
        // centre at 50 - 8 + 12 = 54, and bottom at 46. Centre x is 100 - 17 = 83 and right x is
        // 100 - 34 = 66; pivot keeps both values.
        font->drawString(context.get(), "ABC", 100, 50, gfx::Alignment(c.horizontal, c.vertical));
        ASSERT_EQ(3u, context->spriteCalls.size());
        EXPECT_FLOAT_EQ(c.x, context->spriteCalls[0].x);
        EXPECT_FLOAT_EQ(c.baseline - 12, context->spriteCalls[0].y);
    }
}

TEST_F(BitmapFontTest, FilterKeepsOnlyCharactersWithGlyphs)
{
    lang::Ptr<BitmapFont> font = abc();
    // Characters without glyphs are dropped, including a three-byte one, while the two bytes of é
    // stay together.
    EXPECT_EQ("AB\xC3\xA9"
              "C",
              font->filterString("xAyB\xC3\xA9?C\xE2\x82\xAC"));
    EXPECT_EQ("", font->filterString("xyz"));
    EXPECT_EQ("", font->filterString(""));
}

TEST_F(BitmapFontTest, LaterRecordOfACodeReplacesTheEarlier)
{
    // A second record for 65 replaces the first: width 20 and x 5.
    lang::Ptr<BitmapFont> font = load(
        test::container({test::fontChunk("glyphs.png", 0, 0, {{65, 0, 0, 8, 8, 8}, {65, 5, 5, 20, 8, 8}})}));
    EXPECT_EQ(20, font->getStringWidth("A", 0, 1));
    EXPECT_EQ(font->getGlyph(65), font->getSheet()->getSprite("65"));
    EXPECT_EQ(5, font->getGlyph(65)->getX());
}

TEST_F(BitmapFontTest, GlyphCodesAreUnsigned)
{
    lang::Ptr<BitmapFont> font =
        load(test::container({test::fontChunk("glyphs.png", 0, 0, {{0xFFFF, 0, 0, 8, 8, 8}})}));
    // Code 0xFFFF stays 65535 rather than becoming a negative number.
    EXPECT_TRUE(font->hasCharacter(0xFFFF));
    EXPECT_EQ("65535", font->getGlyph(0xFFFF)->getName());
}

TEST_F(BitmapFontTest, GlyphsOfSeveralFontChunksAllDraw)
{
    write("fonts/more.png", Bytes{2});
    // The second chunk's B (width 7, from more.png) replaces the first chunk's, so "AB" measures
    // 10 + 1 + 7 = 18 and the two glyphs come from different images.
    lang::Ptr<BitmapFont> font = load(
        test::container({test::fontChunk("glyphs.png", 0, 1, {{'A', 0, 0, 10, 8, 8}, {'B', 0, 0, 5, 8, 8}}),
                         test::fontChunk("more.png", 0, 1, {{'B', 0, 0, 7, 8, 8}})}));
    font->drawString(context.get(), "AB", 0, 0, gfx::Alignment());
    ASSERT_EQ(2u, context->spriteCalls.size());
    EXPECT_NE(context->spriteCalls[0].image, context->spriteCalls[1].image);
    EXPECT_EQ(18, font->getStringWidth("AB", 0, 2));
}

TEST_F(BitmapFontTest, ReadFailuresLeaveNoFont)
{
    // The message names the file the font was loaded from.
    EXPECT_EQ("Malformed VX3D file: fonts/font.dat",
              messageOf<io::IOException>(
                  [&] { load(test::container({test::fontChunk("glyphs.png", 0, 0, ABC)}, 1)); }));
    const Bytes whole = test::fontFields("glyphs.png", 0, 0, ABC);
    // A file one byte short throws, and so does a font whose image file does not exist.
    EXPECT_THROW(load(Bytes(whole.begin(), whole.end() - 1)), io::IOException);
    EXPECT_THROW(load(test::fontFields("absent.png", 0, 0, ABC)), io::IOException);
    // A leading chunk whose size field is 0xFFFFFFFF does not throw, but the font ends up without
    // the 'A' of the valid chunk after it.
    lang::Ptr<BitmapFont> font = load(test::container(
        {test::chunkWithSize("FONT", 0xFFFFFFFF, Bytes{0, 7}), test::fontChunk("glyphs.png", 0, 0, ABC)}));
    EXPECT_FALSE(font->hasCharacter('A'));
}

} // namespace
