/*
 * Tests the game resource manager, Resources, with a fixture that gives each test a fresh manager
 * over a recording graphics context. Each test writes data files with the support writers and
 * loads them through create or queue calls. It then checks lookups by base-name key, what was
 * drawn (through context->spriteCalls and drawnText) and how audio reaches the output. Failure
 * tests compare stateOf snapshots to show that a throwing call leaves the manager unchanged. Order
 * matters inside tests: a sheet before its compositions, an output before clips, and useFont
 * before any text is drawn.
 */
#include "ResourcesTestSupport.h"

#include "audio/AudioClip.h"
#include "audio/AudioInput.h"
#include "audio/AudioOutput.h"
#include "audio/CompositeAudioClip.h"
#include "game/Anchors.h"
#include "game/CompoSprite.h"
#include "game/CompoSpriteSet.h"
#include "game/IFont.h"
#include "game/Resources.h"
#include "game/Sprite.h"
#include "game/SpriteSheet.h"
#include "game/TextGroup.h"
#include "game/TextGroupSet.h"
#include "gfx/Image.h"
#include "io/IOException.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <string>

using namespace gametest;
using game::Resources;
using test::SpriteRecord;

namespace
{

// Every draw call in these tests uses this one alignment, because the tests check sizes and drawn
// text and never positions.
const gfx::Alignment TOP_LEFT(game::LEFT, game::TOP);

class ResourcesTest : public ResourceFolderTest
{
protected:
    // res is built on the fixture's context, and every sprite call the draw tests read back is
    // recorded in that context.
    ResourcesTest() : res(context.get()) {}

    /// What a failed operation must leave as it was.
    std::string stateOf()
    {
        // Joins into one string everything a failing call could touch: locale, font name and
        // presence, output, input, queue length, sprite "ship" and the number of drawn sprite
        // calls. The parts are separated by "|", with "-" marking an absent item, so two snapshots
        // compare as plain strings.
        std::string s = res.getLocale() + "|" + res.getCurrentFontName();
        s += res.getCurrentFont() ? "|font" : "|-";
        s += res.getAudioOutput() ? "|out" : "|-";
        s += res.getAudioInput() ? "|in" : "|-";
        s += "|" + std::to_string(res.pendingLoadCount());
        s += res.getSprite("ship") ? "|ship" : "|-";
        s += "|" + std::to_string(context->spriteCalls.size());
        return s;
    }

    /// An output on the silent driver, started, with the clip "loop" of
    /// 100 samples.
    void startAudio()
    {
        // The output must exist before createAudio, which otherwise throws. ASSERT_TRUE in a void
        // helper returns only from the helper, so the calling test goes on after a failed start.
        res.createAudioOutput(monoFormat());
        ASSERT_TRUE(res.startAudioOutput());
        writeWav("sounds/loop.wav", 100);
        res.createAudio("sounds/loop.wav", "loop", false);
    }

    Resources res;
};

TEST_F(ResourcesTest, EveryFailureOfAFreshManagerHasItsMessageAndChangesNothing)
{
    // One row per operation: its label, the call to run and the exact message of the
    // lang::Exception it must throw.
    struct Case
    {
        const char* operation;
        std::function<void(Resources&)> action;
        const char* message;
    };
    // Every call here needs a font, an audio output or an audio input, and a fresh manager has
    // none of them. The exception is drawNumber with 10 decimals, whose decimals check fails
    // before the missing font is reported.
    const Case cases[] = {
        {"createAudio", [](Resources& r) { r.createAudio("a.wav", "a", true); },
         "Trying to create audio but no audio output has been created"},
        {"createAudioFromData",
         [](Resources& r)
         {
             // The contents do not matter, because the call is expected to throw for the missing
             // output.
             const char data[4] = {};
             r.createAudioFromData("a", data, 4, monoFormat());
         },
         "Trying to create audio but no audio output has been created"},
        {"drawString", [](Resources& r) { r.drawString("x", "", 0, 0, TOP_LEFT); },
         "No font is set while trying to draw string"},
        {"drawString with count", [](Resources& r) { r.drawString("x", "", 1, 0, 0, TOP_LEFT); },
         "No font is set while trying to draw string"},
        {"drawNumber", [](Resources& r) { r.drawNumber(1, 2, 0, 0, TOP_LEFT); },
         "No font is set while trying to draw string"},
        {"drawNumber with 10 decimals", [](Resources& r) { r.drawNumber(1, 10, 0, 0, TOP_LEFT); },
         "drawNumber supports only digits up to 9, trying to use 10"},
        {"playAudio", [](Resources& r) { r.playAudio("a", 1, false, 0); },
         "Trying to play audio clip but no audio output has been created"},
        {"stopAudio", [](Resources& r) { r.stopAudio("a"); },
         "Trying to stop audio clip but no audio output has been created"},
        {"resumeAllAudio", [](Resources& r) { r.resumeAllAudio(); },
         "Trying to resume all audio clips but no audio output has been created"},
        {"pauseAllAudio", [](Resources& r) { r.pauseAllAudio(); },
         "Trying to pause all audio clips but no audio output has been created"},
        {"stopAllAudio", [](Resources& r) { r.stopAllAudio(); },
         "Trying to stop all audio clips but no audio output has been created"},
        {"getStringWidth", [](Resources& r) { r.getStringWidth("x", 0, 1); },
         "No font is set while trying to get string width"},
        {"getFontMaxAscending", [](Resources& r) { r.getFontMaxAscending(); },
         "No font is set while trying to get font max ascending"},
        {"getFontMaxDescending", [](Resources& r) { r.getFontMaxDescending(); },
         "No font is set while trying to get font max descending"},
        {"getFontLeading", [](Resources& r) { r.getFontLeading(); },
         "No font is set while trying to get font leading"},
        {"getFontTracking", [](Resources& r) { r.getFontTracking(); },
         "No font is set while trying to get font tracking"},
        {"getFontHeight", [](Resources& r) { r.getFontHeight(); },
         "No font is set while trying to get font height!"},
        {"startAudioOutput", [](Resources& r) { r.startAudioOutput(); },
         "Trying to start audio output but no audio output has been created"},
        {"startAudioInput", [](Resources& r) { r.startAudioInput(); },
         "Trying to start audio input but no audio input has been created"},
    };
    // The snapshot is taken once, so a case that changed state would fail its own comparison and
    // every later one.
    const std::string before = stateOf();
    for (const Case& c : cases)
    {
        // All cases share the same expectations, so the trace labels a failure with its operation.
        SCOPED_TRACE(c.operation);
        // The whole message is compared, so the trailing "!" in the getFontHeight message is part
        // of the check.
        EXPECT_EQ(c.message, messageOf<lang::Exception>([&] { c.action(res); }));
        EXPECT_EQ(before, stateOf());
    }
}

TEST_F(ResourcesTest, AFreshManagerAnswersWithoutFailing)
{
    // Queries and stops that only read state, or find nothing, do not throw on a fresh manager.
    // The defaults are locale "en_EN", master volume 0 with no output, and a clip rect spanning
    // -10000 to 10000.
    EXPECT_EQ("en_EN", res.getLocale());
    EXPECT_FALSE(res.isAudioPlaying("a"));
    EXPECT_FALSE(res.isAudioPlaying(0));
    EXPECT_EQ(0.0f, res.getMasterVolume());
    // With no output, only the absence of an exception is checked here.
    res.setMasterVolume(0.5f);
    res.stopAudioOutput();
    res.stopAudioInput();
    EXPECT_EQ(nullptr, res.getAudioOutput());
    EXPECT_EQ(gfx::Rect(-10000, -10000, 10000, 10000), res.getClipRect());
    EXPECT_EQ(nullptr, res.getSprite("x"));
    EXPECT_EQ(0, res.getSpriteWidth("x"));
    // An unknown sprite name draws nothing instead of throwing.
    res.drawSprite("x", 0, 0, TOP_LEFT);
    EXPECT_TRUE(context->spriteCalls.empty());
}

TEST_F(ResourcesTest, FilesAreKeyedByBaseNameSoASecondFolderGivesTheFirstSheet)
{
    writeSheet("ui/menu.dat", {{"start", 0, 0, 10, 10, 0, 0}});
    writeSheet("game/menu.dat", {{"other", 0, 0, 20, 20, 0, 0}});
    // Both paths give the key "menu", so the second create returns the first sheet without reading
    // game/menu.dat, and "other" is never registered.
    game::SpriteSheet* first = res.createSpriteSheet("ui/menu.dat", false);
    EXPECT_EQ(first, res.createSpriteSheet("game/menu.dat", false));
    EXPECT_EQ(first, res.getSpriteSheet("menu"));
    EXPECT_NE(nullptr, res.getSprite("start"));
    EXPECT_EQ(nullptr, res.getSprite("other"));
    EXPECT_EQ(first, res.getSpriteSheetOf("start"));
    // Released by its file name or by its key alike.
    res.releaseSpriteSheet("elsewhere/menu.png");
    EXPECT_EQ(nullptr, res.getSpriteSheet("menu"));
    EXPECT_EQ(nullptr, res.getSprite("start"));
}

TEST_F(ResourcesTest, ForcedReloadReadsAgainAndDropsNamesOnlyTheOldSheetHad)
{
    writeSheet("sheets/ships.dat", {{"ship", 0, 0, 10, 10, 0, 0}, {"old", 0, 0, 5, 5, 0, 0}});
    game::SpriteSheet* first = res.createSpriteSheet("sheets/ships.dat", false);
    // The file changes on disk, but a create without force finds key "ships" and keeps the first
    // sheet, so the width stays 10.
    writeSheet("sheets/ships.dat", {{"ship", 0, 0, 30, 10, 0, 0}, {"new", 0, 0, 5, 5, 0, 0}});
    EXPECT_EQ(first, res.createSpriteSheet("sheets/ships.dat", false));
    EXPECT_EQ(10, res.getSpriteWidth("ship"));

    // Force reads the file again into a new sheet. The width becomes 30 and "old", which only the
    // old sheet had, is unregistered.
    game::SpriteSheet* second = res.createSpriteSheet("sheets/ships.dat", true);
    EXPECT_NE(first, second);
    EXPECT_EQ(30, res.getSpriteWidth("ship"));
    EXPECT_EQ(nullptr, res.getSprite("old"));
    EXPECT_NE(nullptr, res.getSprite("new"));
    res.drawSprite("old", 0, 0, TOP_LEFT);
    EXPECT_TRUE(context->spriteCalls.empty());
}

TEST_F(ResourcesTest, ASpriteNameOfTwoSheetsDrawsFromTheLastAndGoesWithEither)
{
    writeSheet("a/one.dat", {{"x", 0, 0, 11, 4, 0, 0}, {"onlyOne", 0, 0, 1, 1, 0, 0}});
    writeSheet("b/two.dat", {{"x", 0, 0, 22, 4, 0, 0}});
    for (const char* released : {"one", "two"})
    {
        SCOPED_TRACE(released);
        // Force is used because the previous iteration released both sheets.
        res.createSpriteSheet("a/one.dat", true);
        res.createSpriteSheet("b/two.dat", true);
        // Both sheets define "x". two.dat was loaded last, so the drawn width is 22, not 11.
        res.drawSprite("x", 0, 0, TOP_LEFT);
        ASSERT_FALSE(context->spriteCalls.empty());
        EXPECT_EQ(22, context->spriteCalls.back().width);
        EXPECT_EQ(res.getSpriteSheet("two"), res.getSpriteSheetOf("x"));

        // Releasing either sheet removes "x", including "one", whose "x" was already shadowed.
        res.releaseSpriteSheet(released);
        EXPECT_EQ(nullptr, res.getSprite("x"));
        // Releases both for the next iteration. One of them is already gone, and releasing it
        // again must not throw.
        res.releaseSpriteSheet("one");
        res.releaseSpriteSheet("two");
    }
}

TEST_F(ResourcesTest, SizesAndPivotsOfSpritesAndCompositions)
{
    writeSheet("parts.dat", {{"a", 0, 0, 10, 12, 3, 4}, {"b", 0, 0, 4, 4, 0, 0}});
    // "pair" places part "a" at (0,0) and part "b" at (20,-3).
    writeCompositions("compo.dat", {{"pair", {{"a", 0, 0}, {"b", 20, -3}}, {}}});
    res.createSpriteSheet("parts.dat", false);
    game::CompoSpriteSet* set = res.createCompoSpriteSet("compo.dat", false);
    ASSERT_NE(nullptr, set);
    const game::CompoSprite* pair = res.getCompoSprite("pair");
    ASSERT_NE(nullptr, pair);
    EXPECT_EQ(set, res.getCompoSpriteSetOf("pair"));
    // Sprites and compositions are looked up separately: getSprite misses "pair" and
    // getCompoSprite misses "a".
    EXPECT_EQ(nullptr, res.getSprite("pair"));
    EXPECT_EQ(nullptr, res.getCompoSprite("a"));

    struct Case
    {
        const char* name;
        int width, height, pivotX, pivotY;
    };
    // The "pair" row takes its numbers from the CompoSprite itself, so it checks that the
    // getSprite* size calls fall through to compositions. The "none" row checks that an unknown
    // name gives 0 for all four values.
    const Case cases[] = {
        {"a", 10, 12, 3, 4},
        {"pair", pair->getWidth(), pair->getHeight(), pair->getOriginX(), pair->getOriginY()},
        {"none", 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.width, res.getSpriteWidth(c.name));
        EXPECT_EQ(c.height, res.getSpriteHeight(c.name));
        EXPECT_EQ(c.pivotX, res.getSpritePivotX(c.name));
        EXPECT_EQ(c.pivotY, res.getSpritePivotY(c.name));
    }

    // The sized form draws a composition at its own size.
    res.drawSprite("pair", 50, 50, 500, 500, TOP_LEFT);
    ASSERT_EQ(2u, context->spriteCalls.size());
    EXPECT_EQ(10, context->spriteCalls[0].width);
    EXPECT_EQ(4, context->spriteCalls[1].width);
    // A plain sprite does take the given size: 40x30 instead of 10x12.
    res.drawSprite("a", 50, 50, 40, 30, TOP_LEFT);
    EXPECT_EQ(40, context->spriteCalls.back().width);
    EXPECT_EQ(30, context->spriteCalls.back().height);
}

TEST_F(ResourcesTest, ACompositionOfASheetNotLoadedFailsAndRegistersNothing)
{
    writeCompositions("compo.dat", {{"pair", {{"a", 0, 0}}, {}}});
    // "pair" uses "a", whose sheet is not loaded, so the read throws and neither the set nor
    // "pair" is kept.
    EXPECT_THROW(res.createCompoSpriteSet("compo.dat", false), lang::Exception);
    EXPECT_EQ(nullptr, res.getCompoSpriteSet("compo"));
    EXPECT_EQ(nullptr, res.getCompoSprite("pair"));
}

TEST_F(ResourcesTest, AMissingFileFailsAndRegistersNothing)
{
    // Each creator throws io::IOException for a missing file and registers nothing under its key.
    EXPECT_THROW(res.createSpriteSheet("none.dat", false), io::IOException);
    EXPECT_THROW(res.createBitmapFont("none.dat", false), io::IOException);
    EXPECT_THROW(res.createCompoSpriteSet("none.dat", false), io::IOException);
    EXPECT_EQ(nullptr, res.getSpriteSheet("none"));
    EXPECT_EQ(nullptr, res.getCompoSpriteSet("none"));
    // useFont with an unknown name leaves no current font and does not throw.
    res.useFont("none");
    EXPECT_EQ(nullptr, res.getCurrentFont());
}

TEST_F(ResourcesTest, StringsComeFromTheCurrentLocaleAndMissingIdsAreAddedAsThemselves)
{
    // The data holds the locales, then the ids, then one row of strings per locale, matching the
    // results of getString below.
    writeTexts("texts/menu.dat",
               {{"en_EN", "fi"}, {"start", "quit"}, {{"Start", "Quit"}, {"Aloita", "Lopeta"}}});
    game::TextGroupSet* set = res.createTextGroupSet("texts/menu.dat", false);
    ASSERT_EQ(set, res.getTextGroupSet("menu"));
    // For a set name that is not registered, getString returns the id itself.
    EXPECT_EQ("start", res.getString("other", "start"));

    res.loadLocale("menu", "en_EN");
    EXPECT_EQ("Start", res.getString("menu", "start"));
    // A missing id is answered with the id, and the id is added to the en_EN group, as the getIds
    // check confirms.
    EXPECT_EQ("missing", res.getString("menu", "missing"));
    const std::vector<std::string> ids = set->getTextGroup("en_EN")->getIds();
    EXPECT_NE(ids.end(), std::find(ids.begin(), ids.end(), "missing"));

    // Loading "fi" replaces the loaded group. After switching back to en_EN, the lookup throws
    // instead of falling back to the id.
    res.loadLocale("menu", "fi");
    res.setLocale("fi");
    EXPECT_EQ("Lopeta", res.getString("menu", "quit"));
    // The reload dropped English.
    res.setLocale("en_EN");
    EXPECT_THROW(res.getString("menu", "start"), lang::Exception);

    // The set is found by its key only: this loads nothing.
    res.loadLocale("texts/menu.dat", "en_EN");
    EXPECT_THROW(res.getString("menu", "start"), lang::Exception);
    EXPECT_EQ("en_EN", res.getLocale());
}

TEST_F(ResourcesTest, ATextGroupSetWhoseReadFailedStaysRegistered)
{
    // These bytes are not a readable text set. Creation throws, yet the set stays registered under
    // "bad" until it is released by its path.
    write("texts/bad.dat", Bytes{'V', 'X', '3', 'D', 0, 0, 0, 9});
    EXPECT_ANY_THROW(res.createTextGroupSet("texts/bad.dat", false));
    EXPECT_NE(nullptr, res.getTextGroupSet("bad"));
    res.releaseTextGroupSet("texts/bad.dat");
    EXPECT_EQ(nullptr, res.getTextGroupSet("bad"));
}

TEST_F(ResourcesTest, DrawNumberPrintsFixedDecimalsOrTheTruncatedInteger)
{
    writeFont("fonts/digits.dat");
    res.createBitmapFont("fonts/digits.dat", false);
    res.useFont("digits");
    struct Case
    {
        float value;
        int decimals;
        std::string text;
    };
    // With positive decimals, exactly that many digits are printed. With zero or negative
    // decimals, the integer part is printed truncated toward zero, so -2.7 gives "-2". 1e30f
    // prints the exact value of the nearest float. NaN and 3e9, which do not fit in an int, print
    // -2147483648.
    const Case cases[] = {
        {3.14159f, 2, "3.14"},
        {-2.7f, 0, "-2"},
        {-2.7f, -5, "-2"},
        {2.5f, 1, "2.5"},
        {0.125f, 9, "0.125000000"},
        {1e30f, 9, "1000000015047466219876688855040.000000000"},
        {std::numeric_limits<float>::quiet_NaN(), 0, "-2147483648"},
        {3e9f, 0, "-2147483648"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // drawnText(from) reads only the calls made after from, so each case sees only its own
        // text.
        const size_t from = context->spriteCalls.size();
        res.drawNumber(c.value, c.decimals, 0, 0, TOP_LEFT);
        EXPECT_EQ(c.text, drawnText(from));
    }
    // 31 integer digits, the point and 9 decimals give 41 characters, which checks that long
    // values are not cut.
    EXPECT_EQ(41u, cases[5].text.size());
    // The decimals limit also applies when a font is set.
    EXPECT_EQ("drawNumber supports only digits up to 9, trying to use 10",
              messageOf<lang::Exception>([&] { res.drawNumber(1, 10, 0, 0, TOP_LEFT); }));
}

TEST_F(ResourcesTest, FontMetricsAndStringsComeFromTheCurrentFont)
{
    // Leading 3 and tracking 1 are written into the font file so the getters can be matched
    // against them.
    writeFont("fonts/digits.dat", 3, 1);
    game::IFont* font = res.createBitmapFont("fonts/digits.dat", false);
    // The base name is "digits" again, so the loaded font is returned even though
    // "other/digits.fnt" was never written.
    EXPECT_EQ(font, res.createBitmapFont("other/digits.fnt", false));
    res.useFont("nothing");
    EXPECT_EQ(nullptr, res.getCurrentFont());
    res.useFont("digits");
    EXPECT_EQ(font, res.getCurrentFont());
    EXPECT_EQ("digits", res.getCurrentFontName());
    EXPECT_EQ(3, res.getFontLeading());
    EXPECT_EQ(1, res.getFontTracking());
    EXPECT_EQ(font->getMaxAscending() + font->getMaxDescending(), res.getFontHeight());
    EXPECT_EQ(font->getStringWidth("123", 1, 2), res.getStringWidth("123", 1, 2));

    writeTexts("texts/t.dat", {{"en_EN"}, {"id"}, {{"AB"}}});
    res.createTextGroupSet("texts/t.dat", false);
    res.loadLocale("t", "en_EN");
    // The first argument is an id looked up in set "t" for the current locale.
    res.drawString("id", "t", 0, 0, TOP_LEFT);
    EXPECT_EQ("AB", drawnText());
    const size_t from = context->spriteCalls.size();
    // With an empty set name the text is drawn as given, and a count of 2 draws only "xy".
    res.drawString("xyz", "", 2, 0, 0, TOP_LEFT);
    EXPECT_EQ("xy", drawnText(from));
}

// The current font is held, so releasing or reloading it leaves it drawable.
TEST_F(ResourcesTest, TheCurrentFontStaysDrawableAfterItsReleaseOrReload)
{
    for (bool reload : {false, true})
    {
        SCOPED_TRACE(reload ? "reload" : "release");
        writeFont("fonts/f.dat");
        // Force makes each iteration read the file again after the previous iteration released or
        // replaced the font.
        res.createBitmapFont("fonts/f.dat", true);
        res.useFont("f");
        if (reload)
            res.createBitmapFont("fonts/f.dat", true);
        else
            res.releaseFont("f");
        const size_t from = context->spriteCalls.size();
        res.drawString("AB", "", 0, 0, TOP_LEFT);
        EXPECT_EQ("AB", drawnText(from));
        EXPECT_EQ("f", res.getCurrentFontName());
    }
}

TEST_F(ResourcesTest, ACompositionStaysDrawableAfterItsPartsSheetIsReleasedOrReloaded)
{
    for (bool reload : {false, true})
    {
        SCOPED_TRACE(reload ? "reload" : "release");
        writeSheet("parts.dat", {{"a", 0, 0, 10, 12, 0, 0}, {"b", 0, 0, 4, 4, 0, 0}});
        writeCompositions("compo.dat", {{"pair", {{"a", 0, 0}, {"b", 20, -3}}, {}}});
        res.createSpriteSheet("parts.dat", true);
        res.createCompoSpriteSet("compo.dat", true);
        if (reload)
        {
            // The new sheet lacks "a" and "b", so their names go, but "pair" must still draw its
            // old parts with widths 10 and 4.
            writeSheet("parts.dat", {{"c", 0, 0, 1, 1, 0, 0}});
            res.createSpriteSheet("parts.dat", true);
        }
        else
        {
            res.releaseSpriteSheet("parts");
        }
        EXPECT_EQ(nullptr, res.getSprite("a"));
        // The calls are cleared so the size check counts only the composition's parts.
        context->spriteCalls.clear();
        res.drawSprite("pair", 5, 5, TOP_LEFT);
        ASSERT_EQ(2u, context->spriteCalls.size());
        EXPECT_EQ(10, context->spriteCalls[0].width);
        EXPECT_EQ(4, context->spriteCalls[1].width);
    }
}

TEST_F(ResourcesTest, AddedSheetsAndSetsRegisterTheirNames)
{
    // A sheet built in code on a 16x16 image; addSpriteSheet registers it under "made" and its
    // sprite under "dot".
    lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(
        lang::Ptr<gfx::Image>(context->createImage(16, 16, 0, gfx::SurfaceFormat::A8R8G8B8, 0)));
    sheet->addSprite("dot", 0, 0, 2, 2, 1, 1);
    res.addSpriteSheet("made", sheet.get());
    EXPECT_EQ(sheet.get(), res.getSpriteSheetOf("dot"));
    EXPECT_EQ(sheet.get(), res.getSpriteSheet("made"));

    // Adding a sheet under the key "made" again replaces the first sheet, and "dot" is
    // unregistered with it.
    lang::Ptr<game::SpriteSheet> other = new game::SpriteSheet(lang::Ptr<gfx::Image>());
    other->addSprite("line", 0, 0, 2, 2, 1, 1);
    res.addSpriteSheet("made", other.get());
    EXPECT_EQ(nullptr, res.getSprite("dot"));
    EXPECT_NE(nullptr, res.getSprite("line"));

    lang::Ptr<game::CompoSpriteSet> set = new game::CompoSpriteSet;
    res.addCompoSpriteSet("empty", set.get());
    EXPECT_EQ(set.get(), res.getCompoSpriteSet("empty"));
    // Release drops ".dat", so it finds the key "empty".
    res.releaseCompoSpriteSet("empty.dat");
    EXPECT_EQ(nullptr, res.getCompoSpriteSet("empty"));
}

TEST_F(ResourcesTest, ASecondCaptureReadsIntoTheFirstSheetsImage)
{
    // With no sheet "shot", a capture creates one holding a single sprite "shot" of 800x600 with
    // pivot 0.
    res.captureSprite("shot");
    game::SpriteSheet* sheet = res.getSpriteSheet("shot");
    ASSERT_NE(nullptr, sheet);
    gfx::Image* image = sheet->getImage();
    ASSERT_NE(nullptr, image);
    const game::Sprite* sprite = res.getSprite("shot");
    ASSERT_NE(nullptr, sprite);
    EXPECT_EQ(800, sprite->getWidth());
    EXPECT_EQ(600, sprite->getHeight());
    EXPECT_EQ(0, sprite->getPivotX());

    // A second capture keeps the same sheet and the same image.
    res.captureSprite("shot");
    EXPECT_EQ(sheet, res.getSpriteSheet("shot"));
    EXPECT_EQ(image, sheet->getImage());
    res.releaseSpriteSheet("shot");
    EXPECT_EQ(nullptr, res.getSprite("shot"));
}

TEST_F(ResourcesTest, QueuedLoadsRunOneAtATimeInOrderWithoutDuplicates)
{
    writeSheet("parts.dat", {{"a", 0, 0, 10, 12, 0, 0}});
    writeCompositions("compo.dat", {{"pair", {{"a", 0, 0}}, {}}});
    writeFont("fonts/f.dat");
    writeTexts("t.dat", {{"en_EN"}, {"id"}, {{"A"}}});
    res.queueSpriteSheet("parts.dat");
    // This shares the key "parts" with the queued sheet and is not added, so five queue calls
    // leave four entries.
    res.queueCompoSpriteSet("parts.dat");
    res.queueCompoSpriteSet("compo.dat");
    res.queueBitmapFont("fonts/f.dat");
    res.queueTextGroupSet("t.dat");
    EXPECT_EQ(4, res.pendingLoadCount());

    // Only the first entry, the sheet, loads; the composition is still pending.
    res.loadNextPending();
    EXPECT_EQ(3, res.pendingLoadCount());
    EXPECT_NE(nullptr, res.getSprite("a"));
    EXPECT_EQ(nullptr, res.getCompoSpriteSet("compo"));
    // The rest run in queue order, so the composition loads after the sheet it uses.
    res.loadAllPending();
    EXPECT_EQ(0, res.pendingLoadCount());
    EXPECT_NE(nullptr, res.getCompoSprite("pair"));
    EXPECT_NE(nullptr, res.getTextGroupSet("t"));
    res.useFont("f");
    EXPECT_NE(nullptr, res.getCurrentFont());
    // On an empty queue the call does nothing and does not throw.
    res.loadNextPending();
}

TEST_F(ResourcesTest, AQueuedLoadThatThrowsLeavesTheQueue)
{
    writeSheet("parts.dat", {{"a", 0, 0, 10, 12, 0, 0}});
    res.queueSpriteSheet("missing.dat");
    res.queueSpriteSheet("parts.dat");
    // The failing entry is removed even though it threw, so one entry remains and the next call
    // loads parts.dat.
    EXPECT_THROW(res.loadNextPending(), io::IOException);
    EXPECT_EQ(1, res.pendingLoadCount());
    res.loadNextPending();
    EXPECT_EQ(0, res.pendingLoadCount());
    EXPECT_NE(nullptr, res.getSprite("a"));
}

TEST_F(ResourcesTest, QueuedAudioIsUniqueByNameAndLoadsStreamed)
{
    writeWav("a.wav", 100);
    res.queueAudio("a.wav", "one");
    // Queued audio is unique by clip name, so "one" from b.wav is dropped, leaving 2 entries.
    res.queueAudio("b.wav", "one");
    res.queueAudio("a.wav", "two");
    EXPECT_EQ(2, res.pendingLoadCount());
    // Without an output the load fails, and is gone all the same.
    EXPECT_EQ("Trying to create audio but no audio output has been created",
              messageOf<lang::Exception>([&] { res.loadNextPending(); }));
    EXPECT_EQ(1, res.pendingLoadCount());
    res.createAudioOutput(monoFormat());
    // "two" loads from a.wav, and "one" is never registered.
    res.loadNextPending();
    EXPECT_NE(nullptr, res.getAudioClip("two"));
    EXPECT_EQ(nullptr, res.getAudioClip("one"));
}

TEST_F(ResourcesTest, ClipsLoadStreamedOrIntoMemory)
{
    res.createAudioOutput(monoFormat());
    writeWav("sounds/s.wav", 300);
    audio::AudioClip* streamed = res.createAudio("sounds/s.wav", "streamed", true);
    audio::AudioClip* memory = res.createAudio("sounds/s.wav", "memory", false);
    // 300 samples give 600 bytes in both modes, so this mono format uses 2 bytes per sample.
    EXPECT_EQ(600, streamed->getDataSize());
    EXPECT_EQ(600, memory->getDataSize());
    EXPECT_EQ(8000, memory->getSampleRate());
    EXPECT_EQ(1, memory->getChannels());
    EXPECT_EQ(memory, res.getAudioClip("memory"));

    const char pcm[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // A clip made from raw data has exactly the byte count passed in, here 8.
    EXPECT_EQ(8, res.createAudioFromData("raw", pcm, 8, monoFormat())->getDataSize());
    EXPECT_THROW(res.createAudio("sounds/none.wav", "none", true), io::IOException);
    EXPECT_EQ(nullptr, res.getAudioClip("none"));
}

TEST_F(ResourcesTest, ANewClipUnderAUsedNameStopsTheOldOnesInstances)
{
    startAudio();
    // A successful play returns an id of 0 or more, which the later checks use.
    const int id = res.playAudio("loop", 1, true, 0);
    ASSERT_GE(id, 0);
    EXPECT_TRUE(res.isAudioPlaying(id));
    EXPECT_TRUE(res.isAudioPlaying("loop"));
    // A new clip under "loop" stops the old clip's instances, both by id and by name.
    res.createAudio("sounds/loop.wav", "loop", true);
    EXPECT_FALSE(res.isAudioPlaying(id));
    EXPECT_FALSE(res.isAudioPlaying("loop"));

    const int again = res.playAudio("loop", 1, true, 0);
    EXPECT_TRUE(res.isAudioPlaying(again));
    // Release stops the clip and unregisters it. Playing an unknown name then returns -1 instead
    // of throwing.
    res.releaseAudio("loop");
    EXPECT_FALSE(res.isAudioPlaying(again));
    EXPECT_EQ(nullptr, res.getAudioClip("loop"));
    EXPECT_EQ(-1, res.playAudio("loop", 1, false, 0));
}

TEST_F(ResourcesTest, PlayingStoppingAndPausingGoToTheOutput)
{
    startAudio();
    const int id = res.playAudio("loop", 1, true, 1);
    ASSERT_GE(id, 0);
    res.pauseAllAudio();
    // A pause followed by a resume leaves the instance playing.
    res.resumeAllAudio();
    EXPECT_TRUE(res.isAudioPlaying(id));
    // An unknown name is ignored, and the playing instance continues.
    res.stopAudio("unknown");
    EXPECT_TRUE(res.isAudioPlaying(id));
    res.stopAudio("loop");
    EXPECT_FALSE(res.isAudioPlaying(id));
    const int other = res.playAudio("loop", 1, true, 2);
    res.stopAllAudio();
    EXPECT_FALSE(res.isAudioPlaying(other));
}

TEST_F(ResourcesTest, CompositeClipsNeedNoOutputAndReplaceByName)
{
    const char pcm[8] = {};
    res.createAudioOutput(monoFormat());
    lang::Ptr<audio::AudioClip> a = res.createAudioFromData("a", pcm, 8, monoFormat());
    lang::Ptr<audio::AudioClip> b = res.createAudioFromData("b", pcm, 4, monoFormat());
    // Clips a and b stay alive through the lang::Ptr values held here after the output is gone.
    res.releaseAudioOutput();
    EXPECT_EQ(nullptr, res.getAudioOutput());
    // A composite needs no output, and its size is the sum of its parts: 8 + 4 = 12.
    audio::AudioClip* both = res.createCompositeAudio("both", {a, b});
    EXPECT_EQ(12, both->getDataSize());
    // A name in use without an output: nothing to stop, the clip is replaced.
    audio::AudioClip* one = res.createCompositeAudio("both", {a});
    EXPECT_EQ(one, res.getAudioClip("both"));
    EXPECT_EQ(8, one->getDataSize());
}

TEST_F(ResourcesTest, MasterVolumeGoesToTheOutput)
{
    res.createAudioOutput(monoFormat());
    res.setMasterVolume(0.5f);
    // Once an output exists, the volume reads back as set.
    EXPECT_FLOAT_EQ(0.5f, res.getMasterVolume());
    res.setMasterVolume(1.0f);
    EXPECT_FLOAT_EQ(1.0f, res.getMasterVolume());
}

TEST_F(ResourcesTest, AnOutputOfARefusedFormatLeavesNone)
{
    res.createAudioOutput(monoFormat());
    audio::AudioFormat bad = monoFormat();
    bad.channels = 3;
    // A valid output already exists. The refused 3-channel format throws and leaves no output at
    // all, not the previous one.
    EXPECT_THROW(res.createAudioOutput(bad), lang::Exception);
    EXPECT_EQ(nullptr, res.getAudioOutput());
    EXPECT_THROW(res.createAudioInput(bad), lang::Exception);
    EXPECT_EQ(nullptr, res.getAudioInput());
    // The same manager still accepts and starts a mono input after the refused one.
    res.createAudioInput(monoFormat());
    EXPECT_TRUE(res.startAudioInput());
    res.releaseAudioInput();
    EXPECT_EQ(nullptr, res.getAudioInput());
}

TEST_F(ResourcesTest, SystemFontsAreKeyedByTheGivenName)
{
    // The key is the whole given name "ui/big.font", not a base name, and useFont takes the same
    // string.
    game::IFont* font = res.createSystemFont("ui/big.font", "DejaVu Sans", 12, 0xFFFFFFFF, false);
    // Without force, the existing font is returned despite a different size and colour. With
    // force, a new font is made.
    EXPECT_EQ(font, res.createSystemFont("ui/big.font", "DejaVu Sans", 30, 0xFF000000, false));
    EXPECT_NE(font, res.createSystemFont("ui/big.font", "DejaVu Sans", 30, 0xFF000000, true));
    res.useFont("ui/big.font");
    EXPECT_EQ("ui/big.font", res.getCurrentFontName());
    EXPECT_GT(res.getFontHeight(), 0);
    // A family that does not exist throws lang::Exception.
    EXPECT_THROW(res.createSystemFont("x", "No Such Family Anywhere", 12, 0, false), lang::Exception);
}

} // namespace
