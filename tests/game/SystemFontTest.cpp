/*
 * Checks a font that measures and rasterises text with installed system fonts and draws the
 * resulting label images through the fake context. Labels live in a pool shared by every font and
 * keyed per text. Repeated draws reuse a label, colliding keys replace one, and the pool empties
 * once the last font is released. The fixture's TearDown checks that the pool is empty after each
 * test, and uploadsOf reads the pixels uploaded to a label's fake texture. The tests cover family
 * lookup and aliases, metrics, size limits, colour storage, line heights, widths, byte ranges,
 * anchors, shaping and fallback.
 */
#include "game/SystemFont.h"

#include "game/Anchors.h"
#include "game/LabelPool.h"
#include "gfx/SurfaceFormat.h"
#include "lang/Exception.h"
#include "support/FakeContext.h"
#include "support/FakeImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// Colours carry alpha in the top byte, so this is opaque black; 0x80FF0000 later is
// half-transparent red.
const uint32_t BLACK = 0xFF000000;

class SystemFontTest : public ::testing::Test
{
protected:
    // The label pool is shared by all fonts. An empty pool after each test shows that releasing
    // every font freed every label it made.
    void TearDown() override { EXPECT_EQ(0, game::LabelPool::getLabelCount()); }

    // The cast relies on every drawn image coming from the fake context.
    const std::vector<test::FakeUpload>& uploadsOf(const gfx::Image* image) const
    {
        return static_cast<const test::FakeImage*>(image)->fakeTexture()->uploads;
    }

    // The context outlives the fonts, as the renderer outlives the game's fonts.
    lang::Ptr<test::FakeContext> context = new test::FakeContext();
};

// Builds and drops a font so a test can compare the error text directly, or the placeholder when
// construction succeeds.
std::string errorOf(const std::string& family, int size = 12)
{
    try
    {
        game::SystemFont font(family, size, BLACK);
    }
    catch (const lang::Exception& e)
    {
        return e.what();
    }
    return "<no exception>";
}

// With both display variables unset, measuring and drawing must still work, so rendering needs no
// display server. The variables stay unset for the rest of the process.
TEST_F(SystemFontTest, StartsWithoutADisplay)
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    lang::Ptr<game::SystemFont> font = new game::SystemFont("DejaVu Sans", 12, BLACK);
    EXPECT_GT(font->getStringWidth("Text", 0, 4), 0);
    font->drawString(context.get(), "Text", 0, 0, gfx::Alignment());
    EXPECT_EQ(1, context->log.count("image.drawRegion"));
}

// Each metric is rounded up from font units scaled to pixels. For DejaVu Sans at 16 px per em,
// 1901 × 16 / 2048 ≈ 14.85 gives 15, 483 × 16 / 2048 ≈ 3.77 gives 4, and (1901 + 483) × 16 / 2048
// = 18.625 gives 19. For Liberation Sans the line gap joins the leading: (1854 + 434 + 67) × 16 /
// 2048 ≈ 18.4, again 19. Tracking is 0 in every case.
TEST_F(SystemFontTest, MetricsComeFromTheWindowsCellAt96Dpi)
{
    // DejaVu Sans: 2048 units per em, OS/2 win ascent 1901, win descent 483,
    // line gap 0; 12 pt is 16 pixels per em at 96 DPI.
    struct Case
    {
        const char* family;
        int size;
        int ascent, descent, leading;
    };
    const Case cases[] = {
        {"DejaVu Sans", 12, 15, 4, 19},
        // 24 pt: 32 px per em; 29.7, 7.5 and 37.25 rounded up.
        {"DejaVu Sans", 24, 30, 8, 38},
        // Liberation Sans: 2048 units, win ascent 1854, descent 434, line gap 67.
        {"Liberation Sans", 12, 15, 4, 19},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.family) + " " + std::to_string(c.size));
        game::SystemFont font(c.family, c.size, BLACK);
        EXPECT_EQ(c.ascent, font.getMaxAscending());
        EXPECT_EQ(c.descent, font.getMaxDescending());
        EXPECT_EQ(c.leading, font.getLeading());
        EXPECT_EQ(0, font.getTracking());
    }
}

// Family names match regardless of case, and Windows names resolve to installed families. Equal
// widths for the same text show that Arial opens Liberation Sans.
TEST_F(SystemFontTest, FamiliesOpenByNameOrWindowsAlias)
{
    const char* families[] = {"DejaVu Sans", "dejavu sans", "Liberation Serif", "Arial",  "Times New Roman",
                              "Courier New", "Tahoma",      "Verdana",          "Georgia"};
    for (const char* family : families)
    {
        SCOPED_TRACE(family);
        EXPECT_EQ("<no exception>", errorOf(family));
    }
    // Arial is Liberation Sans, so it measures as that family does.
    game::SystemFont arial("Arial", 12, BLACK), liberation("Liberation Sans", 12, BLACK);
    EXPECT_EQ(liberation.getStringWidth("Hello, world", 0, 12), arial.getStringWidth("Hello, world", 0, 12));
}

// Pattern syntax such as ":file=" or ",Bold", a generic alias and the empty name are each refused
// with the same message rather than matched loosely.
TEST_F(SystemFontTest, FamiliesNotInstalledAreNotAvailable)
{
    const std::string names[] = {
        "No Such Family", "", "DejaVu Sans:file=/etc/passwd", "DejaVu Sans,Bold", "sans-serif",
    };
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ("Font " + name + " is not available.", errorOf(name));
    }
    // fontconfig would see only the part before the zero byte.
    EXPECT_THROW(game::SystemFont(std::string("DejaVu Sans\0x", 13), 12, BLACK), lang::Exception);
}

// Zero, negative sizes and sizes beyond the scaling limit are all refused at construction, with a
// message naming both the size and the family.
TEST_F(SystemFontTest, SizesFreeTypeCannotScaleAreRefused)
{
    EXPECT_EQ("Size 0 is not available for font DejaVu Sans.", errorOf("DejaVu Sans", 0));
    EXPECT_EQ("Size -12 is not available for font DejaVu Sans.", errorOf("DejaVu Sans", -12));
    // Past what FreeType scales (65535 pixels per em).
    EXPECT_EQ("Size 1000000 is not available for font DejaVu Sans.", errorOf("DejaVu Sans", 1000000));
}

// 35000 × 31000 × 4 bytes is about 4.3 billion, above the 2147483647 an int holds. The label is
// therefore neither created nor drawn, while measuring still reports the width.
TEST_F(SystemFontTest, ALabelTooLargeToHoldIsNotDrawn)
{
    // About 35000 x 31000 pixels: more bytes than an int counts.
    lang::Ptr<game::SystemFont> font = new game::SystemFont("DejaVu Sans", 20000, BLACK);
    EXPECT_GT(font->getStringWidth("W", 0, 1), 30000);
    font->drawString(context.get(), "W", 0, 0, gfx::Alignment());
    EXPECT_EQ(0, context->log.count("context.createImage"));
    EXPECT_TRUE(context->spriteCalls.empty());
}

// Only 0, 1 and 2 have names; any other style, negative ones included, reads as Unknown.
TEST(FontStyleName, NamesTheThreeStyles)
{
    struct Case
    {
        int style;
        const char* name;
    };
    const Case cases[] = {{0, "Normal"}, {1, "Bold"}, {2, "Italic"}, {3, "Unknown"}, {-1, "Unknown"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.style);
        EXPECT_STREQ(c.name, game::fontStyleName(c.style));
    }
}

// The list is kept and returned by reference, so both calls give the same address. It is sorted
// and names each family once. The loop below opens only the DejaVu and Liberation families from
// it.
TEST_F(SystemFontTest, AvailableFontsListEachFamilyOnceSorted)
{
    const std::vector<std::string>& families = game::SystemFont::getAvailableFonts();
    EXPECT_EQ(1, std::count(families.begin(), families.end(), "DejaVu Sans"));
    EXPECT_EQ(1, std::count(families.begin(), families.end(), "Liberation Sans"));
    EXPECT_TRUE(std::is_sorted(families.begin(), families.end()));
    EXPECT_EQ(&families, &game::SystemFont::getAvailableFonts());
    // Every listed name opens.
    for (const std::string& family : families)
        if (family.find("DejaVu") == 0 || family.find("Liberation") == 0)
        {
            SCOPED_TRACE(family);
            EXPECT_EQ("<no exception>", errorOf(family));
        }
}

// filterString returns its text unchanged, multibyte UTF-8 included, and hasCharacter answers true
// for any value, even beyond the code point range.
TEST_F(SystemFontTest, KeepsTextAndCharactersAsTheyAre)
{
    game::SystemFont font("DejaVu Sans", 12, BLACK);
    EXPECT_EQ("a\xC3\xA9\xE2\x82\xAC", font.filterString("a\xC3\xA9\xE2\x82\xAC"));
    EXPECT_TRUE(font.hasCharacter(0x10FFFF));
    EXPECT_TRUE(font.hasCharacter(-1));
}

// A label for the same font and text is reused at another position, giving one creation, one
// upload and two region draws, with the second at (30, 40).
TEST_F(SystemFontTest, TheSameTextDrawnTwiceIsRasterisedOnce)
{
    lang::Ptr<game::SystemFont> font = new game::SystemFont("DejaVu Sans", 12, BLACK);
    font->drawString(context.get(), "Score: 100", 10, 20, gfx::Alignment());
    font->drawString(context.get(), "Score: 100", 30, 40, gfx::Alignment());
    EXPECT_EQ(1, context->log.count("context.createImage"));
    EXPECT_EQ(2, context->log.count("image.drawRegion"));
    ASSERT_EQ(2u, context->spriteCalls.size());
    EXPECT_EQ(context->spriteCalls[0].image, context->spriteCalls[1].image);
    EXPECT_EQ(30.0f, context->spriteCalls[1].x);
    EXPECT_EQ(40.0f, context->spriteCalls[1].y);
    EXPECT_EQ(1u, uploadsOf(context->spriteCalls[0].image).size());
}

// The first five bytes and the whole text are separate labels, and each is reused when drawn
// again. Each label's source width equals the measured width of its range.
TEST_F(SystemFontTest, ARangeAndTheWholeTextAreTwoLabels)
{
    lang::Ptr<game::SystemFont> font = new game::SystemFont("DejaVu Sans", 12, BLACK);
    const std::string text = "Hello, world";
    font->drawString(context.get(), text, 0, 5, 0, 0, gfx::Alignment());
    font->drawString(context.get(), text, 0, 0, gfx::Alignment());
    font->drawString(context.get(), text, 0, 5, 0, 0, gfx::Alignment());
    font->drawString(context.get(), text, 0, 0, gfx::Alignment());
    EXPECT_EQ(2, context->log.count("context.createImage"));
    ASSERT_EQ(4u, context->spriteCalls.size());
    EXPECT_NE(context->spriteCalls[0].image, context->spriteCalls[1].image);
    EXPECT_EQ(context->spriteCalls[0].image, context->spriteCalls[2].image);
    EXPECT_EQ(context->spriteCalls[1].image, context->spriteCalls[3].image);
    EXPECT_EQ(font->getStringWidth(text, 0, 5), context->spriteCalls[0].srcWidth);
    EXPECT_EQ(font->getStringWidth(text, 0, INT_MAX), context->spriteCalls[1].srcWidth);
}

// The precondition asserts that the two texts share a key. Three creations show that the pool
// compares the text and replaces the colliding label rather than showing the other text, and
// redrawing "aB" rebuilds the same pixels.
TEST_F(SystemFontTest, TextsWithCollidingKeysEachShowTheirOwnText)
{
    ASSERT_EQ(game::LabelPool::makeKey("DejaVu Sans", 12, BLACK, "aB", 0),
              game::LabelPool::makeKey("DejaVu Sans", 12, BLACK, "b!", 0));
    lang::Ptr<game::SystemFont> font = new game::SystemFont("DejaVu Sans", 12, BLACK);
    // The pixels each draw shows, copied: a replaced label's image is gone.
    std::vector<std::vector<uint8_t>> shown;
    for (const char* text : {"aB", "b!", "aB"})
    {
        font->drawString(context.get(), text, 0, 0, gfx::Alignment());
        shown.push_back(uploadsOf(context->spriteCalls.back().image).at(0).pixels);
    }
    EXPECT_EQ(3, context->log.count("context.createImage"));
    EXPECT_NE(shown[0], shown[1]);
    EXPECT_EQ(shown[0], shown[2]);
}

// The upload is in A8B8G8R8 order, so each pixel's bytes run red, green, blue, alpha. Red 255 at
// alpha 128 premultiplies to 128, so no byte may pass 128 and red must always equal alpha.
TEST_F(SystemFontTest, HalfTransparentRedIsStoredPremultiplied)
{
    lang::Ptr<game::SystemFont> font = new game::SystemFont("DejaVu Sans", 24, 0x80FF0000);
    font->drawString(context.get(), "I", 0, 0, gfx::Alignment());
    ASSERT_EQ(1u, context->spriteCalls.size());
    const test::FakeUpload& upload = uploadsOf(context->spriteCalls[0].image).at(0);
    EXPECT_EQ(gfx::SurfaceFormat::A8B8G8R8, upload.format);
    int full = 0, covered = 0;
    for (size_t i = 0; i < upload.pixels.size(); i += 4)
    {
        const uint8_t r = upload.pixels[i], g = upload.pixels[i + 1], b = upload.pixels[i + 2],
                      a = upload.pixels[i + 3];
        ASSERT_LE(r, 128);
        ASSERT_LE(a, 128);
        // Red premultiplied by its alpha: 255 × a / 255.
        ASSERT_EQ(a, r);
        ASSERT_EQ(0, g);
        ASSERT_EQ(0, b);
        covered += a > 0;
        // Fully covered pixels hold 128 in both bytes, while edge pixels hold less, so the covered
        // count must exceed the full count.
        full += r == 128 && a == 128;
    }
    // The stem of the I covers whole pixels.
    EXPECT_GT(full, 0);
    EXPECT_GT(covered, full);
}

TEST_F(SystemFontTest, LabelsHaveTheMeasuredWidthAndWholeLineHeights)
{
    lang::Ptr<game::SystemFont> font = new game::SystemFont("DejaVu Sans", 12, BLACK);
    struct Case
    {
        const char* name;
        std::string text;
        // Line spacing 18.625 px, rounded up after multiplying.
        int height;
    };
    const Case cases[] = {
        {"one line", "Hello", 19},
        {"two lines", "Hello\nworld", 38},
        {"CR LF is one break", "Hello\r\nworld", 38},
        {"a trailing break adds a line", "Hello\n", 38},
        {"three lines", "a\n\nb", 56},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        context->spriteCalls.clear();
        font->drawString(context.get(), c.text, 0, 0, gfx::Alignment());
        ASSERT_EQ(1u, context->spriteCalls.size());
        EXPECT_EQ(c.height, context->spriteCalls[0].srcHeight);
        // A label is as wide as the measured width, which for several lines is that of the widest
        // one.
        EXPECT_EQ(font->getStringWidth(c.text, 0, INT_MAX), context->spriteCalls[0].srcWidth);
    }
    // The width is that of the widest line.
    EXPECT_EQ(font->getStringWidth("world!", 0, 6), font->getStringWidth("Hi\nworld!\nyou", 0, 14));
}

// Trailing spaces and tabs add nothing to the width, while leading blanks do.
TEST_F(SystemFontTest, WidthsLeaveOutTrailingBlanksAndAddPadding)
{
    game::SystemFont font("DejaVu Sans", 12, BLACK);
    const int word = font.getStringWidth("word", 0, 4);
    EXPECT_EQ(word, font.getStringWidth("word   ", 0, 7));
    EXPECT_EQ(word, font.getStringWidth("word \t", 0, 6));
    EXPECT_GT(font.getStringWidth("  word", 0, 6), word);
    // 1/6 em on each side: two 'i' differ from one by exactly one advance,
    // so the padding is what is left of twice one minus two.
    const int one = font.getStringWidth("l", 0, 1), two = font.getStringWidth("ll", 0, 2);
    // A one-letter width is a + 2p and a two-letter width is 2a + 2p, so 2 × one − two leaves 2p,
    // the padding of both sides. 1/6 em at 16 px per em is about 2.67 a side, 5.33 in all, and the
    // range 5 to 7 allows for rounding.
    const int padding = 2 * one - two;
    EXPECT_GE(padding, 5);
    EXPECT_LE(padding, 7);
}

// No case has a visible character in its range, so neither drawing nor measuring creates a label.
// One byte of the two-byte é is not a whole character, and a start at or past the end or a zero or
// negative count gives an empty range.
TEST_F(SystemFontTest, BlankTextsAndEmptyRangesDrawAndStoreNothing)
{
    lang::Ptr<game::SystemFont> font = new game::SystemFont("DejaVu Sans", 12, BLACK);
    struct Case
    {
        const char* name;
        std::string text;
        int start, count;
    };
    const Case cases[] = {
        {"empty", "", 0, INT_MAX},
        {"blanks", "   ", 0, INT_MAX},
        {"line breaks", "\n\r\n\r", 0, INT_MAX},
        {"blanks and breaks", " \t\n  ", 0, INT_MAX},
        {"negative count", "text", 0, -1},
        {"zero count", "text", 1, 0},
        {"start at the end", "text", 4, 10},
        {"start past the end", "text", 9, 1},
        {"half a character", "\xC3\xA9", 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        font->drawString(context.get(), c.text, c.start, c.count, 5, 5, gfx::Alignment());
        EXPECT_EQ(0, font->getStringWidth(c.text, c.start, c.count));
    }
    EXPECT_EQ(0, context->log.count("context.createImage"));
    EXPECT_TRUE(context->spriteCalls.empty());
    EXPECT_EQ(0, game::LabelPool::getLabelCount());
}

// Start and count are byte offsets into the UTF-8. In é t é (2 + 1 + 2 bytes), start 2 with count
// 3 is "té", start 3 to the end is the last é, and a start of -4 clamps to 0.
TEST_F(SystemFontTest, RangesCountBytesAndClamp)
{
    lang::Ptr<game::SystemFont> font = new game::SystemFont("DejaVu Sans", 12, BLACK);
    const std::string text = "\xC3\xA9t\xC3\xA9";
    EXPECT_EQ(font->getStringWidth("t\xC3\xA9", 0, 3), font->getStringWidth(text, 2, 3));
    EXPECT_EQ(font->getStringWidth(text, 0, 5), font->getStringWidth(text, -4, INT_MAX));
    EXPECT_EQ(font->getStringWidth("\xC3\xA9", 0, 2), font->getStringWidth(text, 3, INT_MAX));
    // Measuring and drawing take the same bytes, a zero byte included.
    const std::string withZero("ab\0cd", 5);
    // The zero byte is measured and drawn as part of the text, so the full five bytes come out
    // wider than "ab" alone.
    font->drawString(context.get(), withZero, 0, 0, gfx::Alignment());
    ASSERT_EQ(1u, context->spriteCalls.size());
    EXPECT_EQ(font->getStringWidth(withZero, 0, 5), context->spriteCalls[0].srcWidth);
    EXPECT_GT(font->getStringWidth(withZero, 0, 5), font->getStringWidth("ab", 0, 2));
}

// The fraction of the point is dropped, so 100.9 draws at 100. With ascent 15 and descent 4, the
// centre moves up 15 >> 1 plus 4, the bottom moves up 19 and the baseline 15. Horizontal centre
// and right move left by half and by all of the measured width.
TEST_F(SystemFontTest, AnchorsMoveByTheWidthAndTheCell)
{
    lang::Ptr<game::SystemFont> font = new game::SystemFont("DejaVu Sans", 12, BLACK);
    const int width = font->getStringWidth("Anchored", 0, 8);
    // Ascent 15, descent 4.
    struct Case
    {
        const char* name;
        int horizontal, vertical;
        float x, y;
    };
    const Case cases[] = {
        {"left top", game::LEFT, game::TOP, 100, 50},
        {"hcenter vcenter", game::HCENTER, game::VCENTER, static_cast<float>(100 - (width >> 1)),
         50 - (7 + 4)},
        {"right bottom", game::RIGHT, game::BOTTOM, static_cast<float>(100 - width), 50 - 19},
        {"baseline", game::LEFT, game::BASELINE, 100, 50 - 15},
        {"pivots", game::HPIVOT, game::VPIVOT, 100, 50},
        {"unknown values", 9, -1, 100, 50},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        context->spriteCalls.clear();
        // All six draws use the same text, so a single label serves every case.
        font->drawString(context.get(), "Anchored", 100.9f, 50.9f, gfx::Alignment(c.horizontal, c.vertical));
        ASSERT_EQ(1u, context->spriteCalls.size());
        EXPECT_EQ(c.x, context->spriteCalls[0].x);
        EXPECT_EQ(c.y, context->spriteCalls[0].y);
    }
    EXPECT_EQ(1, context->log.count("context.createImage"));
}

TEST_F(SystemFontTest, ArabicLettersJoin)
{
    game::SystemFont font("DejaVu Sans", 24, BLACK);
    // "salam"; with zero-width non-joiners between them the same letters
    // take their isolated forms.
    const std::string joined = "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85";
    const std::string isolated = "\xD8\xB3\xE2\x80\x8C\xD9\x84\xE2\x80\x8C\xD8\xA7\xE2\x80\x8C\xD9\x85";
    // The two spellings differ only by zero-width non-joiners, so differing widths show the
    // letters were shaped into joined forms. More than 20 px shows that glyphs were found at all.
    const int width = font.getStringWidth(joined, 0, INT_MAX);
    EXPECT_GT(width, 20);
    EXPECT_NE(font.getStringWidth(isolated, 0, INT_MAX), width);
}

TEST_F(SystemFontTest, AMixedLineKeepsItsStoredOrder)
{
    lang::Ptr<game::SystemFont> font = new game::SystemFont("DejaVu Sans", 24, BLACK);
    const std::string arabic = "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85";
    std::vector<std::vector<uint8_t>> pixels;
    std::vector<int> widths;
    for (const std::string& text : {arabic, arabic + " ab"})
    {
        font->drawString(context.get(), text, 0, 0, gfx::Alignment());
        const test::FakeUpload& upload = uploadsOf(context->spriteCalls.back().image).at(0);
        pixels.push_back(upload.pixels);
        widths.push_back(upload.width);
    }
    // The Arabic word comes first, from the left edge, drawn as on its own;
    // the Latin letters follow it.
    ASSERT_GT(widths[1], widths[0]);
    // The last five columns of the Arabic-only label are left out. For every other column, the
    // alpha byte of each pixel must match row by row between the two labels. The row count comes
    // from the first upload and is used for both.
    const int arabicColumns = widths[0] - 5;
    const size_t height = pixels[0].size() / (static_cast<size_t>(widths[0]) * 4);
    for (size_t y = 0; y < height; ++y)
        for (int x = 0; x < arabicColumns; ++x)
            ASSERT_EQ(pixels[0][(y * widths[0] + x) * 4 + 3], pixels[1][(y * widths[1] + x) * 4 + 3])
                << x << "," << y;
}

TEST_F(SystemFontTest, MissingCharactersComeFromAnotherInstalledFont)
{
    // Liberation Sans has no Arabic; DejaVu Sans has.
    game::SystemFont liberation("Liberation Sans", 24, BLACK), dejaVu("DejaVu Sans", 24, BLACK);
    const std::string arabic = "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85";
    // Equal widths show that Liberation Sans takes the Arabic letters from DejaVu Sans.
    EXPECT_EQ(dejaVu.getStringWidth(arabic, 0, INT_MAX), liberation.getStringWidth(arabic, 0, INT_MAX));
}

// Labels stay pooled while any font lives. Releasing the first font keeps both labels; releasing
// the second empties the pool and its byte total.
TEST_F(SystemFontTest, TheLastFontGoneEmptiesThePool)
{
    lang::Ptr<game::SystemFont> first = new game::SystemFont("DejaVu Sans", 12, BLACK);
    lang::Ptr<game::SystemFont> second = new game::SystemFont("Liberation Sans", 12, BLACK);
    first->drawString(context.get(), "one", 0, 0, gfx::Alignment());
    second->drawString(context.get(), "two", 0, 0, gfx::Alignment());
    EXPECT_EQ(2, game::LabelPool::getLabelCount());
    first = nullptr;
    EXPECT_EQ(2, game::LabelPool::getLabelCount());
    second = nullptr;
    EXPECT_EQ(0, game::LabelPool::getLabelCount());
    EXPECT_EQ(0, game::LabelPool::getTotalBytes());
}

} // namespace
