/*
 * Exercises the Lua-facing drawing and text functions of a running scene and checks their effects
 * through the fake render context's call log, its recorded sprite calls and its render state. Each
 * test runs Lua through run() and reads results back through eval() as strings. The fixture offers
 * a way to move the render state away from its identity values and a way to check that it has been
 * put back, so tests can tell whether a function resets the state or leaves it alone. Colour,
 * coordinate and size expectations are written as the packed hex and truncated integers that the
 * context logs.
 */
#include "SceneTestSupport.h"

#include "game/Anchors.h"
#include "game/SystemFont.h"
#include "lua/LuaException.h"
#include "lang/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace test;

namespace
{

// Base fixture: starts the scene before each test and adds helpers shared by the drawing and
// clipping tests.
class GameLuaInterfaceTest : public SceneFixture
{
protected:
    void SetUp() override { start(); }

    // Puts translation, scale and alpha at values that differ from the identity, so a later reset
    // is visible.
    void moveState()
    {
        gfx::RenderState& s = context().getRenderState();
        s.setTranslation(float2(5.0f, 6.0f));
        s.setScale(float2(2.0f, 3.0f));
        s.setAlpha(0.25f);
    }

    // True only when translation is (0,0), scale is (1,1) and alpha is 1, the identity that
    // moveState() undoes.
    bool stateIsReset()
    {
        gfx::RenderState& s = context().getRenderState();
        return s.getTranslation().x == 0.0f && s.getTranslation().y == 0.0f && s.getScale().x == 1.0f &&
               s.getScale().y == 1.0f && s.getAlpha() == 1.0f;
    }

    // Copies the Lua array clippedText.lines into a vector, reading its length and then indices 1
    // to count, because Lua arrays start at 1.
    std::vector<std::string> lines()
    {
        std::vector<std::string> out;
        int count = std::stoi(eval("#clippedText.lines"));
        for (int i = 1; i <= count; ++i)
            out.push_back(eval("clippedText.lines[" + std::to_string(i) + "]"));
        return out;
    }
};

TEST_F(GameLuaInterfaceTest, EveryInterfaceSceneAndFileFunctionIsPublished)
{
    const char* names[] = {"drawRect", "drawTexturedRect", "drawLine2D", "drawRectLines", "drawBoxNative",
                           "drawUITextNative", "clipText"};
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ("function", eval(std::string("_G.type(") + name + ")"));
    }
}

// The packed colour is alpha, red, green, blue: alpha 0.5 becomes 0x7f and red 1 becomes 0xff. The
// position 10.7,20.2 truncates to 10,20, and the size is taken from the float differences 20.2 and
// 19.8, which truncate to 20 and 19. A false last argument resets the render state, while true
// leaves the moved translation and alpha in place.
TEST_F(GameLuaInterfaceTest, DrawRectFillsThePackedTruncatedRectangleAfterAStateReset)
{
    moveState();
    context().log.calls.clear();
    run("drawRect(1, 0, 0, 0.5, 10.7, 20.2, 30.9, 40.0, false)");
    EXPECT_EQ(std::vector<std::string>{"context.fillRect(7fff0000,10,20,20,19)"},
              context().log.callsStartingWith("context.fillRect"));
    EXPECT_TRUE(stateIsReset());

    moveState();
    run("drawRect(1, 0, 0, 0.5, 10.7, 20.2, 30.9, 40.0, true)");
    EXPECT_EQ(5.0f, context().getRenderState().getTranslation().x);
    EXPECT_EQ(0.25f, context().getRenderState().getAlpha());
}

// The components are not masked: red 256 shifted into the red byte spills into the alpha byte,
// giving 01000000. Coordinates and the width 2.5 truncate. The outline of (1,2)-(30,40) is drawn
// top, left, bottom, right.
TEST_F(GameLuaInterfaceTest, LinesPackTheirComponentsUnmaskedAndOutlinesGoInOrder)
{
    context().log.calls.clear();
    run("drawLine2D(1.9, 2, 3, 4, 2.5, 256, 0, 0, 0)");
    run("drawRectLines(1, 2, 30, 40, 1, 10, 20, 30, 255)");
    EXPECT_EQ((std::vector<std::string>{"context.drawLine(01000000,1,2,3,4,2)",
                                        "context.drawLine(ff0a141e,1,2,30,2,1)",
                                        "context.drawLine(ff0a141e,1,2,1,40,1)",
                                        "context.drawLine(ff0a141e,1,40,30,40,1)",
                                        "context.drawLine(ff0a141e,30,2,30,40,1)"}),
              context().log.callsStartingWith("context.drawLine"));
}

// The rectangle 1.5,2.5 to 11.9,22.9 is logged as 1,2,10,20. A sprite name the resources do not
// know produces no draw call, yet the state is still reset.
TEST_F(GameLuaInterfaceTest, TexturedRectResetsTheStateAndSkipsUnknownSprites)
{
    moveState();
    context().log.calls.clear();
    run("drawTexturedRect('TEX', 1.5, 2.5, 11.9, 22.9, false)");
    run("drawTexturedRect('NOPE', 1, 2, 3, 4, false)");
    EXPECT_EQ(std::vector<std::string>{"context.drawTexturedRect(1,2,10,20)"},
              context().log.callsStartingWith("context.drawTexturedRect"));
    EXPECT_TRUE(stateIsReset());
}

// Defines a Lua table named box with all nine pieces, so that drawBoxNative can be called with
// only its placement arguments.
class GameLuaBoxTest : public GameLuaInterfaceTest
{
protected:
    void SetUp() override
    {
        GameLuaInterfaceTest::SetUp();
        run("box = {topLeft = 'P1', topMiddle = 'BOX', topRight = 'P2', left = 'TALL', center = 'TEX',"
            " right = 'TALL', bottomLeft = 'P3', bottomMiddle = 'BOX', bottomRight = 'P4'}");
    }

    // Clears both the sprite calls and the log so that each result covers a single drawBoxNative
    // call.
    std::vector<FakeSpriteCall> draw(const std::string& arguments)
    {
        context().spriteCalls.clear();
        context().log.calls.clear();
        run("drawBoxNative(box, " + arguments + ")");
        return context().spriteCalls;
    }
};

// With a 60 by 40 box, centred anchors move every one of the nine pieces by 30 left and 20 up
// compared with LEFT/TOP.
TEST_F(GameLuaBoxTest, CentredAnchorsMoveEveryPieceByHalfTheSize)
{
    std::vector<FakeSpriteCall> plain = draw("100, 100, 60, 40, 'LEFT', 'TOP'");
    std::vector<FakeSpriteCall> centred = draw("100, 100, 60, 40, 'HCENTER', 'VCENTER'");
    ASSERT_EQ(9u, plain.size());
    ASSERT_EQ(plain.size(), centred.size());
    for (size_t i = 0; i < plain.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(plain[i].x - 30.0f, centred[i].x);
        EXPECT_FLOAT_EQ(plain[i].y - 20.0f, centred[i].y);
    }
}

// The cases are a box below the 600-pixel screen height, a box whose bottom edge is at y = -60,
// and a box that also has a colour table. None of them may draw a sprite or a fill.
TEST_F(GameLuaBoxTest, BoxesOffTheScreenDrawNothing)
{
    struct Case
    {
        const char* arguments;
    };
    const Case cases[] = {{"100, 700, 60, 40, 'LEFT', 'TOP'"},
                          {"100, -100, 60, 40, 'LEFT', 'TOP'"},
                          {"100, 700, 60, 40, 'LEFT', 'TOP', {red = 1}"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments);
        EXPECT_TRUE(draw(c.arguments).empty());
        EXPECT_TRUE(context().log.callsStartingWith("context.fillRect").empty());
    }
}

// The x position is passed as the string '100' and is still accepted. The colour table replaces
// the centre sprite, leaving 8 sprite calls and one opaque red fill at 100,100 with a size of 59
// by 39.
TEST_F(GameLuaBoxTest, AColourTableFillsTheCentreInsteadOfTheCenterSprite)
{
    std::vector<FakeSpriteCall> calls = draw("'100', 100, 60, 40, 'LEFT', 'TOP', {red = 1, green = 0, blue = 0}");
    EXPECT_EQ(8u, calls.size());
    EXPECT_EQ(std::vector<std::string>{"context.fillRect(ffff0000,100,100,59,39)"},
              context().log.callsStartingWith("context.fillRect"));
}

TEST_F(GameLuaBoxTest, AWrongArgumentTypeRaises)
{
    EXPECT_THROW(run("drawBoxNative(box, 'x', 100, 60, 40, 'LEFT', 'TOP')"), lua::LuaException);
}

// Every sprite of the text is drawn at the element's alpha of 0.5, and afterwards the context
// alpha is back to 1.
TEST_F(GameLuaInterfaceTest, TextElementFadesAndRestoresAlpha)
{
    context().spriteCalls.clear();
    run("drawUITextNative({visible = true, scaleX = 1, scaleY = 1, x = 10, y = 20, text = 'ab', group = 'g',"
        " hanchor = 'LEFT', vanchor = 'TOP', alpha = 0.5}, 0, 0)");
    ASSERT_FALSE(context().spriteCalls.empty());
    for (const FakeSpriteCall& call : context().spriteCalls)
        EXPECT_EQ(0.5f, call.renderState.alpha);
    EXPECT_EQ(1.0f, context().getRenderState().getAlpha());
}

// A zero scaleX, a missing scaleX and visible = false each draw nothing.
TEST_F(GameLuaInterfaceTest, UnclippedElementWithoutScaleDrawsNothing)
{
    struct Case
    {
        const char* element;
    };
    const Case cases[] = {{"{visible = true, scaleX = 0, scaleY = 1, text = 'ab'}"},
                          {"{visible = true, scaleY = 1, text = 'ab'}"},
                          {"{visible = false, scaleX = 1, scaleY = 1, text = 'ab'}"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.element);
        context().spriteCalls.clear();
        run(std::string("drawUITextNative(") + c.element + ", 5, 5)");
        EXPECT_TRUE(context().spriteCalls.empty());
    }
}

// The offsets 1,2 are added to the element position 10,20, so each line's draw callback gets 11,22
// together with the extra arguments 2, 3 and 0.5. Lines placed at x = -500 or y = 900 are skipped,
// which leaves 'on' and 'two'.
TEST_F(GameLuaInterfaceTest, ClippedElementCallsDrawOnlyForLinesOnScreen)
{
    run("calls = {}\n"
        "local function draw(line, x, y, sx, sy, r) calls[#calls + 1] = line.text .. ':' .. x .. ',' .. y .. ','"
        " .. sx .. ',' .. sy .. ',' .. r end\n"
        "element = {visible = true, clipped = true, scaleX = 1, scaleY = 1, x = 10, y = 20, lines = {\n"
        " {x = 0, y = 0, text = 'on', group = 'g', hanchor = 'LEFT', vanchor = 'TOP', draw = draw},\n"
        " {x = -500, y = 0, text = 'left', group = 'g', hanchor = 'LEFT', vanchor = 'TOP', draw = draw},\n"
        " {x = 0, y = 900, text = 'below', group = 'g', hanchor = 'LEFT', vanchor = 'TOP', draw = draw},\n"
        " {x = 0, y = 40, text = 'two', group = 'g', hanchor = 'RIGHT', vanchor = 'BOTTOM', draw = draw}}}\n"
        "drawUITextNative(element, 1, 2, 2, 3, 0.5)");
    EXPECT_EQ("2", eval("#calls"));
    EXPECT_EQ("on:11,22,2,3,0.5", eval("calls[1]"));
    EXPECT_EQ("two:11,22,2,3,0.5", eval("calls[2]"));
}

TEST_F(GameLuaInterfaceTest, ABadAnchorWordRaisesInvalidAnchor)
{
    try
    {
        // 'MIDDLE' is not an accepted horizontal anchor word, so the call must throw before
        // drawing.
        run("drawUITextNative({visible = true, scaleX = 1, scaleY = 1, text = 'a', hanchor = 'MIDDLE'}, 0, 0)");
        FAIL() << "no exception";
    }
    catch (const lang::Exception& e)
    {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("Invalid anchor: MIDDLE"));
    }
}

// The vertical anchor is passed before the horizontal one. With LEFT, x = -41 puts the right edge
// at -1, which is off screen, while x = -39 leaves 1 pixel visible. With RIGHT, x = 841 puts the
// left edge at 801 and x = 839 at 799. HCENTER at 819 starts at 799. With BOTTOM, y = 605 is still
// visible.
TEST_F(GameLuaInterfaceTest, TextOnScreenFollowsTheAnchors)
{
    resources()->useFont("FONT_BASIC");
    // "abcd" is 40 pixels wide; the screen is 800 x 600.
    struct Case
    {
        float x, y;
        int vertical, horizontal;
        bool onScreen;
    };
    const Case cases[] = {
        {-41.0f, 10.0f, game::TOP, game::LEFT, false},  {-39.0f, 10.0f, game::TOP, game::LEFT, true},
        {799.0f, 10.0f, game::TOP, game::LEFT, true},   {800.0f, 10.0f, game::TOP, game::LEFT, false},
        {819.0f, 10.0f, game::TOP, game::HCENTER, true}, {841.0f, 10.0f, game::TOP, game::RIGHT, false},
        {839.0f, 10.0f, game::TOP, game::RIGHT, true},   {10.0f, 600.0f, game::TOP, game::LEFT, false},
        {10.0f, 605.0f, game::BOTTOM, game::LEFT, true}, {10.0f, -1.0f, game::BOTTOM, game::LEFT, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(c.onScreen, harness.game->isTextOnScreen("abcd", c.x, c.y, 1.0f, 1.0f, c.vertical, c.horizontal));
    }
}

TEST_F(GameLuaInterfaceTest, ClipTextWrapsWithTheBitmapFont)
{
    struct Case
    {
        const char* text;
        const char* maxWidth;
        std::vector<std::string> lines;
        int widest;
    };
    // With this font each character is 10 pixels wide. "aaa bbb" is 70 and fits within 75, and
    // "aaa-bbb" breaks after the hyphen. An escaped \n forces a break, and runs of spaces do not
    // appear in the lines. If the width is below one character, or is 0, NaN or negative, each
    // line holds a single character.
    const Case cases[] = {
        {"aaa bbb ccc", "75", {"aaa bbb", "ccc"}, 70},
        {"aaa-bbb", "50", {"aaa-", "bbb"}, 40},
        {"aa\\nbb", "1000", {"aa", "bb"}, 20},
        {"aa    bb", "30", {"aa", "bb"}, 20},
        {"", "100", {}, 0},
        {"abc", "5", {"a", "b", "c"}, 10},
        {"abc", "0", {"a", "b", "c"}, 10},
        {"abc", "0/0", {"a", "b", "c"}, 10},
        {"a\\nb", "-1", {"a", "b"}, 10},
    };
    resources()->useFont("FONT_BASIC");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text + std::string(" / ") + c.maxWidth);
        // Setting keep before the call checks that clipText leaves other fields of the existing
        // clippedText table in place.
        run(std::string("clippedText.keep = 1 clipText('nogroup', \"") + c.text + "\", " + c.maxWidth + ")");
        EXPECT_EQ(c.lines, lines());
        EXPECT_EQ(std::to_string(c.widest), eval("clippedText.widestLine"));
        EXPECT_EQ("1", eval("clippedText.keep"));
    }
}

// Lines holding several words must be narrower than 90 pixels, measured with the same system font.
// Single-word lines are exempt because a word cannot be split at a space.
TEST_F(GameLuaInterfaceTest, ClipTextWithASystemFontKeepsMultiWordLinesInsideTheWidth)
{
    resources()->createSystemFont("sys", "DejaVu Sans", 12, 0xFF000000u, false);
    resources()->useFont("sys");
    const float maxWidth = 90.0f;
    run("clipText('nogroup', 'Le café coûte 5 € de plus à la fête du village près du lac', 90)");
    std::vector<std::string> result = lines();
    ASSERT_GT(result.size(), 2u);
    for (const std::string& line : result)
    {
        SCOPED_TRACE(line);
        if (line.find(' ') == std::string::npos)
            continue;
        EXPECT_LT(static_cast<float>(resources()->getStringWidth(line, 0, static_cast<int>(line.size()))),
                  maxWidth);
    }
}

} // namespace
