/*
 * Checks how GameLua draws theme layers and theme sprites through the scene fixture's fake
 * context. theme() writes a one-theme blockTable from Lua fragments and selects it. Each test then
 * clears the recorded sprite calls and context log, runs a drawing function from Lua, and compares
 * positions, fill texts, alpha and warnings. Some tests read or edit the layers and sprites held
 * by GameLua directly, to set a phase or drift sprites without drawing.
 */
#include "SceneTestSupport.h"

#include "ThemeLayer.h"

#include "lang/Log.h"
#include "lua/LuaException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace test;

namespace
{

class GameLuaThemesTest : public SceneFixture
{
protected:
    // Each test starts from a fresh start(), so every test sets its own theme before drawing.
    void SetUp() override { start(); }

    GameLua& game() { return *harness.game; }

    /// Sets blockTable.themes.t from the Lua texts of its parts and selects it.
    void theme(const std::string& bgLayers, const std::string& fgLayers = "{}",
               const std::string& extra = std::string())
    {
        // The parts are pasted in as Lua source, so extra must begin with a comma to add fields.
        // setTheme('t') runs in the same chunk, so a theme that fails to load raises from this
        // call.
        run("blockTable = { themes = { t = { color = {r = 10, g = 20, b = 30}, groundColor = {r = 0, g = 128, b = 0},"
            " bgLayers = " +
            bgLayers + ", fgLayers = " + fgLayers + extra + " } } }\nsetTheme('t')");
    }

    void clearRecords()
    {
        // Tests clear both records right before the call they check, so the expectations see only
        // that call.
        context().spriteCalls.clear();
        context().log.calls.clear();
    }

    std::vector<float> drawnX()
    {
        std::vector<float> xs;
        for (const FakeSpriteCall& call : context().spriteCalls)
            xs.push_back(call.x);
        return xs;
    }

    std::vector<std::string> fills() { return context().log.callsStartingWith("context.fillRect"); }

    int warnings()
    {
        int count = 0;
        // take() drains the captured log, so a later call counts only the records logged after
        // this one.
        for (const CapturedRecord& r : log.take())
            if (r.level == lang::log::WARNING)
                ++count;
        return count;
    }
};

TEST_F(GameLuaThemesTest, TiledBackgroundRepeatsFromTheCameraToTheRightEdge)
{
    // WIDE tiles step by 100 at scale 1. With the camera at x 250, the first tile starts at -150
    // and copies follow up to 750, the last start left of the 800-wide view.
    theme("{{'bg', 'WIDE', 1, 1, true}}");
    run("setTopLeft(250, 0)");
    clearRecords();
    run("drawBackgroundNative()");
    EXPECT_EQ((std::vector<float>{-150, -50, 50, 150, 250, 350, 450, 550, 650, 750}), drawnX());
    // A zero translation means the camera offset is already folded into each call's x.
    for (const FakeSpriteCall& call : context().spriteCalls)
        EXPECT_EQ(0.0f, call.renderState.translation.x);
    // The theme colour r 10, g 20, b 30 packs into 0x0A141E.
    EXPECT_EQ(0x0A141Eu, game().getBackgroundColour());
}

TEST_F(GameLuaThemesTest, RectangleAndSpriteLayersUseTheirAlpha)
{
    // A rect with alpha 0 issues no fill at all.
    theme("{{rect = {r = 255, g = 0, b = 0, a = 0}}}");
    clearRecords();
    run("drawBackgroundNative()");
    EXPECT_TRUE(fills().empty());

    theme("{{rect = {r = 255, g = 0, b = 0, a = 128}}}");
    // The context alpha set here does not reach the fill, whose text carries the rect's own alpha
    // 0x80 (128) before the red. The draw leaves the context alpha at 1.
    context().getRenderState().setAlpha(0.3f);
    clearRecords();
    run("drawBackgroundNative()");
    EXPECT_EQ(std::vector<std::string>{"context.fillRect(80ff0000,0,0,800,600)"}, fills());
    EXPECT_EQ(1.0f, context().getRenderState().getAlpha());

    theme("{{'bg', 'WIDE', 1, 1, true}}");
    // The rect colour set for layer 0 also gives a sprite layer its alpha: 128 becomes 128/255 on
    // every sprite call.
    run("setThemeRectColour(0, 255, 255, 255, 128)");
    clearRecords();
    run("drawBackgroundNative()");
    ASSERT_FALSE(context().spriteCalls.empty());
    for (const FakeSpriteCall& call : context().spriteCalls)
        EXPECT_FLOAT_EQ(128.0f / 255.0f, call.renderState.alpha);
    EXPECT_EQ(1.0f, context().getRenderState().getAlpha());
}

TEST_F(GameLuaThemesTest, WaterLayerWithoutAWaterLevelWarnsOnEveryCallAndIsSkipped)
{
    // The ground layer still fills and draws, so only the water layer is skipped. The warning
    // comes again on the second call rather than once.
    theme("{}", "{{'ground', 'GROUND', 1, 1}, {'water', 'WIDE', 1, 1, water = true}}");
    for (int call = 0; call < 2; ++call)
    {
        log.take();
        clearRecords();
        run("drawForegroundNative()");
        std::vector<CapturedRecord> records = log.take();
        ASSERT_EQ(1u, records.size());
        EXPECT_EQ("Layer marked as water but no objects.waterLevel defined - drawSprite() skipped\n",
                  records[0].message);
        EXPECT_EQ(lang::log::WARNING, records[0].level);
        EXPECT_EQ("", records[0].channel);
        EXPECT_EQ(1u, fills().size());
        EXPECT_FALSE(context().spriteCalls.empty());
    }

    // With a water level, both layers fill the same band from y 10 down: the ground in green
    // 0x008000 at full alpha, then the water in its own colour. The water fill is the last call
    // made on the context.
    run("objects.waterLevel = 2");
    clearRecords();
    run("drawForegroundNative()");
    std::vector<std::string> rects = fills();
    ASSERT_EQ(2u, rects.size());
    EXPECT_EQ("context.fillRect(ff008000,0,10,800,591)", rects[0]);
    EXPECT_EQ("context.fillRect(fc6ea0ac,0,10,800,591)", rects[1]);
    EXPECT_EQ("context.fillRect", context().log.calls.back().substr(0, 16));
}

TEST_F(GameLuaThemesTest, DrawLayerDrawsOneLayerAndKeepsThePhaseInOnePeriod)
{
    // Layer indices run through bgLayers and then fgLayers, so index 1 here is the ground layer:
    // one fill, with its sprites spaced 64 apart.
    theme("{{'bg', 'WIDE', 0.5, 1, true}}", "{{'ground', 'GROUND', 1, 1}, {'front', 'WIDE', 1, 1}}");
    clearRecords();
    run("drawLayer(1)");
    EXPECT_EQ(1u, fills().size());
    ASSERT_FALSE(context().spriteCalls.empty());
    EXPECT_EQ(64.0f, context().spriteCalls[1].x - context().spriteCalls[0].x);

    // A phase of 350 is more than three periods of the WIDE tile, which is 100 wide at scale 1.
    // Each draw must fold it back into [0, 100).
    game().getBackgroundLayers()[0].phase = 350.0f;
    for (int i = 0; i < 3; ++i)
    {
        run("drawLayer(0)");
        float phase = game().getBackgroundLayers()[0].phase;
        EXPECT_GE(phase, 0.0f);
        EXPECT_LT(phase, 100.0f);
    }
}

TEST_F(GameLuaThemesTest, IndicesThatNameNoLayerDoNothing)
{
    theme("{{'bg', 'WIDE', 1, 1, true}}", "{{'ground', 'GROUND', 1, 1}}");
    game().getBackgroundLayers()[0].phase = 350.0f;
    // With one bg layer and one fg layer, only 0 and 1 are valid indices. -1, 2, NaN (0/0 in Lua)
    // and a huge number must each be rejected before any draw, phase change or sprite insertion.
    for (const char* index : {"-1", "2", "0/0", "1e30"})
    {
        SCOPED_TRACE(index);
        clearRecords();
        run(std::string("drawLayer(") + index + ")");
        run(std::string("createThemeSprite('s', 'CLOUD', 1, 2, 0, 1, 1, 0, ") + index + ")");
        EXPECT_TRUE(context().log.calls.empty());
        EXPECT_TRUE(context().spriteCalls.empty());
        EXPECT_EQ(350.0f, game().getBackgroundLayers()[0].phase);
        EXPECT_TRUE(game().getBackgroundLayers()[0].sprites.empty());
        EXPECT_TRUE(game().getForegroundLayers()[0].sprites.empty());
    }
    // These setters also get indices that name no layer; the test only needs them to run without
    // an error.
    run("setThemeRectColour(5, 1, 2, 3, 4) setThemeForegroundOffsetY(-1, 3)");
}

TEST_F(GameLuaThemesTest, AMissingGroundColourRaisesAndKeepsTheLayers)
{
    theme("{{'bg', 'WIDE', 1, 1, true}}");
    try
    {
        // Theme 'u' has no groundColor, so setTheme raises while reading it.
        run("blockTable.themes.u = { color = {r = 1, g = 2, b = 3}, bgLayers = {}, fgLayers = {} } setTheme('u')");
        FAIL() << "no exception";
    }
    catch (const lua::LuaException& e)
    {
        EXPECT_NE(std::string::npos,
                  std::string(e.what()).find(
                      "Tried to get value groundColor from table, but type was NIL instead of TABLE"));
    }
    // The layers of theme 't' remain after the failed switch.
    EXPECT_EQ(1u, game().getBackgroundLayers().size());
}

TEST_F(GameLuaThemesTest, DegenerateLayersEndWithOneWarningEach)
{
    struct Case
    {
        const char* name;
        const char* layer;
        const char* setup;
    };
    // Each case puts the same bad layer in both lists. Across three rounds of every draw function,
    // at most two warnings are allowed, one for each copy of the layer.
    const Case cases[] = {
        {"zero width", "{'l', 'ZERO', 1, 1, true}", ""},
        {"negative width", "{'l', 'NEG', 1, 1, true}", ""},
        {"unknown sprite", "{'l', 'NOPE', 1, 1, true}", ""},
        {"scale 0", "{'l', 'WIDE', 1, 0, true}", ""},
        {"NaN parallax", "{'l', 'WIDE', 0/0, 1, true}", ""},
        {"tiny zoom", "{'l', 'ONE', 1, 1, true}", "setWorldScale(0.00001)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // World scale and water level are reset before each case, so only the case's own setup
        // differs.
        run("setWorldScale(1) objects.waterLevel = 1");
        theme(std::string("{") + c.layer + "}", std::string("{") + c.layer + "}");
        run(c.setup);
        log.take();
        for (int i = 0; i < 3; ++i)
            run("drawBackgroundNative() drawForegroundNative() drawLayer(0) drawLayer(1)");
        EXPECT_LE(warnings(), 2);
    }
}

TEST_F(GameLuaThemesTest, ThemeSpritesWithoutASpriteOrScaleAreSkipped)
{
    theme("{{'bg', 'ONE', 1, 1, false}}");
    // 'a' names no sprite and 'b' has an x scale of 0, so neither is drawn. 'c' is drawn with
    // scale 2 by 4.
    run("createThemeSprite('a', 'NOPE', 1, 2, 0, 1, 1, 0, 0)"
        "createThemeSprite('b', 'CLOUD', 1, 2, 0, 0, 1, 0, 0)"
        "createThemeSprite('c', 'CLOUD', 1, 2, 0, 2, 4, 0.5, 0)");
    clearRecords();
    run("drawBackgroundNative()");
    // One call draws the untiled ONE layer and the other draws 'c'.
    ASSERT_EQ(2u, context().spriteCalls.size());
    const FakeSpriteCall& sprite = context().spriteCalls[1];
    EXPECT_FLOAT_EQ(0.5f, sprite.x + 5.0f);
    EXPECT_FLOAT_EQ(0.5f, sprite.y + 5.0f);
    EXPECT_FLOAT_EQ(2.0f, sprite.renderState.scale.x);
    EXPECT_FLOAT_EQ(4.0f, sprite.renderState.scale.y);

    // Skipped sprites stay in the layer. Removing 'a' leaves 'b' and 'c', so 'c' sits at index 1.
    // Removing the unknown 'zz' changes nothing.
    run("modifyThemeSprite('c', 4, 8, 1, 1, 0, 0) removeThemeSprite('a', 0) removeThemeSprite('zz', 0)");
    ASSERT_EQ(2u, game().getBackgroundLayers()[0].sprites.size());
    EXPECT_EQ(4.0f, game().getBackgroundLayers()[0].sprites[1].x);
}

TEST_F(GameLuaThemesTest, ReleasedSheetsStayDrawableForThemeSprites)
{
    theme("{{'bg', 'WIDE', 1, 1, true}}", "{{'ground', 'GROUND', 1, 1}}");
    run("createThemeSprite('c', 'CLOUD', 1, 2, 3, 1, 1, 0, 0) createThemeSprite('d', 'CLOUD', 1, 2, 3, 1, 1, 0, 1)");
    // The sheet is released after the sprites were created. The test passes as long as the draws
    // and a physics update afterwards complete.
    resources()->releaseSpriteSheet("theme.dat");
    game().setPhysicsEnabled(true);
    run("drawBackgroundNative() drawForegroundNative() drawLayer(0) drawLayer(1)");
    game().update(0.1f);
}

TEST_F(GameLuaThemesTest, DriftingSpritesWrapToTheOtherSide)
{
    theme("{{'bg', 'WIDE', 1, 1, true}}");
    // right = 800 + 4; leftLimit = 4 - 50 - 22 = -68; pivot 5.
    struct Case
    {
        float x, speed;
        float after;
    };
    // Each case moves x by speed × 0.1, so 100 + 10 × 0.1 = 101. From -70 going left, -71 passes
    // the left limit -68 and wraps to 804 + 5 = 809. From 810 going right, 811 passes 804 and
    // wraps to -68 + 5 = -63. From -70 going right the sprite is past the left limit but moving
    // in, so it only moves to -69.
    const Case cases[] = {
        {100, 10, 101},
        {100, -10, 99},
        {-70, -10, 809},
        {810, 10, -63},
        {-70, 10, -69},
    };
    game().setPhysicsEnabled(true);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.speed));
        // Clearing first makes the new sprite index 0 in every case.
        game().getBackgroundLayers()[0].sprites.clear();
        run("createThemeSprite('c', 'CLOUD', " + std::to_string(c.x) + ", 0, " + std::to_string(c.speed) +
            ", 1, 1, 0, 0)");
        game().themeSpriteDrift(0.1f);
        EXPECT_FLOAT_EQ(c.after, game().getBackgroundLayers()[0].sprites[0].x);
    }
}

} // namespace
