/*
 * Runs a copy of the program from its own bin folder, with a probe standing in as the updater
 * beside it, and a game script that asks for updates in its first frame. The script exits once it
 * is told an update is available. The test then reads the probe's log to check that the program
 * started the updater with the expected arguments.
 */
#include "framework/program/ProgramRun.h"

#include "support/GameFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

using UpdaterEndToEnd = hosttest::ProgramRun;

// checkForUpdates runs only on frame 1, so the updater is asked once. requestExit is reached only
// when updateAvailable gets a true value, so without that report the script never exits and the
// 60-second wait fails.
const char* const GAME_LOGIC = "frame = 0\n"
                               "function updateValues() end\n"
                               "function createStartUpAssets() end\n"
                               "function applyForcesAtPhysicsStep() end\n"
                               "function removeBlocks() end\n"
                               "function clearLuaForceFunctions() end\n"
                               "function calculatePlaytime() end\n"
                               "function gamePaused() end\n"
                               "function gameResumed() end\n"
                               "function resolutionChanged(w, h) end\n"
                               "function updateAvailable(available) if available then requestExit() end end\n"
                               "function update(dt)\n"
                               "  frame = frame + 1\n"
                               "  if frame == 1 then checkForUpdates() end\n"
                               "end\n";

TEST_F(UpdaterEndToEnd, AvailableUpdateReachesTheScriptThatThenExits)
{
    HOSTTEST_REQUIRE_DISPLAY();
    namespace fs = std::filesystem;
    const std::string bin = root.file("bin");
    fs::create_directories(bin);
    // The program, its renderer library and the probe under the name updater all sit in one
    // folder, which is where this test expects the updater to be started from.
    fs::copy_file(TARVOLO_PROGRAM, bin + "/TarvoloSolvane");
    fs::copy_file(std::string(TARVOLO_BIN_DIR) + "/gfxgl-md.so", bin + "/gfxgl-md.so");
    fs::copy_file(UPDATER_PROBE, bin + "/updater");
    test::writeFile(bin + "/updater.conf", "exit 0\n");

    test::GameFolderFixture setup;
    setup.folder = fixture;
    setup.shaderSource = TARVOLO_SHADER_DIR;
    setup.scriptKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
    setup.saveKey = "f0e1d2c3b4a5968778695a4b3c2d1e0ff0e1d2c3b4a5968778695a4b3c2d1e0f";
    setup.gameLogic = GAME_LOGIC;
    test::writeGameFolder(setup);

    auto program = start(bin + "/TarvoloSolvane", fixture + "/config.lua", {{"SDL_AUDIODRIVER", "dummy"}});
    ASSERT_TRUE(program->wait(60)) << "no exit within 60 seconds\n" << errors();
    EXPECT_EQ(0, program->exitStatus()) << errors();
    // The log must show the updater started under its own name with the single argument
    // /justcheck. The whole log is printed on failure.
    EXPECT_NE(std::string::npos, test::readFile(bin + "/updater.log").find("args=updater|/justcheck"))
        << test::readFile(bin + "/updater.log");
}

} // namespace
