/*
 * Exercises the framework application base through a minimal subclass: its touch list and key
 * table as driven by touchDown, touchMove, touchUp, setKeyState and activate, its static key
 * names, the global instance pointer it holds while it exists, exit requests, and how getPath
 * joins the OS base, the application base and a relative path. It also pins the defaults and reset
 * of the AppConfig record and checks that KeyCode's virtual-key table and mapVirtualKey agree.
 * Each case builds a fresh application, so no touch or key state carries from one case to the
 * next.
 */
#include "framework/App.h"
#include "framework/AppConfig.h"
#include "framework/KeyCode.h"
#include "framework/OSInterface.h"
#include "support/StubOS.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using framework::App;
using framework::KeyCode;
using framework::Touch;

using test::StubOS;

// A concrete App with an empty update, so the base class can be built; the tests pass a null OS
// pointer except where getPath needs a base path.
class BareApp : public App
{
public:
    explicit BareApp(framework::OSInterface* os) : App(os) {}
    void update(float, gfx::Context*, int) override {}
};

// One input call to replay: kind picks touchDown, touchMove or touchUp, and touch carries the id,
// x and y that the checks compare.
struct TouchStep
{
    enum Kind
    {
        DOWN,
        MOVE,
        UP
    } kind;
    Touch touch;
};

// A named scenario whose steps run in order on a fresh application; expected is the whole touch
// list afterwards, in order.
struct TouchCase
{
    const char* name;
    std::vector<TouchStep> steps;
    std::vector<Touch> expected;
};

TEST(App, TouchListFollowsDownMoveAndUp)
{
    // Traced on the third case: ids 1, 3, 2 and 3 go down, then the up of id 3 drops both id-3
    // entries and leaves 1 then 2. The second case shows downs never merge: two id-3 entries exist
    // and the move rewrites only the first, giving (3,9,9) then (3,2,2).
    const TouchCase cases[] = {
        {"two down, move one, lift the other",
         {{TouchStep::DOWN, {5, 10, 10}}, {TouchStep::DOWN, {7, 1, 1}}, {TouchStep::MOVE, {5, 20, 30}},
          {TouchStep::UP, {7, 0, 0}}},
         {{5, 20, 30}}},
        {"a duplicate id is a second entry; move updates the first only",
         {{TouchStep::DOWN, {3, 1, 1}}, {TouchStep::DOWN, {3, 2, 2}}, {TouchStep::MOVE, {3, 9, 9}}},
         {{3, 9, 9}, {3, 2, 2}}},
        {"up removes every entry of the id and keeps the order of the rest",
         {{TouchStep::DOWN, {1, 1, 1}}, {TouchStep::DOWN, {3, 2, 2}}, {TouchStep::DOWN, {2, 5, 5}},
          {TouchStep::DOWN, {3, 4, 4}}, {TouchStep::UP, {3, 0, 0}}},
         {{1, 1, 1}, {2, 5, 5}}},
        {"move and up of an absent id change nothing",
         {{TouchStep::DOWN, {1, 1, 1}}, {TouchStep::MOVE, {9, 7, 7}}, {TouchStep::UP, {8, 0, 0}}},
         {{1, 1, 1}}},
    };
    for (const TouchCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        BareApp app(nullptr);
        for (const TouchStep& step : c.steps)
        {
            if (step.kind == TouchStep::DOWN)
                app.touchDown(step.touch);
            else if (step.kind == TouchStep::MOVE)
                app.touchMove(step.touch);
            else
                app.touchUp(step.touch);
        }
        const std::vector<Touch>& touches = app.getTouches();
        // ASSERT, not EXPECT, so a length mismatch stops before the loop indexes expected past its
        // end.
        ASSERT_EQ(c.expected.size(), touches.size());
        for (size_t i = 0; i < touches.size(); ++i)
        {
            EXPECT_EQ(c.expected[i].id, touches[i].id);
            EXPECT_EQ(c.expected[i].x, touches[i].x);
            EXPECT_EQ(c.expected[i].y, touches[i].y);
        }
    }
}

TEST(App, ActivationClearsKeysAndTouchesEitherWay)
{
    // Both directions are checked, so activation in either state must clear held keys, mouse
    // buttons included, and all touches.
    for (bool active : {true, false})
    {
        SCOPED_TRACE(active);
        BareApp app(nullptr);
        app.setKeyState(KeyCode::A, true);
        app.setKeyState(KeyCode::LBUTTON, true);
        app.touchDown(Touch(1, 2, 3));
        app.activate(active);
        for (int key = 0; key < KeyCode::COUNT; ++key)
            EXPECT_FALSE(app.isKeyDown(key)) << key;
        EXPECT_TRUE(app.getTouches().empty());
    }
}

// Out-of-range codes are ignored by setKeyState, report not down and have an empty name, while 0
// and 90 at the two ends of the table still work; the test treats 91 as the first code past the
// table.
TEST(App, KeyQueriesOutsideTheTableAreEmpty)
{
    BareApp app(nullptr);
    // With every valid key set first, an out-of-range query that read a neighbouring slot would
    // come back true.
    for (int key = 0; key < KeyCode::COUNT; ++key)
        app.setKeyState(key, true);
    for (int key : {-1, 91, 1000, -100000})
    {
        SCOPED_TRACE(key);
        app.setKeyState(key, true);
        EXPECT_FALSE(app.isKeyDown(key));
        EXPECT_STREQ("", App::getKeyName(key));
    }
    EXPECT_TRUE(app.isKeyDown(0));
    EXPECT_TRUE(app.isKeyDown(90));
}

// Names by raw number pin the table layout: 0 is NONE, 60 is the digit key named "0", 88 is
// KEY_ALT and 90 is KEY_ZOOM.
TEST(App, KeyNames)
{
    EXPECT_STREQ("KEY_ALT", App::getKeyName(88));
    EXPECT_STREQ("NONE", App::getKeyName(0));
    EXPECT_STREQ("0", App::getKeyName(60));
    EXPECT_STREQ("A", App::getKeyName(KeyCode::A));
    EXPECT_STREQ("LBUTTON", App::getKeyName(KeyCode::LBUTTON));
    EXPECT_STREQ("KEY_ZOOM", App::getKeyName(90));
}

// The pointer is null before the application exists and null again once it is destroyed.
TEST(App, InstancePointerFollowsTheApplication)
{
    EXPECT_EQ(nullptr, App::getInstance());
    {
        BareApp app(nullptr);
        EXPECT_EQ(&app, App::getInstance());
    }
    EXPECT_EQ(nullptr, App::getInstance());
}

TEST(App, ExitRequestKeepsTheCode)
{
    BareApp app(nullptr);
    EXPECT_FALSE(app.isExitRequested());
    app.requestExit(7);
    EXPECT_TRUE(app.isExitRequested());
    EXPECT_EQ(7, app.getExitCode());
}

// The expected paths show the join: OS base, then application base, then the relative path, with
// one slash between parts and empty bases skipped; backslashes become slashes, and "." and ".."
// fold, so "data" plus "./levels/../a.lua" gives "data/a.lua".
TEST(App, GetPathJoinsBasesAndRelativePath)
{
    struct Case
    {
        const char* name;
        const char* osBase;
        const char* appBase;
        const char* relative;
        const char* expected;
    };
    const Case cases[] = {
        {"application base", "", "data", "levels/a.lua", "data/levels/a.lua"},
        {"no bases", "", "", "levels/a.lua", "levels/a.lua"},
        {"backslashes", "", "", "levels\\b\\a.lua", "levels/b/a.lua"},
        {"both bases", "/opt/game", "data", "x.lua", "/opt/game/data/x.lua"},
        {"dot segments fold", "", "data", "./levels/../a.lua", "data/a.lua"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The stub supplies the OS base path and must outlive the application that holds its
        // address.
        StubOS os;
        os.basePath = c.osBase;
        BareApp app(&os);
        app.setPath(c.appBase);
        EXPECT_EQ(c.expected, app.getPath(c.relative));
    }
}

TEST(AppConfig, NewRecordHoldsTheDefaults)
{
    framework::AppConfig config;
    EXPECT_EQ("", config.name);
    EXPECT_EQ(0, config.width);
    EXPECT_EQ(0, config.height);
    EXPECT_EQ(16, config.bits);
    EXPECT_TRUE(config.fullscreen);
    EXPECT_TRUE(config.showCursor);
    EXPECT_FALSE(config.depthbuffer);
    EXPECT_FALSE(config.stencilbuffer);
    EXPECT_FALSE(config.captureMouse);
    EXPECT_EQ(0, config.iconResourceID);
    EXPECT_FALSE(config.debugMemoryAllocs);
    EXPECT_EQ(0, config.orientation);
    EXPECT_TRUE(config.autoOrientations.empty());
    EXPECT_EQ(60, config.framerate);
    EXPECT_EQ("", config.publisher);
    EXPECT_EQ("", config.product);
    EXPECT_EQ("", config.dllPath);
    EXPECT_TRUE(config.renderer.empty());
    EXPECT_FALSE(config.singleton);
}

// Changing scalars and filling both vectors before reset shows that reset restores the scalars and
// clears the lists.
TEST(AppConfig, ResetRestoresTheDefaults)
{
    framework::AppConfig config;
    config.width = 5;
    config.fullscreen = false;
    config.renderer.push_back(gfx::PLATFORM_GL);
    config.autoOrientations.push_back(1);
    config.reset();
    EXPECT_EQ(0, config.width);
    EXPECT_TRUE(config.fullscreen);
    EXPECT_TRUE(config.renderer.empty());
    EXPECT_TRUE(config.autoOrientations.empty());
}

// Codes start at 1 because 0 is NONE; a virtual key of 0 means no mapping and is skipped, and the
// count check catches a table that maps almost nothing.
TEST(KeyCode, EveryVirtualKeyMapsBackToItsCode)
{
    int mapped = 0;
    for (int code = 1; code < KeyCode::COUNT; ++code)
    {
        int virtualKey = KeyCode::getVirtualKey(code);
        if (virtualKey == 0)
            continue;
        ++mapped;
        EXPECT_EQ(code, KeyCode::mapVirtualKey(virtualKey)) << KeyCode::getName(code);
    }
    EXPECT_GT(mapped, 60);
}

// Both '0' and 0x60 map to KEY_0, so two virtual keys may share a code, while 0, 0x6C, 0xFF and -1
// map to NONE.
TEST(KeyCode, MapVirtualKey)
{
    struct Case
    {
        int virtualKey;
        int code;
    };
    const Case cases[] = {
        {'0', KeyCode::KEY_0}, {'5', KeyCode::KEY_5}, {'9', KeyCode::KEY_9}, {0x60, KeyCode::KEY_0},
        {0x41, KeyCode::A},    {0x5A, KeyCode::Z},    {0x12, KeyCode::KEY_ALT}, {0xBD, KeyCode::DASH},
        {0x0D, KeyCode::RETURN}, {0x27, KeyCode::RIGHT}, {0x26, KeyCode::UP}, {0x6D, KeyCode::SUBTRACT},
        {0, KeyCode::NONE},    {0x6C, KeyCode::NONE}, {0xFF, KeyCode::NONE}, {-1, KeyCode::NONE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.code, KeyCode::mapVirtualKey(c.virtualKey)) << c.virtualKey;
}

} // namespace
