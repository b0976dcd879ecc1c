/*
 * Tests of LuaResources, which installs a global "res" table of Lua functions backed by a
 * game::Resources and a graphics context. The fixture sets up the bundle folder, a Lua state, fake
 * drawing and a URL opener that records texts instead of launching anything. It also writes a
 * sprite sheet and a composition file. Scripts run through run(), and their results are read back
 * from Lua globals or from the Resources object and the context's recorded sprite calls. The tests
 * cover argument parsing and type checks, audio, clipping, fonts and locales, confinement of file
 * names to the data folder, URL filtering, and what happens when the table is destroyed.
 */
#include "ResourcesTestSupport.h"

#include "audio/AudioClip.h"
#include "audio/AudioOutput.h"
#include "game/LuaResources.h"
#include "game/Resources.h"
#include "io/DataFolders.h"
#include "lang/Exception.h"
#include "lua/LuaException.h"
#include "lua/LuaState.h"
#include "pf/LauncherImpl.h"

#include <algorithm>
#include <string>
#include <typeinfo>
#include <vector>

using namespace gametest;

namespace
{

// The expected names, sorted in the test and compared as one comma-joined string with the
// functions found in res.
const char* const FUNCTION_NAMES[] = {"setPath",
                                      "createSpriteSheet",
                                      "createCompoSpriteSet",
                                      "createBitmapFont",
                                      "createSystemFont",
                                      "createTextGroupSet",
                                      "createAudioOutput",
                                      "createAudioInput",
                                      "createAudio",
                                      "createCompositeAudio",
                                      "captureSprite",
                                      "releaseSpriteSheet",
                                      "releaseCompoSpriteSet",
                                      "releaseFont",
                                      "releaseTextGroupSet",
                                      "loadLocale",
                                      "useLocale",
                                      "useFont",
                                      "getAvailableSystemFonts",
                                      "drawSprite",
                                      "drawCompoSprite",
                                      "drawString",
                                      "setClipRect",
                                      "getClipRect",
                                      "getString",
                                      "playAudio",
                                      "stopAudio",
                                      "stopAllAudio",
                                      "isAudioPlaying",
                                      "getSpriteBounds",
                                      "getSpritePivot",
                                      "getCompoSpriteBounds",
                                      "getCompoSpriteData",
                                      "getStringWidth",
                                      "getFontMaxAscending",
                                      "getFontMaxDescending",
                                      "getFontLeading",
                                      "getFontTracking",
                                      "getFontHeight",
                                      "getLocale",
                                      "startAudioOutput",
                                      "stopAudioOutput",
                                      "startAudioInput",
                                      "stopAudioInput",
                                      "setMasterVolume",
                                      "setTrackVolume",
                                      "getTrackVolume",
                                      "openURL"};

// Builds on the folder fixture from ResourcesTestSupport, which supplies the context and the write
// helpers.
class LuaResourcesTest : public ResourceFolderTest
{
protected:
    // state is declared before resources, so it already exists when its address is passed here.
    LuaResourcesTest() : resources(&state, context.get())
    {
        // The opener only records the text and reports success, so openURL can be checked without
        // launching anything.
        pf::Launcher::LauncherImpl::setOpener(
            [this](const std::string& text)
            {
                opened.push_back(text);
                return true;
            });
        // "ship" is 10 x 12 with its pivot at (3, 4). "pair" places ship at the origin and rock at
        // (20, -3).
        writeSheet("sheets/ships.dat", {{"ship", 0, 0, 10, 12, 3, 4}, {"rock", 0, 0, 6, 6, 0, 0}});
        writeCompositions("compo.dat", {{"pair", {{"ship", 0, 0}, {"rock", 20, -3}}, {}}});
    }
    // Clears the opener so its lambda, which captures this fixture, is not called after the
    // fixture is gone.
    ~LuaResourcesTest() override { pf::Launcher::LauncherImpl::setOpener(nullptr); }

    // The length is passed explicitly and the chunk is named "test".
    void run(const std::string& code) { state.run(code.data(), static_cast<int>(code.size()), "test"); }
    float number(const char* name) { return state.getGlobals().getNumber(name); }
    std::string text(const char* name) { return state.getGlobals().getString(name); }
    bool flag(const char* name) { return state.getGlobals().getBoolean(name); }
    game::Resources& res() { return *resources.getResources(); }

    /// Loads the sheet and the composition set through the table.
    void loadSprites()
    {
        run("res.createSpriteSheet('sheets/ships.dat') res.createCompoSpriteSet('compo.dat')");
    }

    lua::LuaState state;
    game::LuaResources resources;
    std::vector<std::string> opened;
};

TEST_F(LuaResourcesTest, TheTableHoldsTheFortyEightFunctions)
{
    // Collects the keys of res whose values are functions, sorts them and joins them with commas.
    run("names = {} for k, v in pairs(res) do if type(v) == 'function' then names[#names + 1] = k end end "
        "table.sort(names) count = #names listed = table.concat(names, ',')");
    std::vector<std::string> expected(std::begin(FUNCTION_NAMES), std::end(FUNCTION_NAMES));
    std::sort(expected.begin(), expected.end());
    std::string joined;
    for (const std::string& name : expected)
        joined += (joined.empty() ? "" : ",") + name;
    EXPECT_EQ(48, number("count"));
    EXPECT_EQ(joined, text("listed"));
}

TEST_F(LuaResourcesTest, DotAndColonDrawSpriteRecordTheSameDraw)
{
    loadSprites();
    // The colon form passes res as an extra first argument. All three calls must still produce the
    // same draw.
    run("res:drawSprite('ship', 10, 20)");
    run("res.drawSprite('ship', 10, 20)");
    // drawCompoSprite given a plain sprite's name draws that sprite.
    run("res.drawCompoSprite('ship', 10, 20)");
    ASSERT_EQ(3u, context->spriteCalls.size());
    for (size_t i = 1; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(context->spriteCalls[0].x, context->spriteCalls[i].x);
        EXPECT_EQ(context->spriteCalls[0].y, context->spriteCalls[i].y);
        EXPECT_EQ(context->spriteCalls[0].width, context->spriteCalls[i].width);
    }
    // The pivot lands on the point by default.
    EXPECT_EQ(7, context->spriteCalls[0].x);
    // With the default pivot anchoring, the corner is (10 - 3, 20 - 4) = (7, 16).
    EXPECT_EQ(16, context->spriteCalls[0].y);
}

TEST_F(LuaResourcesTest, DrawSpriteReadsAnchorsAndSizeByArgumentCount)
{
    loadSprites();
    struct Case
    {
        const char* call;
        float x, y, width, height;
    };
    // "ship": 10 x 12, pivot (3, 4).
    const Case cases[] = {
        {"res.drawSprite('ship', 10, 20, 'HCENTER')", 5, 16, 10, 12},
        {"res.drawSprite('ship', 10, 20, 'TOP', 'LEFT')", 10, 20, 10, 12},
        {"res.drawSprite('ship', 10, 20, '', 'BOTTOM')", 7, 8, 10, 12},
        {"res.drawSprite('ship', 10, 20, 'LEFT', 'TOP', 30)", 10, 20, 10, 12},
        {"res.drawSprite('ship', 10, 20, 'LEFT', 'TOP', 30, 40)", 10, 20, 30, 40},
        {"res:drawSprite('ship', 10, 20, 'LEFT', 'TOP', 30, 40)", 10, 20, 30, 40},
        {"res:drawSprite('ship', 10, 20, 'RIGHT')", 0, 16, 10, 12},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        context->spriteCalls.clear();
        run(c.call);
        ASSERT_EQ(1u, context->spriteCalls.size());
        EXPECT_EQ(c.x, context->spriteCalls[0].x);
        EXPECT_EQ(c.y, context->spriteCalls[0].y);
        EXPECT_EQ(c.width, context->spriteCalls[0].width);
        EXPECT_EQ(c.height, context->spriteCalls[0].height);
    }
    context->spriteCalls.clear();
    // A number where an anchor name should be is refused by value, and nothing gets drawn.
    EXPECT_EQ("Invalid anchor: 30",
              messageOf<lang::Exception>([&] { run("res.drawSprite('ship', 1, 2, 30, 40)"); }));
    EXPECT_EQ("Invalid anchor: middle",
              messageOf<lang::Exception>([&] { run("res.drawString('', 'x', 1, 2, 'middle')"); }));
    EXPECT_TRUE(context->spriteCalls.empty());
    // An unknown sprite name draws nothing and raises no error.
    run("res.drawSprite('nothing', 1, 2)");
    EXPECT_TRUE(context->spriteCalls.empty());
}

TEST_F(LuaResourcesTest, ArgumentsOfTheWrongTypeFailTheBridgesCheck)
{
    writeWav("s.wav", 10);
    // Creates the output and a clip 's' so the calls below reach argument checking, not a
    // missing-output error.
    run("res.createAudioOutput(1, 16, 8000) res.createAudio('s.wav', 's')");
    struct Case
    {
        const char* call;
        const char* message;
    };
    const Case cases[] = {
        {"res.useFont(1)", "Excepted type STRING at stack position 1 but found NUMBER"},
        {"res.createSpriteSheet(1)", "Excepted type STRING at stack position 1 but found NUMBER"},
        {"res.createAudio('s.wav', 's', 1)", "Excepted type BOOLEAN at stack position 3 but found NUMBER"},
        {"res.playAudio('s', 0.5, 1)", "Excepted type BOOLEAN at stack position 3 but found NUMBER"},
        {"res.playAudio(3)", "Excepted type STRING at stack position 1 but found NUMBER"},
        {"res.setClipRect(1, 2, '3', 4)", "Excepted type NUMBER at stack position 3 but found STRING"},
        {"res.drawSprite('ship', 1, {})", "Excepted type NUMBER at stack position 3 but found TABLE"},
        {"res.drawString('', 'x', 1, 2, {})", "Excepted type STRING at stack position 5 but found TABLE"},
        {"res.getCompoSpriteData(nil)", "Excepted type STRING at stack position 1 but found NIL"},
        {"res.createSystemFont('f', 'DejaVu Sans', '12', 1, 2, 3, 4)",
         "Excepted type NUMBER at stack position 3 but found STRING"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        const std::string message = messageOf<lua::LuaException>([&] { run(c.call); });
        // rfind at position 0 returns 0 only when the message starts with the expected text.
        EXPECT_EQ(0u, message.rfind(c.message, 0)) << message;
    }
}

TEST_F(LuaResourcesTest, OnlyABooleanForcesAReload)
{
    loadSprites();
    writeSheet("sheets/ships.dat", {{"other", 0, 0, 1, 1, 0, 0}});
    // 1 is not a boolean, so the existing sheet is kept and the new file is not read.
    run("res.createSpriteSheet('sheets/ships.dat', 1)");
    EXPECT_NE(nullptr, res().getSprite("ship"));
    run("res.createSpriteSheet('sheets/ships.dat', true)");
    // true reloads from the rewritten file, which holds only "other".
    EXPECT_EQ(nullptr, res().getSprite("ship"));
    EXPECT_NE(nullptr, res().getSprite("other"));
}

TEST_F(LuaResourcesTest, CreateAudioStreamsUnlessToldOtherwise)
{
    write("t.mp3", test::makeSilentMp3Frames(20));
    run("res.createAudioOutput(1, 16, 8000) res.createAudio('t.mp3', 'streamed') "
        "res.createAudio('t.mp3', 'memory', false) res.createAudio('t.mp3', 'also', true)");
    // A streamed clip reports a data size of -1. Passing false loads the clip into memory instead.
    EXPECT_EQ(-1, res().getAudioClip("streamed")->getDataSize());
    EXPECT_EQ(-1, res().getAudioClip("also")->getDataSize());
    EXPECT_GT(res().getAudioClip("memory")->getDataSize(), 0);
}

TEST_F(LuaResourcesTest, TheClipRectangleIsReportedAsSizeAndSetsTheLiveScissor)
{
    run("l, t, w, h = res.getClipRect()");
    // With no clip set, the rectangle spans -10000 to 10000 on both axes.
    EXPECT_EQ(-10000, number("l"));
    EXPECT_EQ(-10000, number("t"));
    EXPECT_EQ(20000, number("w"));
    EXPECT_EQ(20000, number("h"));
    const gfx::Rect before = context->getRenderState().scissor;

    // 10.7 is reported as 10, and the width as 6. That width equals the scissor's right edge, 16,
    // minus its left edge, 10.
    run("res.setClipRect(10.7, 0, 5.6, 1) l, t, w, h = res.getClipRect()");
    EXPECT_EQ(10, number("l"));
    EXPECT_EQ(0, number("t"));
    EXPECT_EQ(6, number("w"));
    EXPECT_EQ(1, number("h"));
    EXPECT_EQ(gfx::Rect(10, 0, 16, 1), context->getRenderState().scissor);
    EXPECT_NE(before, context->getRenderState().scissor);
}

TEST_F(LuaResourcesTest, IsAudioPlayingTakesANumericStringAsAPlayId)
{
    const char silence[64] = {};
    res().createAudioOutput(monoFormat());
    ASSERT_TRUE(res().startAudioOutput());
    // This clip is named "3", so the name and play id 3 can be told apart.
    res().createAudioFromData("3", silence, 64, monoFormat());
    writeWav("loop.wav", 200);
    res().createAudio("loop.wav", "loop", false);
    run("ids = {} for i = 1, 4 do ids[i] = res.playAudio('loop', 1, true) end");
    run("last = ids[4] byText = res.isAudioPlaying('3') byNumber = res.isAudioPlaying(3) "
        "byName = res.isAudioPlaying('loop') none = res.isAudioPlaying() other = res.isAudioPlaying({}) "
        "unknown = res.isAudioPlaying('4')");
    // The fourth play gets id 3.
    EXPECT_EQ(3, number("last"));
    // The clip named "3" itself is not playing.
    EXPECT_FALSE(res().isAudioPlaying("3"));
    // From Lua, '3' is taken as play id 3, which is one of the looping plays.
    EXPECT_TRUE(flag("byText"));
    EXPECT_TRUE(flag("byNumber"));
    EXPECT_TRUE(flag("byName"));
    // No argument, or a table, gives false instead of an error.
    EXPECT_FALSE(flag("none"));
    EXPECT_FALSE(flag("other"));
    EXPECT_FALSE(flag("unknown"));
}

TEST_F(LuaResourcesTest, TrackVolumesTakeTheVolumeFirstAndNeedAnOutput)
{
    // Before any output exists, setting a track volume does nothing and reading it gives 0.
    run("res.setTrackVolume(0.5, 2) before = res.getTrackVolume(2)");
    EXPECT_EQ(0, number("before"));
    run("res.createAudioOutput(1, 16, 8000) res.setTrackVolume(0.5, 2) res.setTrackVolume(0.25, 0) "
        "res.setTrackVolume(2, 0.5) two = res.getTrackVolume(2) zero = res.getTrackVolume(0)");
    EXPECT_FLOAT_EQ(0.5f, number("two"));
    // The last call puts track 0.5 onto track 0, whose volume then reads 1, not 2.
    EXPECT_FLOAT_EQ(1.0f, number("zero"));
    // Track 8 is refused with an exception.
    EXPECT_THROW(run("res.setTrackVolume(1, 8)"), lang::Exception);
}

TEST_F(LuaResourcesTest, MasterVolumeIsZeroWithoutAnOutput)
{
    run("res.setMasterVolume(0.5)");
    // Without an output, the master volume stays at 0.
    EXPECT_EQ(0.0f, resources.getMasterVolume());
    run("res.createAudioOutput(1, 16, 8000) res.setMasterVolume(0.5)");
    EXPECT_FLOAT_EQ(0.5f, resources.getMasterVolume());
    // Setting the volume through LuaResources is seen by Resources, and the Lua setter above was
    // seen by LuaResources.
    resources.setMasterVolume(1);
    EXPECT_FLOAT_EQ(1.0f, res().getMasterVolume());
}

TEST_F(LuaResourcesTest, ThePlayingFunctionsWithoutAnOutput)
{
    // The stop calls and the playing check do nothing without an output. Starting one, though,
    // throws.
    run("res.stopAudioOutput() res.stopAudioInput() playing = res.isAudioPlaying('x')");
    EXPECT_FALSE(flag("playing"));
    EXPECT_EQ("Trying to start audio output but no audio output has been created",
              messageOf<lang::Exception>([&] { run("res.startAudioOutput()"); }));
    run("res.createAudioInput(1, 16, 8000) res.startAudioInput()");
    EXPECT_NE(nullptr, res().getAudioInput());
}

TEST_F(LuaResourcesTest, AManagerExceptionPassesAScriptsPcallUnchanged)
{
    try
    {
        // pcall does not catch this. The C++ exception leaves run() with its type unchanged, and
        // "reached" is never set.
        run("ok = pcall(res.playAudio, 'x') reached = true");
        FAIL() << "no exception";
    }
    catch (const lang::Exception& e)
    {
        EXPECT_EQ(typeid(lang::Exception), typeid(e));
        EXPECT_STREQ("Trying to play audio clip but no audio output has been created", e.what());
    }
    EXPECT_FALSE(flag("reached"));
}

TEST_F(LuaResourcesTest, CompositeAudioTakesTheNamedClipsUpToTheFirstNonName)
{
    const char pcm[16] = {};
    res().createAudioOutput(monoFormat());
    res().createAudioFromData("a", pcm, 6, monoFormat());
    res().createAudioFromData("b", pcm, 10, monoFormat());
    res().createAudioFromData("1", pcm, 2, monoFormat());
    struct Case
    {
        const char* list;
        int size;
    };
    // The clips are 6, 10 and 2 bytes long. A missing name is skipped (6 + 10 = 16). The first
    // non-name ends the list (6). The number 1 names clip "1" (10 + 2 = 12).
    const Case cases[] = {
        {"{'a', 'missing', 'b'}", 16},
        {"{'a', true, 'b'}", 6},
        {"{'b', 1}", 12},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.list);
        run(std::string("res.createCompositeAudio('both', ") + c.list + ")");
        ASSERT_NE(nullptr, res().getAudioClip("both"));
        EXPECT_EQ(c.size, res().getAudioClip("both")->getDataSize());
    }
}

TEST_F(LuaResourcesTest, CompositionDataListsThePartsAndIsEmptyForOtherNames)
{
    loadSprites();
    run("parts = res.getCompoSpriteData('pair') "
        "text = #parts .. ':' .. parts[1][1] .. ',' .. parts[1][2] .. ',' .. parts[1][3] .. ';' .. "
        "parts[2][1] .. ',' .. parts[2][2] .. ',' .. parts[2][3] "
        "plain = #res.getCompoSpriteData('ship') none = #res.getCompoSpriteData('none')");
    // Each part is a table of {name, x, y}, in file order.
    EXPECT_EQ("2:ship,0,0;rock,20,-3", text("text"));
    // A plain sprite's name and an unknown name both give an empty table.
    EXPECT_EQ(0, number("plain"));
    EXPECT_EQ(0, number("none"));
}

TEST_F(LuaResourcesTest, BoundsAndPivotsTakeTheNameWithEitherSyntax)
{
    loadSprites();
    run("w, h = res.getSpriteBounds('ship') cw, ch = res:getSpriteBounds('ship') "
        "px, py = res.getSpritePivot('ship') l, t, r, b = res:getCompoSpriteBounds('ship') "
        "nw, nh = res.getSpriteBounds('none')");
    EXPECT_EQ(10, number("w"));
    EXPECT_EQ(12, number("h"));
    EXPECT_EQ(10, number("cw"));
    EXPECT_EQ(12, number("ch"));
    EXPECT_EQ(3, number("px"));
    EXPECT_EQ(4, number("py"));
    // A plain sprite's composition bounds are its box relative to its pivot: -3, -4, 7, 8.
    EXPECT_EQ(-3, number("l"));
    EXPECT_EQ(-4, number("t"));
    EXPECT_EQ(7, number("r"));
    EXPECT_EQ(8, number("b"));
    // An unknown name gives a size of zero instead of an error.
    EXPECT_EQ(0, number("nw"));
    EXPECT_EQ(0, number("nh"));
}

TEST_F(LuaResourcesTest, FontsTextsAndLocaleThroughTheTable)
{
    writeFont("fonts/digits.dat");
    // The locales are en_EN and fi, with key "start" and one value per locale: AB for en_EN and CA
    // for fi.
    writeTexts("texts/menu.dat", {{"en_EN", "fi"}, {"start"}, {{"AB"}, {"CA"}}});
    run("res.createBitmapFont('fonts/digits.dat') res.useFont('digits') "
        "res.createTextGroupSet('texts/menu.dat') res.loadLocale('menu', 'fi') res.useLocale('fi') "
        "locale = res.getLocale() s = res.getString('menu', 'start') u = res.getString('', 'start') "
        "width = res.getStringWidth('12') height = res.getFontHeight() leading = res.getFontLeading()");
    EXPECT_EQ("fi", text("locale"));
    EXPECT_EQ("CA", text("s"));
    // The empty group name returns the key itself.
    EXPECT_EQ("start", text("u"));
    EXPECT_EQ(res().getStringWidth("12", 0, 2), number("width"));
    EXPECT_EQ(res().getFontHeight(), number("height"));
    EXPECT_EQ(2, number("leading"));
    // An unknown group draws its second argument as given, which adds "xy" to the drawn text.
    run("res.drawString('menu', 'start', 0, 0) res.drawString('none', 'xy', 0, 0, 'RIGHT', 'BOTTOM')");
    EXPECT_EQ("CAxy", drawnText());
    // After the font is released, drawString still draws: "1" is added to the drawn text.
    run("res.releaseFont('fonts/digits.dat') res.drawString('', '1', 0, 0)");
    EXPECT_EQ("CAxy1", drawnText());
}

TEST_F(LuaResourcesTest, SystemFontsAreListedAndMadeFromTheTable)
{
    run("fonts = res.getAvailableSystemFonts() found = false "
        "for i, f in ipairs(fonts) do if f == 'DejaVu Sans' then found = true end end");
    EXPECT_TRUE(flag("found"));
    // The font is made from the family found above, and useFont makes it current by name.
    run("res.createSystemFont('ui', 'DejaVu Sans', 14, 255, 1, 2, 3) res.useFont('ui')");
    EXPECT_EQ("ui", res().getCurrentFontName());
    EXPECT_GT(res().getFontHeight(), 0);
}

TEST_F(LuaResourcesTest, ReleasesAndCapturesThroughTheTable)
{
    loadSprites();
    // The sheet is released by the name of its file, without folder or extension. captureSprite
    // adds a sprite named "shot".
    run("res.releaseCompoSpriteSet('compo.dat') res.releaseSpriteSheet('ships') res.captureSprite('shot')");
    EXPECT_EQ(nullptr, res().getCompoSprite("pair"));
    EXPECT_EQ(nullptr, res().getSprite("ship"));
    EXPECT_NE(nullptr, res().getSprite("shot"));
    writeTexts("texts/menu.dat", {{"en_EN"}, {"start"}, {{"AB"}}});
    // After setPath('texts'), names are resolved inside texts.
    run("res.setPath('texts') res.createTextGroupSet('menu.dat') res.releaseTextGroupSet('menu')");
    EXPECT_EQ(nullptr, res().getTextGroupSet("menu"));
}

TEST_F(LuaResourcesTest, FileNamesOutsideTheDataFolderAreRefused)
{
    // The data folder is a sub-folder here: every file the fixture wrote
    // lies outside it.
    io::setBundlePath(folder.file("data"));
    writeFont("fonts/digits.dat");
    writeTexts("texts/menu.dat", {{"en_EN"}, {"start"}, {{"AB"}}});
    writeWav("s.wav", 10);
    writeSheet("data/sheets/inside.dat", {{"inside", 0, 0, 4, 4, 0, 0}});
    run("res.createAudioOutput(1, 16, 8000)");
    struct Case
    {
        const char* call;
        const char* message;
    } cases[] = {
        {"res.createSpriteSheet('../sheets/ships.dat')", "createSpriteSheet: \"../sheets/ships.dat\""},
        {"res.createCompoSpriteSet('../compo.dat')", "createCompoSpriteSet: \"../compo.dat\""},
        {"res.createBitmapFont('../fonts/digits.dat')", "createBitmapFont: \"../fonts/digits.dat\""},
        {"res.createTextGroupSet('../texts/menu.dat')", "createTextGroupSet: \"../texts/menu.dat\""},
        {"res.createAudio('../s.wav', 's')", "createAudio: \"../s.wav\""},
        {"res.createSpriteSheet('sheets/../../sheets/ships.dat')",
         "createSpriteSheet: \"sheets/../../sheets/ships.dat\""},
        {"res.setPath('..')", "setPath: \"..\""},
        {"res.setPath('/..')", "setPath: \"/..\""},
        {"res.createSpriteSheet('/../sheets/ships.dat')", "createSpriteSheet: \"/../sheets/ships.dat\""},
        {"res.createAudio('\\\\..\\\\s.wav', 's')", "createAudio: \"\\..\\s.wav\""},
        // Names after setPath stay inside the folder it set.
        {"res.setPath('sheets') res.createSpriteSheet('../../sheets/ships.dat')",
         "createSpriteSheet: \"../../sheets/ships.dat\""},
        {"res.setPath('sheets') res.createSpriteSheet('../inside.dat')",
         "createSpriteSheet: \"../inside.dat\""},
        {"res.setPath('/sheets') res.createSpriteSheet('/../inside.dat')",
         "createSpriteSheet: \"/../inside.dat\""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        // Each case starts from the data folder's root.
        run("res.setPath('')");
        // The message names the function and quotes the name as written.
        EXPECT_EQ(std::string(c.message) + " is not a name inside its folder",
                  messageOf<lang::Exception>([&] { run(c.call); }));
    }
    EXPECT_EQ(nullptr, res().getSprite("ship"));
    EXPECT_EQ(nullptr, res().getCompoSprite("pair"));
    EXPECT_EQ(nullptr, res().getSprite("inside"));
    EXPECT_EQ(nullptr, res().getTextGroupSet("menu"));
    EXPECT_EQ(nullptr, res().getAudioClip("s"));
    // The font file was refused, so there is no font to use and none becomes current.
    run("res.useFont('digits')");
    EXPECT_EQ(nullptr, res().getCurrentFont());

    // Names that stay inside keep working, after setPath as well.
    run("res.setPath('sheets/..') res.createSpriteSheet('sheets/../sheets/inside.dat')");
    EXPECT_NE(nullptr, res().getSprite("inside"));

    // A leading '/' names the root of the folder: of the data folder, or of
    // the one setPath chose. A full path of this system lands below it.
    const std::string outside = folder.file("sheets/ships.dat");
    // The temporary folder's path is a full path, so it can be used as a rooted name.
    ASSERT_EQ('/', outside[0]);
    // Mirrors that full path beneath the data folder. A rooted name must find this copy, not the
    // file outside.
    writeSheet("data" + outside, {{"below", 0, 0, 4, 4, 0, 0}});
    writeSheet("data/sheets/rooted.dat", {{"rooted", 0, 0, 4, 4, 0, 0}});
    run("res.setPath('') res.createSpriteSheet('" + outside + "')");
    run("res.setPath('/sheets') res.createSpriteSheet('/rooted.dat')");
    EXPECT_NE(nullptr, res().getSprite("below"));
    EXPECT_NE(nullptr, res().getSprite("rooted"));
    // The file outside the data folder is still not loaded.
    EXPECT_EQ(nullptr, res().getSprite("ship"));
}

TEST_F(LuaResourcesTest, FileNamesWithAZeroByteAreRefusedWhole)
{
    // Each name cut at its zero byte names a file or folder that is there.
    writeFont("fonts/digits.dat");
    writeTexts("texts/menu.dat", {{"en_EN"}, {"start"}, {{"AB"}}});
    writeWav("s.wav", 10);
    run("res.createAudioOutput(1, 16, 8000)");
    // The name is written as the script writes it and as the refusal shows it.
    struct Case
    {
        const char* function;
        const char* name;
        const char* rest; // the arguments after the name
    } cases[] = {
        {"createSpriteSheet", "sheets/ships.dat\\0/x", ""},
        {"createCompoSpriteSet", "compo.dat\\0/../..", ""},
        {"createBitmapFont", "fonts/digits.dat\\0", ""},
        {"createTextGroupSet", "texts/menu.dat\\0/x", ""},
        {"createAudio", "s.wav\\0/x", ", 's'"},
        {"setPath", "sheets\\0/../..", ""},
    };
    for (const Case& c : cases)
    {
        // In the Lua source, \0 puts a real zero byte into the string.
        const std::string call = std::string("res.") + c.function + "('" + c.name + "'" + c.rest + ")";
        SCOPED_TRACE(call);
        // Each case starts from the data folder's root.
        run("res.setPath('')");
        EXPECT_EQ(std::string(c.function) + ": \"" + c.name + "\" is not a name inside its folder",
                  messageOf<lang::Exception>([&] { run(call); }));
    }
    EXPECT_EQ(nullptr, res().getSprite("ship"));
    EXPECT_EQ(nullptr, res().getCompoSprite("pair"));
    EXPECT_EQ(nullptr, res().getTextGroupSet("menu"));
    EXPECT_EQ(nullptr, res().getAudioClip("s"));
    run("res.useFont('digits')");
    EXPECT_EQ(nullptr, res().getCurrentFont());
    // Nor was the folder before the zero byte taken: a sheet's name in it finds nothing.
    EXPECT_ANY_THROW(run("res.createSpriteSheet('ships.dat')"));
    EXPECT_EQ(nullptr, res().getSprite("ship"));
}

TEST_F(LuaResourcesTest, OpenURLHandsOverOnlyWebAndMailLinks)
{
    struct Case
    {
        const char* url;
        bool opened;
    };
    // Only http, https in any letter case, and mailto are handed over, unchanged. Anything else
    // returns false without calling the opener.
    const Case cases[] = {
        {"http://example.com/a b", true},
        {"https://example.com/?q=\"x\";rm -rf /", true},
        {"HTTPS://example.com", true},
        {"mailto:someone@example.com", true},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"-e", false},
        {"--help", false},
        {"javascript:alert(1)", false},
        {"", false},
        {"httpx://example.com", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        opened.clear();
        // The URL goes in through a global, so quotes in it cannot break the script's syntax.
        state.getGlobals().set("url", c.url);
        run("result = res.openURL(url)");
        EXPECT_EQ(c.opened, flag("result"));
        if (c.opened)
            EXPECT_EQ(std::vector<std::string>{c.url}, opened);
        else
            EXPECT_TRUE(opened.empty());
    }
}

TEST_F(LuaResourcesTest, OpenURLReportsAnOpenerThatCannotStart)
{
    pf::Launcher::LauncherImpl::setOpener([](const std::string&) { return false; });
    // openURL passes on the opener's failure as its result.
    run("result = res.openURL('https://example.com')");
    EXPECT_FALSE(flag("result"));
}

} // namespace

namespace
{

TEST(LuaResourcesLifetime, FunctionsAScriptKeptFailOnceTheTableIsGone)
{
    lang::Ptr<test::FakeContext> context = new test::FakeContext;
    lua::LuaState state;
    {
        // The table lives only inside this block, while the Lua state outlives it.
        game::LuaResources resources(&state, context.get());
        const std::string keep = "kept = res.getLocale";
        state.run(keep.data(), static_cast<int>(keep.size()), "test");
    }
    const std::string call = "kept()";
    // Calling a function kept from the destroyed table raises a LuaException.
    EXPECT_THROW(state.run(call.data(), static_cast<int>(call.size()), "test"), lua::LuaException);
}

} // namespace
