/*
 * Exercises the native functions that GameLua registers for its scripts by running Lua source
 * through a test harness and comparing the text results, captured log records, thrown exceptions
 * and calls that reach a recording host interface. The fixture pins TZ to UTC so date arithmetic
 * gives fixed numbers, and installs a launcher opener that records texts. It then builds resources
 * and GameLua on the harness's own state and context and runs the harness's default script. The
 * destructor tears these down in reverse order and restores TZ. Each test then drives the scripts
 * through run or eval.
 */
#include "DebugConsole.h"
#include "GameLua.h"

#include "framework/OSInterface.h"
#include "game/LuaResources.h"
#include "lang/Log.h"
#include "lua/LuaException.h"
#include "pf/LauncherImpl.h"
#include "pf/TextInput.h"
#include "support/CapturingLogListener.h"
#include "support/GameLuaHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace
{

/// Records what reaches the host's interface.
class RecordingOS : public framework::OSInterface
{
public:
    // Each overriding method that changes window or mouse state appends one line in a fixed text
    // form, so a test can compare the whole sequence with a vector of strings in call order.
    std::vector<std::string> calls;

    void reservedHookA(int32_t, int32_t) override {}
    std::string getBasePath() override { return "."; }
    void setResolution(int width, int height) override
    {
        // Width and height arrive as int, so the 1023.9 and 767.9 that
        // WindowFunctionsReachTheHostInterface passes from Lua show up here as 1023x767.
        calls.push_back("setResolution " + std::to_string(width) + "x" + std::to_string(height));
    }
    void setOrientation(int) override {}
    void setGameOff(bool) override {}
    bool shouldDisableAudio() override { return false; }
    void resume() override {}
    void pause() override {}
    void setFullScreenMode(bool on) override
    {
        calls.push_back(std::string("setFullScreenMode ") + (on ? "1" : "0"));
    }
    // Both queries answer true so the and-chain in NativesAnswerAsTheTableSays goes on to
    // setMousePosition, which also returns true; the chain yields true only if all three are true.
    bool isInFullScreenMode() override { return true; }
    bool captureMouse(bool on) override
    {
        calls.push_back(std::string("captureMouse ") + (on ? "1" : "0"));
        return true;
    }
    bool isMouseCaptured() override { return true; }
    bool setMousePosition(int x, int y) override
    {
        calls.push_back("setMousePosition " + std::to_string(x) + "," + std::to_string(y));
        return true;
    }
    void setCursor(const std::string&) override {}
};

// Minimal application object whose update does nothing; it gives GameLua a GameAppBase wired to
// the recording host interface.
class RecordingApp : public GameAppBase
{
public:
    explicit RecordingApp(framework::OSInterface* os) : GameAppBase(os) {}
    void update(float, gfx::Context*, int) override {}
};

class GameLuaServicesTest : public ::testing::Test
{
protected:
    GameLuaServicesTest() : app(&os)
    {
        // The "<unset>" marker tells an absent TZ apart from an empty one, so the destructor can
        // unset the variable rather than set it to empty text.
        const char* tz = getenv("TZ");
        savedTz = tz ? tz : "<unset>";
        setenv("TZ", "UTC", 1);
        // tzset makes the C library reread TZ, so in UTC 2001-01-01 to 2001-01-02 01:02:03 is
        // 86400 + 3600 + 120 + 3 = 90123 seconds on any host.
        tzset();
        // The opener records each text it is handed in opened and reports success; the lambda
        // captures this, so the destructor clears it with nullptr before the fixture's members go
        // away.
        pf::Launcher::LauncherImpl::setOpener(
            [this](const std::string& text)
            {
                opened.push_back(text);
                return true;
            });
        // Resources are built before GameLua because GameLua's constructor takes them, and both
        // share the harness's state and context.
        harness.resources = new game::LuaResources(harness.state.get(), harness.context.get());
        harness.game.reset(new GameLua(&app, harness.resources, harness.state.get(), harness.context.get()));
        harness.run(test::GameLuaHarness::defaultScript());
    }
    ~GameLuaServicesTest() override
    {
        // Teardown runs in reverse of setup: the game goes first, then the opener that refers to
        // this fixture, then the time zone.
        harness.destroy();
        pf::Launcher::LauncherImpl::setOpener(nullptr);
        if (savedTz == "<unset>")
            unsetenv("TZ");
        else
            setenv("TZ", savedTz.c_str(), 1);
        tzset();
    }

    // Wrapping the code in an anonymous function lets cases use locals and return; tostring turns
    // the first result into text, so "return 1 + 1" gives "2" and code that returns nothing gives
    // "nil".
    std::string eval(const std::string& code)
    {
        harness.run("result__ = _G.tostring((function() " + code + " end)())");
        return harness.game->getString("result__");
    }

    RecordingOS os;
    RecordingApp app;
    std::vector<std::string> opened;
    std::string savedTz;
    test::GameLuaHarness harness;
};

TEST_F(GameLuaServicesTest, NativesAnswerAsTheTableSays)
{
    struct Case
    {
        const char* code;
        const char* expected;
    };
    // Time differences are the first date minus the second, hence -90123. A missing year, a year
    // of 3001, 1e10 or NaN all give -1. Month 13 of 2000 counts as January 2001, giving 0. Export
    // of a number gives empty text. A truncated JSON import leaves target as it was (a stays 7, b
    // nil), while a valid one adds b and keeps a. Two iapGetItemAt calls yield distinct values.
    const Case cases[] = {
        {"local d = getTimeDifference({year=2001, month=1, day=1}, "
         "{year=2001, month=1, day=2, hour=1, minutes=2, seconds=3}) "
         "return d.days .. ' ' .. d.hours .. ' ' .. d.minutes .. ' ' .. d.seconds",
         "1 1 2 3"},
        {"return getTimeDifferenceInSeconds({year=2001, month=1, day=1}, "
         "{year=2001, month=1, day=2, hour=1, minutes=2, seconds=3})",
         "-90123"},
        {"return getTimeDifferenceInSeconds({year=2001, month=1, day=2, hour=0, minutes=0, seconds=0}, "
         "{year=2001, month=1, day=2})",
         "0"},
        {"return getTimeDifferenceInSeconds({month=1, day=1}, {year=1970, month=1, day=1})", "-1"},
        {"return getTimeDifferenceInSeconds({year=3001, month=1, day=1}, {year=1970, month=1, day=1})", "-1"},
        {"return getTimeDifferenceInSeconds({year=1e10}, {year=1970, month=1, day=1})", "-1"},
        {"return getTimeDifferenceInSeconds({year=0/0, month=1, day=1}, {year=1970, month=1, day=1})", "-1"},
        {"return getTimeDifferenceInSeconds({year=2000, month=7, day=195, hour=4, minutes=20, seconds=17}, "
         "{year=2000, month=7, day=1})",
         "16777216"},
        {"return getTimeDifferenceInSeconds({year=2000, month=13, day=1}, {year=2001, month=1, day=1})", "0"},
        {"local t = getCurrentTime() return t.year >= 2024 and t.month >= 1 and t.month <= 12", "true"},
        {"return exportLuaTableAsJSON('five')", ""},
        {"return exportLuaTableAsJSON('single')", "{\"a\":1}"},
        {"importJSONToLuaTable('{\"a\":', 'target') return target.a .. ' ' .. _G.tostring(target.b)",
         "7 nil"},
        {"importJSONToLuaTable('{\"b\":2}', 'target') return target.a .. ' ' .. target.b", "7 2"},
        {"return iapGetItemAt(1) ~= iapGetItemAt(1)", "true"},
        {"return iapGetItemCount()", "0"},
        {"return iapIsAllowed() or isPurchaseHistoryImplemented() or isMotionEnabled()", "false"},
        {"return canOpenProgram('x')", "false"},
        {"return getOSName()", "Linux"},
        {"return isInFullScreenMode() and isMouseCaptured() and setMousePosition(3, 4)", "true"},
        {"initGameCenter() postHighscore('b', 1, true) native_showBannerAd() iapBuyItem('a', 'b') "
         "registerStoreStatusListener() enableMotion(true) return 'ok'",
         "ok"},
    };
    // These globals exist before any case runs, so the export, import and target cases start from
    // known tables.
    harness.run("five = 5 single = {a = 1} target = {a = 7}");
    for (const Case& c : cases)
    {
        // SCOPED_TRACE puts the failing Lua code into the failure message of the table-driven
        // loop.
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.expected, eval(c.code));
    }
}

TEST_F(GameLuaServicesTest, FailuresAreLoggedWithTheirTexts)
{
    struct Case
    {
        const char* code;
        int level;
        const char* message;
    };
    // Each case's code must yield exactly one record at its level with exactly this text, trailing
    // newline included.
    const Case cases[] = {
        {"exportLuaTableAsJSON('five')", lang::log::ERROR, "AN EXCEPTION WAS THROWN\n"},
        {"importJSONToLuaTable('{\"a\":', 'target')", lang::log::ERROR, "JSON import to lua table failed!\n"},
        {"checkMainMenuAd('x')", lang::log::WARNING, "Native: checkMainMenuAd() not implemented\n"},
        {"checkGameCompletionUpsell('x')", lang::log::WARNING,
         "Native: checkGameCompletionUpsell() not implemented\n"},
    };
    harness.run("five = 5 target = {}");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        // A fresh listener per case captures only the records that this case's code produces.
        test::CapturingLogListener log;
        harness.run(c.code);
        std::vector<test::CapturedRecord> records = log.on("", c.level);
        ASSERT_EQ(1u, records.size());
        EXPECT_EQ(c.message, records[0].message);
    }
}

TEST_F(GameLuaServicesTest, WrongDateArgumentFailsOutOfTheScript)
{
    try
    {
        harness.run("getTimeDifference('x', {})");
        ADD_FAILURE() << "no exception";
    }
    catch (const lua::LuaException& e)
    {
        // find returning 0 means the exception message begins with the argument-check text, as
        // spelled in the code under test; on a mismatch the full message is printed.
        EXPECT_EQ(0u, std::string(e.what()).find("Excepted type TABLE at stack position 1 but found STRING"))
            << e.what();
    }
}

TEST_F(GameLuaServicesTest, WindowFunctionsReachTheHostInterface)
{
    harness.run(
        "setResolution(1023.9, 767.9) setFullScreenMode(true) captureMouse(false) setMousePosition(5, 6)");
    // The order of the expected lines is the order of the calls in the script.
    std::vector<std::string> expected = {"setResolution 1023x767", "setFullScreenMode 1", "captureMouse 0",
                                         "setMousePosition 5,6"};
    EXPECT_EQ(expected, os.calls);
}

TEST_F(GameLuaServicesTest, OpenProgramHandsTheTextOverAsOneArgument)
{
    EXPECT_EQ("true", eval("return openProgram('http://127.0.0.1/a b')"));
    // A text that begins with "-" is refused with false and never reaches the opener, so opened
    // holds only the first URL, its space kept inside one argument.
    EXPECT_EQ("false", eval("return openProgram('-x')"));
    EXPECT_EQ(std::vector<std::string>{"http://127.0.0.1/a b"}, opened);
}

TEST_F(GameLuaServicesTest, NotificationsReachTheNamedCallback)
{
    harness.run("received = {} function onNote(m) received[#received + 1] = m end");
    // The callback is named by text; a notification with delay 0 reaches onNote once the game has
    // run updates.
    EXPECT_EQ("true", eval("setNotificationCallback('onNote') return addNotificationAfter('m', 0, '')"));
    harness.game->update(0.01f);
    harness.game->update(0.01f);
    EXPECT_EQ("1 m", eval("return #received .. ' ' .. received[1]"));

    // An empty callback name drops the notification, so the count stays at 1.
    harness.run("setNotificationCallback('') addNotificationAfter('n', 0, '')");
    harness.game->update(0.01f);
    EXPECT_EQ("1", eval("return #received"));

    harness.run("setNotificationCallback('missing') addNotificationAfter('o', 0, '')");
    // A name with no function behind it makes the next update throw LuaException rather than drop
    // the message.
    EXPECT_THROW(harness.game->update(0.01f), lua::LuaException);
}

TEST_F(GameLuaServicesTest, AdCallbacksCallTheirScriptFunctions)
{
    harness.run("calls = '' "
                "function onBannerAdReady() calls = calls .. 'B' end "
                "function onBannerAdRequestFailed() calls = calls .. 'b' end "
                "function onExpandableAdHidden() calls = calls .. 'H' end "
                "function onExpandableAdReady() calls = calls .. 'E' end "
                "function onExpandableAdRequestFailed() calls = calls .. 'e' end "
                "function onInterstitialAdHidden() calls = calls .. 'I' end");
    GameLua& game = *harness.game;
    // true calls the Ready function and false the RequestFailed one; each script function appends
    // its letter, so the six calls give BbHEeI in call order. The ad source is passed as nullptr.
    game.bannerAdLoaded(nullptr, true);
    game.bannerAdLoaded(nullptr, false);
    game.expandableAdHidden(nullptr);
    game.expandableAdLoaded(nullptr, true);
    game.expandableAdLoaded(nullptr, false);
    game.interstitialAdHidden(nullptr);
    EXPECT_EQ("BbHEeI", game.getString("calls"));
}

TEST_F(GameLuaServicesTest, DebugConsoleMirrorsTypedText)
{
    // The script must define the DebugConsole table before activation; the console writes the
    // typed text into its g_debugconsole_text field.
    harness.run("DebugConsole = {} activateDebugConsole('ab')");
    EXPECT_EQ("ab", eval("return DebugConsole.g_debugconsole_text"));
    pf::TextInput::handleCharacter('C');
    EXPECT_EQ("abC", eval("return DebugConsole.g_debugconsole_text"));
    // Character 8 removes the last character and 13 ends the session, after which typed characters
    // no longer reach the table.
    pf::TextInput::handleCharacter(8);
    EXPECT_EQ("ab", eval("return DebugConsole.g_debugconsole_text"));
    pf::TextInput::handleCharacter(13);
    EXPECT_FALSE(harness.game->getDebugConsole()->isActive());
    pf::TextInput::handleCharacter('z');
    EXPECT_EQ("ab", eval("return DebugConsole.g_debugconsole_text"));

    harness.run(
        "activateDebugConsole('q') DebugConsole.g_debugconsole_text = 'kept' deactivateDebugConsole()");
    EXPECT_EQ("kept", eval("return DebugConsole.g_debugconsole_text"));
    EXPECT_FALSE(harness.game->getDebugConsole()->isActive());
}

TEST_F(GameLuaServicesTest, DebugConsoleWithoutItsTableFails)
{
    // Without a DebugConsole table, activation from C++ throws LuaException.
    EXPECT_THROW(harness.game->activateDebugConsole("ab"), lua::LuaException);
}

TEST_F(GameLuaServicesTest, DestroyingGameLuaLeavesNoActiveInput)
{
    harness.run("DebugConsole = {} activateDebugConsole('ab')");
    harness.destroy();
    // A character typed after GameLua is destroyed must reach no console, and a new TextInput
    // starts inactive.
    pf::TextInput::handleCharacter('x');
    pf::TextInput input;
    EXPECT_FALSE(input.isActive());
}

// The whole catalogue of the GameLua table's native functions, in the order
// of its groups.
TEST_F(GameLuaServicesTest, TheCatalogueIsComplete)
{
    const char* names[] = {
        "resetTimer", "getGameTimer", "requestExit", "createDynamicHandler", "clearParticles",
        "setRenderState", "setAlpha", "goToTaskSwitcherLua", "setGameOn", "getCurrentLocale",
        "setNotificationCallback", "getAngle", "printGlobals", "setChannelCountLimit", "setUpdating",
        "getWorldPoint", "getLocalPoint", "getVelocity", "playVideo", "setMaxTranslation", "print",
        "setBGColor", "createBox", "createCircle", "resizeCircle", "createPolygon", "setColliderType",
        "applyImpulse", "applyForceNative", "setPosition", "setRotation", "setVelocity", "setAngularVelocity",
        "setLinearDamping", "setFriction", "setRestitution", "setDensity", "setPhysicsSimulationScale",
        "setPhysicsEnabled", "isPhysicsEnabled", "setTopLeft", "removeObject", "setEditing", "setWorldScale",
        "setSleeping", "setObjectParameter", "setScale", "setAccelerometerActive", "setWorldGravity",
        "createJoint", "setJointParameters", "checkJointLimits", "destroyJoint", "loadParticleFile",
        "loadLevel", "getOnlineCheckStatus", "checkLevelAvailabilityOnline", "saveLevel", "saveLuaFile",
        "createDirectory", "checkDirectory", "loadLuaFile", "loadLuaFileToObject", "checkForLuaFile",
        "createThemeSprite", "removeThemeSprite", "modifyThemeSprite", "setThemeRectColour",
        "setThemeForegroundOffsetY", "drawBackgroundNative", "drawLayer", "setTheme", "drawForegroundNative",
        "drawLevelParticlesNative", "drawMenuParticlesInAdvance", "drawGameNative", "drawParticlesNative",
        "setSprite", "setRollingSound", "setTexture", "drawLauncherScopeNative", "drawRubberband",
        "startNewTrajectory", "addToTrajectory", "addPuffToTrajectory", "setLevelLimits", "captureScreen",
        "drawRect", "drawTexturedRect", "drawLine2D", "drawRectLines", "clipText", "drawBoxNative",
        "drawUITextNative", "getCurrentTime", "getTimeDifference", "getTimeDifferenceInSeconds",
        "postHighscore", "unlockAchievement", "initGameCenter", "getLeaderboardScoresForPlayers",
        "getLeaderboardScoresForRange", "showLeaderboards", "showAchievements", "native_requestBannerAd",
        "native_showBannerAd", "native_hideBannerAd", "native_requestExpandableAd", "native_showExpandableAd",
        "native_hideExpandableAd", "native_requestInterstitialAd", "native_showInterstitialAd", "iapBuyItem",
        "iapInitItemPurchase", "iapGetItemCount", "iapGetItemAt", "iapSetItemDescription", "iapRestoreItems",
        "iapIsAllowed", "getPurchaseHistory", "isPurchaseHistoryImplemented", "activateDebugConsole",
        "deactivateDebugConsole", "addNotificationAfter", "removeNotification", "removeAllNotifications",
        "openProgram", "canOpenProgram", "getOSName", "getOSVersion", "getModel", "getManufacturer",
        "captureMouse", "isMouseCaptured", "setFullScreenMode", "setResolution", "isInFullScreenMode",
        "getClipboardText", "setMousePosition", "enableMotion", "isMotionEnabled", "checkMainMenuAd",
        "checkGameCompletionUpsell", "exportLuaTableAsJSON", "importJSONToLuaTable",
        "registerStoreStatusListener", "checkInstalledAppsOnline", "checkInstalledAppsOffline",
        "checkForUpdates", "callVersionUpdater"
    };
    // The count guards the list: adding or removing a name means updating this number.
    EXPECT_EQ(150u, sizeof names / sizeof names[0]);
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        // type is reached through _G, as tostring is in eval, and every catalogued name must be a
        // function.
        EXPECT_EQ("function", eval(std::string("return _G.type(") + name + ")"));
    }
}

} // namespace
