/*
 * Tests GameApp from start-up to destruction, on a FakeContext and a StubOS, over a game folder
 * that the fixture builder writes with testScript as its game logic. SetUp and TearDown reset the
 * process-wide ConfigurationSettings, the bundle and app-data paths and the data keys. start()
 * reads the configuration before it builds the app. Tests drive keys, the wheel, touches and
 * volume keys through update and read results back with eval. They also check the order of context
 * calls, and which save temporaries start-up removes, using a child process killed mid-save.
 */
#include "GameApp.h"
#include "ConfigurationReader.h"
#include "ConfigurationSettings.h"
#include "DataKeys.h"
#include "GameLua.h"

#include "framework/AppConfig.h"
#include "framework/KeyCode.h"
#include "framework/OSInterface.h"
#include "game/LuaResources.h"
#include "game/Resources.h"
#include "io/AppDataOutputStream.h"
#include "io/DataFolders.h"
#include "io/PathName.h"
#include "io/ReplacingFileOutputStream.h"
#include "lang/Exception.h"
#include "lang/ReportException.h"
#include "support/ChildProcess.h"
#include "support/FakeContext.h"
#include "support/GameFolder.h"
#include "support/GameLuaHarness.h"
#include "support/StubOS.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using test::StubOS;

// updateValues adds to settings.runs, so one start gives runs = 1, which DestructionSavesSettings
// finds in the saved file. update takes a capture when captureName is set and then clears it, so
// the capture is taken once.
const char* testScript = "local G = _G\n"
                         "frames = 0\n"
                         "function updateValues() settings.runs = (settings.runs or 0) + 1 end\n"
                         "function createStartUpAssets() startUp = true end\n"
                         "function applyForcesAtPhysicsStep() end\n"
                         "function removeBlocks() end\n"
                         "function clearLuaForceFunctions() end\n"
                         "function calculatePlaytime() end\n"
                         "function gamePaused() paused = true end\n"
                         "function gameResumed() paused = false end\n"
                         "function resolutionChanged(w, h) resolution = w .. 'x' .. h end\n"
                         "function update(dt) frames = frames + 1\n"
                         "  if captureName then captureScreen(captureName); captureName = nil end\n"
                         "end\n";

/// A game folder written by the fixture builder, read as the host does,
/// and a GameApp on a FakeContext over it.
class GameAppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without this, settings from an earlier test would reach readConfiguration.
        ConfigurationSettings::getInstance() = ConfigurationSettings();
        game = folder.file("game");
        test::GameFolderFixture setup;
        setup.folder = game;
        setup.scriptKey = test::scriptKeyText();
        setup.saveKey = test::saveKeyText();
        setup.gameLogic = testScript;
        test::writeGameFolder(setup);
        io::setBundlePath(game);
        io::setAppDataPath(folder.file("save"));
        // Created up front because the key test checks that this folder is empty after a failed
        // start.
        std::filesystem::create_directories(folder.file("save"));
    }

    void TearDown() override
    {
        // The app goes first, while the paths and keys still point at this folder, because its
        // destruction saves settings there.
        app.reset();
        io::setBundlePath(".");
        io::setAppDataPath(".");
        clearDataKeys();
        ConfigurationSettings::getInstance() = ConfigurationSettings();
    }

    // Replaces any earlier app; the new one reads the settings that readConfiguration has just
    // filled.
    GameApp& start()
    {
        framework::AppConfig config;
        readConfiguration(config, os);
        app.reset(new GameApp(&os, context.get()));
        return *app;
    }

    GameLua& lua() { return *app->getGameLua(); }

    // The expression's value is turned into a string in Lua and stored in result__ for reading
    // back, so eval("settings.runs") gives "1" after one start. "t" loads the chunk as text only.
    std::string eval(const std::string& expression)
    {
        std::string code = "result__ = _G.tostring(" + expression + ")";
        lua().getState()->run(code.data(), static_cast<int>(code.size()), "t", &lua());
        return lua().getString("result__");
    }

    test::TempFolder folder;
    std::string game;
    StubOS os;
    // Its 320 by 240 size is what resolutionChanged passes to the scripts.
    lang::Ptr<test::FakeContext> context{new test::FakeContext(320, 240)};
    std::unique_ptr<GameApp> app;
};

TEST_F(GameAppTest, StartUpRunsTheGameAndMakesTheEffects)
{
    GameApp& app = start();
    EXPECT_EQ(context->getShaderPath(), "shaders/gl");
    ASSERT_EQ(app.getEffects().size(), 5u);
    std::vector<std::string> created = context->log.callsStartingWith("context.createShader");
    // The masked-image batcher of GameLua asks for its effect first.
    ASSERT_EQ(created.size(), 6u);
    EXPECT_NE(created[0].find("shaders/gl/2d-sprite-alpha-masked"), std::string::npos) << created[0];
    EXPECT_NE(created[1].find("shaders/gl/2d-sprite-alpha-masked"), std::string::npos) << created[1];
    EXPECT_NE(created[5].find("shaders/gl/2d-vertexcolor"), std::string::npos) << created[5];
    EXPECT_TRUE(lua().areValuesLoaded());
    EXPECT_EQ(eval("settings.runs"), "1");
    EXPECT_EQ(eval("starTable.level1[3]"), "3");
    EXPECT_EQ(eval("blockTable.stone.strength"), "40");
    EXPECT_EQ(eval("startUp"), "true");
    EXPECT_EQ(eval("scriptPath"), "scripts");
    EXPECT_EQ(eval("keyPressed.A == false and keyReleased.KEY_ZOOM == false and keyHold.NONE == false"),
              "true");
    EXPECT_EQ(eval("_G.type(_G.Flurry.logEvent)"), "function");
    // The settings' scriptPath stays empty while the scripts see the default "scripts".
    EXPECT_TRUE(ConfigurationSettings::getInstance().scriptPath.empty());
}

// Collects what the presenter is handed; returning Ignore lets the start go on after a report.
std::vector<std::string> reports;

lang::ReportChoice recordReport(const char*, const char* message)
{
    reports.push_back(message);
    return lang::ReportChoice::Ignore;
}

TEST_F(GameAppTest, AnEmptyOrRootedScriptFolderStartsTheGame)
{
    // The data folder is the root: with no script folder the game's own
    // name for the star limits is "/starLimits.lua".
    struct Case
    {
        const char* scriptPath;
        std::string folder; // where the script folder's files lie
    } cases[] = {
        {"", ""},
        {"/scripts", "scripts/"},
        {"/scripts/", "scripts/"},
        {"\\scripts", "scripts/"},
    };
    struct Presenter
    {
        // The destructor restores the previous presenter when the test ends.
        lang::ExceptionPresenter previous = lang::setExceptionPresenter(&recordReport);
        ~Presenter() { lang::setExceptionPresenter(previous); }
    } presenter;
    // Each case writes starLimits.lua with a new third value (11, then 12, and so on), so a stale
    // file left by an earlier case can't pass.
    int stars = 10;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scriptPath);
        app.reset();
        ConfigurationSettings::getInstance() = ConfigurationSettings();
        reports.clear();
        test::GameFolderFixture setup;
        setup.folder = game;
        setup.scriptKey = test::scriptKeyText();
        setup.saveKey = test::saveKeyText();
        setup.extraConfig = "scriptPath = " + test::luaString(c.scriptPath);
        test::writeConfig(setup);
        // With no script folder the game reads blocks.lua from the root, so it is copied there.
        if (c.folder.empty())
            std::filesystem::copy_file(game + "/scripts/blocks.lua", game + "/blocks.lua",
                                       std::filesystem::copy_options::overwrite_existing);
        ++stars;
        test::writeBytes(
            game + "/" + c.folder + "starLimits.lua",
            test::encryptWithKey(setup.scriptKey, "level1 = {1, 2, " + std::to_string(stars) + "}"));

        start();
        EXPECT_EQ(eval("starTable.level1[3]"), std::to_string(stars));
        EXPECT_EQ(eval("scriptPath"), c.scriptPath);
        EXPECT_TRUE(lua().areValuesLoaded());
        // An empty list shows that no exception was reported during the start.
        EXPECT_EQ(reports, std::vector<std::string>());
    }
}

TEST_F(GameAppTest, MissingOrMalformedKeysStopTheStartBeforeAnyFileIsRead)
{
    struct Case
    {
        const char* name;
        std::string script;
        std::string save;
        const char* message;
    };
    const std::string good = test::scriptKeyText();
    const Case cases[] = {
        {"no script key", "", good, "config.lua: the entry scriptDataKey is missing"},
        {"short save key", good, good.substr(1),
         "config.lua: the entry saveDataKey is not 64 hexadecimal digits"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ConfigurationSettings::getInstance() = ConfigurationSettings();
        clearDataKeys();
        // Emptied each time, so is_empty below shows that this failed start wrote nothing.
        std::filesystem::remove_all(folder.file("save"));
        std::filesystem::create_directories(folder.file("save"));
        framework::AppConfig config;
        readConfiguration(config, os);
        // Set after readConfiguration so that these keys override what config.lua gave.
        ConfigurationSettings::getInstance().scriptDataKey = c.script;
        ConfigurationSettings::getInstance().saveDataKey = c.save;
        try
        {
            GameApp failing(&os, context.get());
            ADD_FAILURE() << "started";
        }
        catch (const lang::Exception& e)
        {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_TRUE(std::filesystem::is_empty(folder.file("save")));
        // No shader was made, so the keys are checked before the effects are built.
        EXPECT_TRUE(context->log.callsStartingWith("context.createShader").empty());
    }
}

TEST_F(GameAppTest, KeysAreExportedForOneFrame)
{
    GameApp& app = start();
    app.keyDown(framework::KeyCode::A);
    app.keyUp(framework::KeyCode::B);
    app.setKeyState(framework::KeyCode::SPACE, true);
    // An unknown key code is accepted without failing the test.
    app.keyDown(500);
    app.update(0.01f, context.get(), 3);
    EXPECT_EQ(eval("keyPressed.A"), "true");
    EXPECT_EQ(eval("keyReleased.B"), "true");
    EXPECT_EQ(eval("keyHold.SPACE"), "true");
    EXPECT_EQ(eval("keyPressed.B"), "false");
    app.setKeyState(framework::KeyCode::SPACE, false);
    app.update(0.01f, context.get(), 3);
    // The pressed and released flags hold only for the update that follows the event; hold follows
    // setKeyState.
    EXPECT_EQ(eval("keyPressed.A"), "false");
    EXPECT_EQ(eval("keyReleased.B"), "false");
    EXPECT_EQ(eval("keyHold.SPACE"), "false");
}

TEST_F(GameAppTest, WheelStartsATweenTowardsTheNextZoom)
{
    GameApp& app = start();
    struct Case
    {
        const char* name;
        float zoom;
        int notches;
        bool shift;
        bool control;
        float end;
    };
    // Ends move up or down by a step, smaller with shift, and are clamped to 0.01 and 100, as the
    // last two cases show.
    const Case cases[] = {
        {"up from 1", 1.0f, 1, false, false, 1.2f},      {"up from 0.5", 0.5f, 1, false, false, 0.6f},
        {"shift", 1.0f, 1, true, false, 1.01f},          {"down from 1", 1.0f, -1, false, false, 0.8f},
        {"clamped low", 0.02f, -1, false, false, 0.01f}, {"clamped high", 99.95f, 1, false, false, 100.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        app.zoom = c.zoom;
        app.setKeyState(framework::KeyCode::SHIFT, c.shift);
        app.mouseWheel(c.notches);
        EXPECT_FLOAT_EQ(app.getTweenEnd(), c.end);
        EXPECT_EQ(app.tweenStart, c.zoom);
        EXPECT_EQ(app.previousZoom, c.zoom);
        EXPECT_EQ(app.getTweenElapsed(), 0.0f);
        EXPECT_EQ(app.getTweenDuration(), 0.5f);
        EXPECT_EQ(eval("cursor.wheel"), std::to_string(c.notches));
        EXPECT_EQ(eval("cursor.wheelTriggered"), "true");

        // Half of the 0.5-second tween has passed, so the zoom is easeOutCubic taken at 0.25 of
        // 0.5.
        app.update(0.25f, context.get(), 3);
        EXPECT_FLOAT_EQ(app.zoom, GameApp::easeOutCubic(0.25f, c.zoom, c.end - c.zoom, 0.5f));
        EXPECT_EQ(eval("cursor.wheelTriggered"), "false");
        // 0.55 seconds in total runs past the 0.5-second length, so the zoom lands on the end, and
        // elapsed -1 marks that no tween is running.
        app.update(0.3f, context.get(), 3);
        EXPECT_EQ(app.zoom, c.end);
        EXPECT_EQ(app.getTweenElapsed(), -1.0f);
    }
    app.setKeyState(framework::KeyCode::SHIFT, false);

    // A step during a tween starts a fresh one from the current zoom.
    app.zoom = 1.0f;
    app.mouseWheel(1);
    app.update(0.1f, context.get(), 3);
    float during = app.zoom;
    app.mouseWheel(1);
    EXPECT_EQ(app.getTweenElapsed(), 0.0f);
    EXPECT_EQ(app.getTweenDuration(), 0.5f);
    // The step is added to the zoom reached mid-tween, not to the earlier tween's end.
    EXPECT_FLOAT_EQ(app.getTweenEnd(), during + 0.2f);

    // CONTROL keeps the zoom but still tells the scripts.
    app.update(0.0f, context.get(), 3);
    EXPECT_EQ(eval("cursor.wheelTriggered"), "false");
    app.setKeyState(framework::KeyCode::CONTROL, true);
    app.zoom = 3.0f;
    app.mouseWheel(-2);
    // The end and previousZoom are still those of the earlier tween; the zoom of 3 set above
    // starts no tween.
    EXPECT_FLOAT_EQ(app.getTweenEnd(), during + 0.2f);
    EXPECT_EQ(app.previousZoom, during);
    EXPECT_EQ(eval("cursor.wheel"), "-2");
    EXPECT_EQ(eval("cursor.wheelTriggered"), "true");
}

TEST_F(GameAppTest, WorldScaleSetDuringAWheelZoomHolds)
{
    GameApp& app = start();
    app.mouseWheel(1);
    app.update(0.1f, context.get(), 3);
    const std::string script = "zoomLevel = 2; setWorldScale(2)";
    lua().getState()->run(script.data(), static_cast<int>(script.size()), "t", &lua());
    // Setting the world scale ends the wheel tween, and ten more frames leave the zoom at 2.
    EXPECT_EQ(app.getTweenElapsed(), -1.0f);
    for (int frame = 0; frame < 10; ++frame)
        app.update(0.1f, context.get(), 3);
    EXPECT_EQ(app.zoom, 2.0f);
    EXPECT_EQ(eval("zoomLevel"), "2");

    // The next wheel step starts from the scale that was set.
    app.mouseWheel(1);
    EXPECT_EQ(app.tweenStart, 2.0f);
    EXPECT_FLOAT_EQ(app.getTweenEnd(), 2.2f);
}

TEST_F(GameAppTest, PinchScalesTheZoomByTheFingerDistance)
{
    GameApp& app = start();
    app.touchDown(framework::Touch(1, 100, 100));
    app.touchDown(framework::Touch(2, 200, 100));
    app.update(0.0f, context.get(), 3);
    EXPECT_EQ(app.zoom, 1.0f);
    // The fingers move from 100 to 200 apart, doubling the zoom from 1 to 2.
    app.touchMove(framework::Touch(2, 300, 100));
    app.update(0.0f, context.get(), 3);
    EXPECT_FLOAT_EQ(app.zoom, 2.0f);
    app.touchMove(framework::Touch(2, 100, 100));
    app.update(0.0f, context.get(), 3);
    // A pinch is not clamped: two fingers together give 0.
    EXPECT_EQ(app.zoom, 0.0f);
    app.touchUp(framework::Touch(2, 0, 0));
    app.update(0.0f, context.get(), 3);
    // After one finger lifts, fingers 1 and 3 start a new pinch.
    app.touchDown(framework::Touch(3, 100, 150));
    app.update(0.0f, context.get(), 3);
    // A new pinch starts from the zoom it finds.
    EXPECT_EQ(app.zoom, 0.0f);
}

TEST_F(GameAppTest, VolumeKeysStepTheMasterVolumeWithinRange)
{
    // SDL's dummy driver lets the audio output open without a sound device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    GameApp& app = start();
    audio::AudioFormat format;
    format.channels = 1;
    format.bitsPerSample = 16;
    format.samplesPerSecond = 22050;
    app.getLuaResources()->getResources()->createAudioOutput(format);
    struct Case
    {
        float volume;
        int key;
        float expected;
    };
    // Steps are 0.1 up or down, kept within 0 to 1: 0.95 goes to 1 and 0.05 goes to 0.
    const Case cases[] = {
        {0.95f, framework::KeyCode::VOLUME_UP, 1.0f},
        {0.5f, framework::KeyCode::ADD, 0.6f},
        {0.05f, framework::KeyCode::VOLUME_DOWN, 0.0f},
        {0.5f, framework::KeyCode::SUBTRACT, 0.4f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        app.getLuaResources()->setMasterVolume(c.volume);
        app.keyDown(c.key);
        app.update(0.0f, context.get(), 3);
        EXPECT_FLOAT_EQ(app.getLuaResources()->getMasterVolume(), c.expected);
        // The new volume is also written into settings.volume.
        EXPECT_FLOAT_EQ(lua().getTable("settings").getNumber("volume"), c.expected);
    }
    this->app.reset();
    unsetenv("SDL_AUDIODRIVER");
}

TEST_F(GameAppTest, PendingCaptureIsTakenBeforePresent)
{
    GameApp& app = start();
    lua().set("captureName", std::string("shot.png"));
    context->log.calls.clear();
    app.update(0.01f, context.get(), 3);
    std::vector<std::string>& calls = context->log.calls;
    // Gives the index of the first call that starts with prefix, or calls.size() when none does,
    // so a missing call compares as last.
    auto at = [&](const std::string& prefix)
    {
        return std::find_if(calls.begin(), calls.end(),
                            [&](const std::string& call) { return call.rfind(prefix, 0) == 0; }) -
               calls.begin();
    };
    ASSERT_LT(static_cast<size_t>(at("context.captureScreen")), calls.size());
    EXPECT_LT(at("context.endScene"), at("context.captureScreen"));
    EXPECT_LT(at("context.captureScreen"), at("context.present"));
    EXPECT_NE(calls[static_cast<size_t>(at("context.captureScreen"))].find("shot.png"), std::string::npos);

    context->log.calls.clear();
    app.update(0.01f, context.get(), 3);
    // The script cleared captureName, so the second frame takes no capture and presents once.
    EXPECT_EQ(at("context.captureScreen"), static_cast<long>(calls.size()));
    EXPECT_EQ(context->log.count("context.present"), 1);
}

TEST_F(GameAppTest, FocusAndResolutionReachTheScripts)
{
    GameApp& app = start();
    app.activate(false);
    EXPECT_EQ(eval("paused"), "true");
    app.activate(true);
    EXPECT_EQ(eval("paused"), "false");
    app.resolutionChanged();
    EXPECT_EQ(eval("resolution"), "320x240");
    app.cursorMoved(7, 9);
    EXPECT_EQ(eval("cursor.x .. ',' .. cursor.y"), "7,9");
    // With the game running, quitting is reported as unsafe, and the audio focus change is
    // accepted.
    EXPECT_FALSE(app.isSafeToQuit());
    EXPECT_TRUE(app.audioFocusChanged(true));
    EXPECT_TRUE(app.audioFocus);
}

TEST_F(GameAppTest, DestructionSavesSettings)
{
    start();
    app.reset();
    std::string saved = test::readFile(folder.file("save/settings.lua"));
    // The file is encrypted with the save key; decrypted, it holds the runs count from the one
    // start.
    EXPECT_NE(test::decryptText(test::keyBytes(test::saveKeyText()), saved).find("runs = 1"),
              std::string::npos);
}

namespace
{

/// Files and links below `folder` with a save's temporary name.
std::vector<std::string> temporariesBelow(const std::string& folder)
{
    // Directories are left out, so a folder with a temporary's name is not counted, while a link
    // to a file is.
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (!entry.is_directory() &&
            io::AppDataOutputStream::isTemporaryName(entry.path().filename().string()))
            found.push_back(entry.path().string());
    return found;
}

} // namespace

// Run only as the child of StartRemovesTheTemporariesOfInterruptedSaves:
// whole saves, then one in each folder that saves go to, killed before
// they end.
TEST(InterruptedSave, DISABLED_SavesUntilKilled)
{
    const char* save = std::getenv("TARVOLO_TEST_SAVE_FOLDER");
    const char* data = std::getenv("TARVOLO_TEST_DATA_FOLDER");
    const char* ready = std::getenv("TARVOLO_TEST_READY");
    // Without all three variables, which only the parent test sets, this test skips.
    if (!save || !data || !ready)
        GTEST_SKIP() << "started by StartRemovesTheTemporariesOfInterruptedSaves";
    io::setAppDataPath(save);
    // One MiB of bytes per write.
    const std::vector<uint8_t> bytes(size_t(1) << 20, 'x');
    const std::string plainPath = std::string(data) + "/levels/killed.lua";
    // Three whole saves through each stream leave finished files and no temporaries.
    for (int i = 0; i < 3; ++i)
    {
        io::AppDataOutputStream whole("killed.lua");
        whole.write(bytes.data(), static_cast<int>(bytes.size()));
        whole.close();
        io::ReplacingFileOutputStream plainWhole(plainPath);
        plainWhole.write(bytes.data(), static_cast<int>(bytes.size()));
        plainWhole.close();
    }
    // These two streams are never closed, so their temporaries remain when the process is killed.
    // The ready file tells the parent to kill it.
    io::AppDataOutputStream open("killed.lua");
    open.write(bytes.data(), static_cast<int>(bytes.size()));
    io::ReplacingFileOutputStream plainOpen(plainPath);
    plainOpen.write(bytes.data(), static_cast<int>(bytes.size()));
    test::writeFile(ready, "");
    std::this_thread::sleep_for(std::chrono::seconds(60));
}

TEST_F(GameAppTest, StartRemovesTheTemporariesOfInterruptedSaves)
{
    const std::string save = folder.file("save");
    std::filesystem::create_directories(game + "/levels");
    char self[4096];
    // readlink writes no terminating zero, so one byte is kept free for it.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    self[length] = 0;
    const std::string ready = folder.file("ready");
    pid_t killed = 0;
    {
        // The child is this same test binary, running only the disabled test above.
        test::ChildProcess child({self, "--gtest_filter=InterruptedSave.DISABLED_SavesUntilKilled",
                                  "--gtest_also_run_disabled_tests"},
                                 {{"TARVOLO_TEST_SAVE_FOLDER", save},
                                  {"TARVOLO_TEST_DATA_FOLDER", game},
                                  {"TARVOLO_TEST_READY", ready}},
                                 "", folder.file("child.log"));
        ASSERT_TRUE(test::waitFor(60, [&] { return test::exists(ready); }))
            << test::readFile(folder.file("child.log"));
        child.signal(SIGKILL);
        ASSERT_TRUE(child.wait(10));
        EXPECT_EQ(child.exitStatus(), -SIGKILL);
        killed = child.processId();
    }
    // Each names the killed writer.
    for (const std::string& below : {save, game})
    {
        // The one temporary left in each folder carries the killed writer's process id.
        const std::vector<std::string> left = temporariesBelow(below);
        ASSERT_EQ(left.size(), 1u) << below;
        EXPECT_EQ(
            io::AppDataOutputStream::temporaryWriter(std::filesystem::path(left[0]).filename().string()),
            killed);
    }

    // One that a save into a subfolder left, and names that only look like one.
    const std::string mark = ".tarvolo-" + std::to_string(killed) + "-";
    // Named like a killed writer's temporary in a subfolder, so the start must remove it.
    test::writeFile(save + "/sub/x.lua" + mark + "Ab12Cd.tmp", "");
    // Each name differs from a temporary's name in one way: no mark, a five- or seven-letter
    // suffix, no base name, a '-' in the suffix, '.TMP' in capitals, a trailing '.old', or a
    // folder of that name. The rest are the saved files themselves and the link's target.
    const std::vector<std::string> kept = {
        save + "/notes.tmp",
        save + "/a.ABCDEF.tmp",
        save + "/a" + mark + "ABCDE.tmp",
        save + "/a" + mark + "ABCDEFG.tmp",
        save + "/" + mark + "ABCDEF.tmp",
        save + "/a" + mark + "ABC-EF.tmp",
        save + "/a" + mark + "ABCDEF.TMP",
        save + "/a" + mark + "ABCDEF.tmp.old",
        game + "/d" + mark + "ABCDEF.tmp/keep",
        game + "/levels/killed.lua",
        save + "/killed.lua",
        game + "/target.lua",
    };
    // Files that already exist, such as the killed.lua files the child saved, keep their contents.
    for (const std::string& path : kept)
        if (!test::exists(path))
            test::writeFile(path, "kept");
    const std::string link = game + "/s" + mark + "ABCDEF.tmp";
    // A link with a valid temporary's name is kept; after the start it is the only temporary left
    // in the game folder.
    std::filesystem::create_symlink(game + "/target.lua", link);

    start();
    EXPECT_TRUE(temporariesBelow(save).empty());
    EXPECT_EQ(temporariesBelow(game), std::vector<std::string>{link});
    for (const std::string& path : kept)
        EXPECT_TRUE(test::exists(path)) << path;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}

TEST_F(GameAppTest, StartKeepsUserFilesAndTheTemporariesOfRunningWriters)
{
    pid_t ended = 0;
    {
        // /bin/true has ended by the time its id is read, so that id names a writer that has
        // ended.
        test::ChildProcess child({"/bin/true"}, {}, "", folder.file("true.log"));
        ASSERT_TRUE(child.wait(10));
        ended = child.processId();
    }
    const std::string gone = std::to_string(ended);
    const std::string running = std::to_string(getpid());
    // Only names with the mark whose writer's process has ended are removed, in both folders and
    // their subfolders. A user's .tmp files and the temporaries of this running process stay.
    struct Case
    {
        const char* name;
        std::string path;
        bool removed;
    } cases[] = {
        {"a user's backup", "world1.backup.tmp", false},
        {"a user's dated notes", "notes.202412.tmp", false},
        {"a user's file in a subfolder", "levels/intro.part01.tmp", false},
        {"a save still being written", "settings.lua.tarvolo-" + running + "-Ab12Cd.tmp", false},
        {"a save still being written, in a subfolder", "levels/a.lua.tarvolo-" + running + "-Ab12Cd.tmp",
         false},
        // The id of a writer that ended may be another process's by now.
        {"an id that a running process holds", "bi_data.lua.tarvolo-1-Ab12Cd.tmp", false},
        {"a save whose writer ended", "settings.lua.tarvolo-" + gone + "-Ab12Cd.tmp", true},
        {"a save whose writer ended, in a subfolder", "levels/a.lua.tarvolo-" + gone + "-Zz09zz.tmp", true},
    };
    const std::vector<std::string> folders = {folder.file("save"), game};
    for (const std::string& root : folders)
        for (const Case& c : cases)
            test::writeFile(root + "/" + c.path, "user's");

    start();
    for (const std::string& root : folders)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + " in " + root);
            EXPECT_EQ(test::exists(root + "/" + c.path), !c.removed);
        }
}

} // namespace
