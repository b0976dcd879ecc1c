/*
 * Tests that a game.txt parsed by GameSettings survives the trip to the game: its config.lua text
 * is written into a temporary folder, which is made the bundle path, and then read back through
 * readConfiguration. That read fills both an AppConfig and the ConfigurationSettings singleton.
 * readBack handles that trip and puts the bundle path and the singleton back afterwards, so the
 * tests can run in any order. faultOf turns a parse fault into its message, so the fault cases can
 * compare exact texts.
 */
#include "writegame/GameSettings.h"

#include "ConfigurationReader.h"
#include "ConfigurationSettings.h"
#include "framework/AppConfig.h"
#include "framework/OSInterface.h"
#include "io/DataFolders.h"
#include "lang/Exception.h"
#include "support/StubOS.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

using writegame::GameSettings;

namespace
{

// Two distinct 64-character keys, so the checks can tell whether the script key and the save key
// each reached its own field.
const std::string KEY_A(64, 'a');
const std::string KEY_B(64, 'b');

using test::StubOS;

/// Writes `settings` as config.lua and reads it as the game does, from its
/// data folder.
framework::AppConfig readBack(const GameSettings& settings, ConfigurationSettings& read)
{
    // config.lua goes into a fresh folder, which stands as the bundle path only for this read.
    test::TempFolder folder;
    test::writeFile(folder.file("config.lua"), settings.configText(KEY_A, KEY_B));
    const std::string savedBundle = io::getBundlePath();
    io::setBundlePath(folder.getPath());
    // Starts from a default singleton, so that no field left over from an earlier read can pass a
    // check that this config.lua never set.
    ConfigurationSettings::getInstance() = ConfigurationSettings();
    StubOS os;
    framework::AppConfig config;
    // Fills `config` directly and fills the singleton as a side effect, which is why the singleton
    // is copied out before it is reset.
    readConfiguration(config, os);
    read = ConfigurationSettings::getInstance();
    // Resetting the singleton and restoring the bundle path leaves the global state as it was for
    // the tests that follow.
    ConfigurationSettings::getInstance() = ConfigurationSettings();
    io::setBundlePath(savedBundle);
    return config;
}

/// The message of parsing `text` as game.txt, or "" when it parses.
std::string faultOf(const std::string& text)
{
    try
    {
        GameSettings::parse(text, "game.txt");
    }
    catch (const lang::Exception& e)
    {
        return e.what();
    }
    // An empty result means the text parsed, so a case that expects "" asserts success.
    return std::string();
}

TEST(GameSettings, EveryEntryReachesTheGameThroughItsOwnConfigurationReader)
{
    // Exercises a whole-line comment, a trailing comment after two spaces, quotes and a backslash
    // in a value, a CRLF line end, a key with no spaces around '=', and a blank line.
    const GameSettings settings = GameSettings::parse("# a comment line\n"
                                                      "name = It's \"mine\" \\ too  # trailing comment\n"
                                                      "publisher = Small Studio\r\n"
                                                      "product=First\n"
                                                      "\n"
                                                      "width = 800\n"
                                                      "height = 450\n"
                                                      "framerate = 60\n"
                                                      "orientation = 180\n"
                                                      "showCursor = false\n"
                                                      "singleton = true\n"
                                                      "renderer = gl1, gl\n"
                                                      "scriptPath = code/lua\n"
                                                      "levelPath = levels\n"
                                                      "fontPath = fonts\n"
                                                      "deviceModel = desk\n"
                                                      "isBetaVersion = true\n",
                                                      "game.txt");
    ConfigurationSettings read;
    const framework::AppConfig config = readBack(settings, read);

    // The trailing comment and the spaces before it are cut, while the quotes and the backslash
    // stay as they are.
    EXPECT_EQ("It's \"mine\" \\ too", config.name);
    EXPECT_EQ("Small Studio", config.publisher);
    EXPECT_EQ("First", config.product);
    EXPECT_EQ(800, config.width);
    EXPECT_EQ(450, config.height);
    EXPECT_EQ(60, config.framerate);
    // An orientation of 180 reaches the game as 2.
    EXPECT_EQ(2, config.orientation);
    EXPECT_FALSE(config.showCursor);
    EXPECT_TRUE(config.singleton);
    // The renderer list keeps the order in which it is written.
    EXPECT_EQ((std::vector<gfx::PlatformId>{gfx::PLATFORM_GL1, gfx::PLATFORM_GL}), config.renderer);
    EXPECT_EQ("code/lua", read.scriptPath);
    EXPECT_EQ("levels", read.levelPath);
    EXPECT_EQ("fonts", read.fontPath);
    EXPECT_EQ("desk", read.deviceModel);
    EXPECT_TRUE(read.isBetaVersion);
    // An entry the settings never mention keeps the reader's default of false.
    EXPECT_FALSE(read.isLiteVersion);
    // The writer's layout where the settings say nothing.
    EXPECT_EQ("scripts", read.commonScriptPath);
    EXPECT_EQ("images", read.imagePath);
    EXPECT_EQ("shaders", read.shaderPath);
    // The keys given to configText, not the settings, fill both data-key fields.
    EXPECT_EQ(KEY_A, read.scriptDataKey);
    EXPECT_EQ(KEY_B, read.saveDataKey);
}

// A fault names the file and the line, counted from 1 with blank and comment lines included; a
// missing entry has no single line, so its message names only the file.
TEST(GameSettings, FaultsNameTheFileAndTheLine)
{
    const std::string head = "name = G\npublisher = P\nproduct = Q\n";
    // Appended to every unknown-entry message, with the full list of accepted keys.
    const std::string known =
        "; the entries are name, publisher, product, renderer, width, height, framerate, orientation, "
        "showCursor, singleton, icon, datapath, scriptPath, commonScriptPath, levelPath, imagePath, "
        "fontPath, audioPath, localizationPath, shaderPath, deviceModel, isLiteVersion, isHDVersion, "
        "isBetaVersion";
    struct Case
    {
        const char* name;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"no equals sign", head + "width 640\n", "game.txt:4: a setting is 'key = value'"},
        {"unknown key", "# settings\nnmae = G\n", "game.txt:2: unknown entry 'nmae'" + known},
        {"empty key", head + " = 3\n", "game.txt:4: unknown entry ''" + known},
        {"set twice", head + "\nname = H\n", "game.txt:5: 'name' is set again (first on line 1)"},
        {"not a number", head + "width = wide\n", "game.txt:4: 'wide' is not a whole number"},
        {"negative number", head + "height = -5\n", "game.txt:4: '-5' is not a whole number"},
        {"too large", head + "width = 99999\n", "game.txt:4: 99999 is outside 1 to 16384"},
        {"overflow", head + "width = 99999999999\n", "game.txt:4: 99999999999 is outside 1 to 16384"},
        {"overflowing framerate", head + "framerate = 18446744073709551617\n",
         "game.txt:4: 18446744073709551617 is outside 0 to 1000"},
        {"zero size", head + "height = 0\n", "game.txt:4: 0 is outside 1 to 16384"},
        {"odd orientation", head + "orientation = 45\n", "game.txt:4: orientation is 0, 90, 180 or 270"},
        {"flag", head + "singleton = yes\n", "game.txt:4: 'yes' is neither true nor false"},
        {"unknown renderer", head + "renderer = gl, vulkan\n",
         "game.txt:4: unknown renderer 'vulkan' (this build has gl and gl1)"},
        {"empty renderer", head + "renderer = gl,\n",
         "game.txt:4: unknown renderer '' (this build has gl and gl1)"},
        {"path above the folder", head + "scriptPath = a/../../x\n",
         "game.txt:4: '..' names a folder outside the game folder"},
        {"backslash path", head + "imagePath = a\\b\n",
         "game.txt:4: a folder inside the game folder is written with '/'"},
        {"publisher with a slash", "name = G\npublisher = a/b\n",
         "game.txt:2: names one folder of the save folder: not empty, '.', '..', nor with '/' or '\\'"},
        {"empty product", "name = G\npublisher = P\nproduct =\n",
         "game.txt:3: names one folder of the save folder: not empty, '.', '..', nor with '/' or '\\'"},
        {"product dot dot", "product = ..\n",
         "game.txt:1: names one folder of the save folder: not empty, '.', '..', nor with '/' or '\\'"},
        {"data key", head + "scriptDataKey = " + KEY_A + "\n",
         "game.txt:4: the data keys are the game's own: write_game makes them and keeps them in game.keys"},
        {"control byte", head + "name\x01 = x\n", "game.txt:4: control byte 1 in the text"},
        {"NUL byte", std::string("name = a\0b\n", 11), "game.txt:1: control byte 0 in the text"},
        {"missing product", "name = G\npublisher = P\n", "game.txt: entry 'product' is missing"},
        {"empty file", "", "game.txt: entry 'name' is missing"},
    };
    for (const Case& c : cases)
    {
        // Labels any failure with the case that produced it.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.message, faultOf(c.text));
    }
}

// Each folder entry rejects a leading '/', even '/' alone, and its message suggests 'shaders' as
// the form to use.
TEST(GameSettings, EveryFolderEntryNamesAFolderInsideTheGameFolder)
{
    const std::string head = "name = G\npublisher = P\nproduct = Q\n";
    for (const char* key : {"datapath", "scriptPath", "commonScriptPath", "levelPath", "imagePath",
                            "fontPath", "audioPath", "localizationPath", "shaderPath"})
    {
        SCOPED_TRACE(key);
        EXPECT_EQ(
            std::string("game.txt:4: '/some/folder' starts with '/'; name a folder inside the game folder, "
                        "as 'shaders'"),
            faultOf(head + key + " = /some/folder\n"));
        EXPECT_EQ("game.txt:4: '/' starts with '/'; name a folder inside the game folder, as 'shaders'",
                  faultOf(head + key + " = /\n"));
        // Empty components stay inside, as does an empty path.
        EXPECT_EQ("", faultOf(head + key + " = a//b/\n"));
        EXPECT_EQ("", faultOf(head + key + " =\n"));
    }
}

TEST(GameSettings, AByteOrderMarkBeforeTheFirstLineIsSkippedAndLongNumbersReadAsTheirValue)
{
    // The mark is skipped before the first key, and leading zeros are read as a decimal value of
    // 640, not as a range fault.
    const GameSettings settings = GameSettings::parse(
        "\xEF\xBB\xBFname = G\r\npublisher = P\nproduct = Q\nwidth = 0000000000000640\n", "game.txt");
    EXPECT_EQ("G", settings.get("name"));
    ConfigurationSettings read;
    EXPECT_EQ(640, readBack(settings, read).width);
    // Elsewhere the bytes are part of the text.
    const std::string unknown = "game.txt:2: unknown entry '\xEF\xBB\xBFpublisher';";
    const std::string fault = faultOf("name = G\n\xEF\xBB\xBFpublisher = P\nproduct = Q\n");
    // Streaming `fault` shows the whole message when the prefix differs.
    EXPECT_EQ(unknown, fault.substr(0, unknown.size())) << fault;
}

TEST(GameSettings, TextsReadBackByteForByteAndCannotBecomeCode)
{
    GameSettings settings;
    // A quote, Lua-looking code, a backslash, DEL and UTF-8 bytes must all come back unchanged, so
    // configText must keep the value inside its string.
    const std::string name = "a' os.exit(1) --\\'\x7f"
                             "1\xc3\xa9";
    settings.set("name", name);
    settings.set("publisher", "P");
    settings.set("product", "Q");
    ConfigurationSettings read;
    EXPECT_EQ(name, readBack(settings, read).name);
    // set applies the same checks as parse: a width of 0 and a data key are refused.
    EXPECT_THROW(settings.set("width", "0"), lang::Exception);
    EXPECT_THROW(settings.set("scriptDataKey", KEY_A), lang::Exception);
}

} // namespace
