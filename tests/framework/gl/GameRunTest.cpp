/*
 * Runs the game's program in a child process on a game folder written by test::writeGameFolder,
 * then checks its exit status, its standard error, the capture and the AES-encrypted saves under
 * the data folder. writeGame must come before run, because run starts the program on the
 * config.lua that writeGame puts in the fixture. Rewriting the fixture with other keys or other
 * logic leaves the saves from an earlier run where they are, and the later tests depend on that.
 * decryptSave reads a save back with a hex key, and expectNoKeyIn checks that none of the keys
 * appears in the program's output.
 */
#include "framework/program/ProgramRun.h"

#include "gfx/SurfaceFormat.h"
#include "img/ImageReader.h"
#include "io/FileFormat.h"
#include "io/FileInputStream.h"
#include "lang/Ptr.h"
#include "support/GameFolder.h"

#include "support/ImageFile.h"
#include "util/AES.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

const char* const SCRIPT_KEY = "0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0";
const char* const SAVE_KEY = "a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f90";
// This key differs from SAVE_KEY, so saves written under one of them do not decrypt under the
// other.
const char* const OTHER_SAVE_KEY = "5555555555555555555555555555555555555555555555555555555555555555";

/// The game's own program on a game folder written by the fixture builder,
/// under the test run's display, each run bounded by 60 seconds.
class GameRun : public hosttest::ProgramRun
{
protected:
    // The saves folder is under data, outside fixture, so writeGame can rewrite the game folder
    // without touching earlier saves.
    std::string saves() const { return data + "/TestPublisher/TestProduct"; }

    // Each call writes the fixture folder again over whatever an earlier call left there.
    void writeGame(const std::string& gameLogic = std::string(), const std::string& saveKey = SAVE_KEY,
                   const std::string& scriptKey = SCRIPT_KEY)
    {
        test::GameFolderFixture setup;
        setup.folder = fixture;
        setup.shaderSource = TARVOLO_SHADER_DIR;
        setup.scriptKey = scriptKey;
        setup.saveKey = saveKey;
        setup.gameLogic = gameLogic;
        test::writeGameFolder(setup);
    }

    /// Runs the program to its end; its status, or -1000 when it hangs.
    int run(const std::string& stderrName = "stderr.txt")
    {
        // llvmpipe leaves two blocks of dynamic thread-local storage behind
        // whose stacks no suppression can name (see HostGLTest); leak checks
        // of the game's code run in the in-process tests.
        auto program = start(TARVOLO_PROGRAM, fixture + "/config.lua",
                             {{"SDL_AUDIODRIVER", "dummy"}, {"ASAN_OPTIONS", "detect_leaks=0"}}, stderrName);
        // When the program hangs it is killed with signal 9 and reaped for up to 5 seconds. -1000
        // lies outside the 0..255 range of exit statuses, so no check against a real status can
        // pass by accident.
        if (!program->wait(60))
        {
            program->signal(9);
            program->wait(5);
            return -1000;
        }
        return program->exitStatus();
    }

    // Decrypts the whole file under the hex key. When decryption fails it returns a marker text
    // instead of failing the test, so the callers' find checks simply fail.
    std::string decryptSave(const std::string& name, const std::string& key = SAVE_KEY) const
    {
        std::string cipher = test::readFile(saves() + "/" + name);
        std::vector<uint8_t> bytes(cipher.begin(), cipher.end());
        std::vector<uint8_t> plain;
        if (!util::AES(test::keyFromHex(key), util::KEYLENGTH_FROM_KEY).decrypt(bytes, plain))
            return "<undecryptable>";
        return std::string(plain.begin(), plain.end());
    }

    void expectNoKeyIn(const std::string& text)
    {
        // All three keys are checked, which also covers runs made under OTHER_SAVE_KEY.
        for (const char* key : {SCRIPT_KEY, SAVE_KEY, OTHER_SAVE_KEY})
            EXPECT_EQ(text.find(key), std::string::npos) << "a key appears in the output";
    }
};

using test::Pixels;
using test::readImage;

// The first run writes settings with runs = 1. The second run uses the same folder without writing
// it again and must read the settings back and count to runs = 2.
TEST_F(GameRun, DrawsCapturesSavesAndReadsTheSavesBack)
{
    HOSTTEST_REQUIRE_DISPLAY();
    writeGame();
    ASSERT_EQ(0, run()) << errors();
    expectNoKeyIn(errors());

    Pixels pixels;
    ASSERT_NO_THROW(pixels = readImage(fixture + "/capture.png")) << errors();
    ASSERT_EQ(320, pixels.width);
    ASSERT_EQ(240, pixels.height);
    EXPECT_TRUE(pixels.is(test::GAME_SPRITE_X, test::GAME_SPRITE_Y, test::GAME_SPRITE_COLOUR, 2));
    // The text check counts pixels within 40 per channel of the text colour in a 100 x 40 box and
    // needs more than 20 of them, so it does not test an exact glyph shape.
    int textPixels = 0;
    for (int y = test::GAME_TEXT_Y; y < test::GAME_TEXT_Y + 40; ++y)
        for (int x = test::GAME_TEXT_X; x < test::GAME_TEXT_X + 100; ++x)
            textPixels += pixels.is(x, y, test::GAME_TEXT_COLOUR, 40) ? 1 : 0;
    EXPECT_GT(textPixels, 20);
    // Four points near the corners of the 320 x 240 capture must show the background colour.
    for (const std::pair<int, int>& point :
         std::vector<std::pair<int, int>>{{5, 5}, {300, 20}, {10, 230}, {300, 230}})
        EXPECT_TRUE(pixels.is(point.first, point.second, test::GAME_BACKGROUND_COLOUR, 2))
            << point.first << "," << point.second;

    EXPECT_NE(decryptSave("settings.lua").find("runs = 1"), std::string::npos);
    EXPECT_NE(decryptSave("bi_data.lua").find("lastFrame = 31"), std::string::npos);

    ASSERT_EQ(0, run("second.txt")) << errors("second.txt");
    EXPECT_NE(decryptSave("settings.lua").find("runs = 2"), std::string::npos);
    expectNoKeyIn(errors("second.txt"));
}

TEST_F(GameRun, MissingOrMalformedKeyEndsTheStartNamingTheEntry)
{
    HOSTTEST_REQUIRE_DISPLAY();
    struct Case
    {
        const char* name;
        std::string scriptKey;
        std::string saveKey;
        const char* message;
    };
    const Case cases[] = {
        {"no save key", SCRIPT_KEY, "", "config.lua: the entry saveDataKey is missing"},
        {"short script key", std::string(SCRIPT_KEY).substr(2), SAVE_KEY,
         "config.lua: the entry scriptDataKey is not 64 hexadecimal digits"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The builder always gets the valid script key. A malformed key is then appended as a
        // later scriptDataKey line, and the expected message shows that this later line is the one
        // the program reads.
        writeGame(std::string(), c.saveKey, SCRIPT_KEY);
        if (c.scriptKey != SCRIPT_KEY)
            test::writeFile(fixture + "/config.lua", test::readFile(fixture + "/config.lua") +
                                                         "scriptDataKey = '" + c.scriptKey + "'\n");
        // Exit status 1 with no settings and no capture shows that the start ended before the game
        // ran.
        EXPECT_EQ(1, run()) << errors();
        EXPECT_TRUE(errorsContain(c.message)) << errors();
        expectNoKeyIn(errors());
        EXPECT_FALSE(test::exists(saves() + "/settings.lua"));
        EXPECT_FALSE(test::exists(fixture + "/capture.png"));
    }
}

TEST_F(GameRun, WrongSaveKeyKeepsTheOldSettingsAside)
{
    HOSTTEST_REQUIRE_DISPLAY();
    writeGame();
    ASSERT_EQ(0, run()) << errors();
    std::string old = test::readFile(saves() + "/settings.lua");
    ASSERT_NE(old, "<missing>");

    // The same fixture with a new save key, so the settings written under SAVE_KEY can no longer
    // be decrypted.
    writeGame(std::string(), OTHER_SAVE_KEY);
    ASSERT_EQ(0, run("second.txt")) << errors("second.txt");
    // The unreadable file is set aside byte for byte, and a fresh settings.lua under the new key
    // starts counting again at runs = 1.
    EXPECT_EQ(test::readFile(saves() + "/settings.lua.unreadable"), old);
    EXPECT_NE(decryptSave("settings.lua", OTHER_SAVE_KEY).find("runs = 1"), std::string::npos);
    expectNoKeyIn(errors("second.txt"));
}

TEST_F(GameRun, SyntaxErrorInTheGameLogicAbortsAndKeepsTheSaves)
{
    HOSTTEST_REQUIRE_DISPLAY();
    writeGame();
    ASSERT_EQ(0, run()) << errors();
    std::string settings = test::readFile(saves() + "/settings.lua");
    std::string biData = test::readFile(saves() + "/bi_data.lua");

    // An unclosed parenthesis and a doubled "=" make Lua compilation fail.
    writeGame("function update(dt\n  frame = = 1\n");
    // A compile error ends with 255, not the 1 of a bad key, and both saves stay byte for byte as
    // the good run left them.
    EXPECT_EQ(255, run("broken.txt"));
    EXPECT_TRUE(errorsContain("Error while compiling Lua", "broken.txt")) << errors("broken.txt");
    EXPECT_EQ(test::readFile(saves() + "/settings.lua"), settings);
    EXPECT_EQ(test::readFile(saves() + "/bi_data.lua"), biData);
}

} // namespace

namespace
{

TEST_F(GameRun, APlainCopiedScriptEndsTheStartNamingTheFileAndWhy)
{
    HOSTTEST_REQUIRE_DISPLAY();
    // A new user's first try: the folder's scripts replaced by plain copies.
    struct Case
    {
        const char* name;
        const char* file;
        std::string text;
    };
    const Case cases[] = {
        {"star limits", "scripts/starLimits.lua", "level1 = {1, 2, 3}\n"},
        {"game logic", "scripts/gamelogic.lua", test::defaultGameLogic()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        writeGame();
        // The file's text is written unencrypted over the version the builder wrote.
        test::writeBytes(fixture + "/" + c.file, c.text);
        EXPECT_EQ(255, run());
        // The headless message box: its title, then its text on one line.
        const std::string output = errors();
        const std::string title = "C++ Exception Generated!: ";
        const size_t at = output.find(title);
        ASSERT_NE(std::string::npos, at) << output;
        // The text starts right after the title and ends at the next newline. For example, with
        // the title at 100 (26 characters) and the newline at 180, box holds the 54 characters
        // from position 126.
        const std::string box = output.substr(at + title.size(), output.find('\n', at) - at - title.size());
        EXPECT_NE(std::string::npos,
                  box.find(std::string(c.file) + " is not encrypted with the game folder's scriptDataKey"))
            << box;
    }
}

} // namespace
