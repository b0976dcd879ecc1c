/*
 * Tests readConfiguration, which runs a Lua configuration file and fills both a
 * framework::AppConfig and the shared ConfigurationSettings singleton. The fixture points the
 * bundle path at a temporary folder and resets the singleton around each test. Its read helper
 * writes one file there and runs the reader with stubbed command-line arguments. The cases check
 * how values of each Lua type are converted or ignored, how the renderer list is built, which file
 * an argument names, and which exception carries each kind of failure.
 */
#include "ConfigurationReader.h"
#include "ConfigurationSettings.h"

#include "framework/AppConfig.h"
#include "framework/OSInterface.h"
#include "io/DataFolders.h"
#include "io/IOException.h"
#include "lua/LuaException.h"
#include "support/TempFolder.h"
#include "support/StubOS.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using test::StubOS;

/// A game folder with one configuration file, read as the host does: the
/// folder is the data folder, and the settings start empty.
class ConfigurationReader : public ::testing::Test
{
protected:
    // The bundle path is saved before it is replaced so TearDown can restore it. The singleton is
    // reset so settings from an earlier test cannot leak in.
    void SetUp() override
    {
        previousBundle = io::getBundlePath();
        io::setBundlePath(folder.getPath());
        ConfigurationSettings::getInstance() = ConfigurationSettings();
    }
    void TearDown() override
    {
        io::setBundlePath(previousBundle);
        // Resets the singleton again so settings read here do not reach later tests.
        ConfigurationSettings::getInstance() = ConfigurationSettings();
    }

    framework::AppConfig read(const std::string& text, const std::string& fileName = "config.lua",
                              const std::vector<std::string>& arguments = {"/usr/bin/game"})
    {
        test::writeFile(folder.file(fileName), text);
        // A fresh AppConfig on every call, because readConfiguration appends to autoOrientations
        // instead of replacing it.
        framework::AppConfig config;
        StubOS os;
        os.setArguments(arguments);
        readConfiguration(config, os);
        return config;
    }

    test::TempFolder folder;
    std::string previousBundle;
};

TEST_F(ConfigurationReader, Orientation)
{
    struct Case
    {
        const char* value;
        int orientation;
    };
    // 90, 180 and 270 map to 1, 2 and 3, and any other value maps to 0. "180.7" is truncated to
    // 180, the quoted "270" counts as a number, and true gives 0.
    const Case cases[] = {{"90", 1}, {"180", 2},   {"270", 3},     {"45", 0},
                          {"0", 0},  {"180.7", 2}, {"\"270\"", 3}, {"true", 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.orientation, read(std::string("orientation = ") + c.value).orientation);
    }
}

TEST_F(ConfigurationReader, RendererList)
{
    struct Case
    {
        const char* name;
        const char* text;
        std::vector<gfx::PlatformId> expected;
    };
    // Unknown names are skipped and the scan goes on. The number 3 matches no name and is skipped.
    // A nested table or a nil hole stops the list at that point.
    const Case cases[] = {
        {"known names in order, others skipped",
         "renderer = {\"gl\", \"bogus\", \"gl1\"}",
         {gfx::PLATFORM_GL, gfx::PLATFORM_GL1}},
        {"a number is compared as text",
         "renderer = {\"gles2\", 3, \"dx11\"}",
         {gfx::PLATFORM_GLES2, gfx::PLATFORM_DX11}},
        {"a table ends the list", "renderer = {\"gl\", {\"gl1\"}, \"gl1\"}", {gfx::PLATFORM_GL}},
        {"a hole ends the list", "renderer = {\"gl\", nil, \"gl1\"}", {gfx::PLATFORM_GL}},
        {"no renderer key", "name = 'x'", {}},
        {"not a table", "renderer = 'gl'", {}},
        {"every short name",
         "renderer = {'gles1', 'gles2', 'gl1', 'gl', 'dx11', 'xna'}",
         {gfx::PLATFORM_GLES1, gfx::PLATFORM_GLES2, gfx::PLATFORM_GL1, gfx::PLATFORM_GL, gfx::PLATFORM_DX11,
          gfx::PLATFORM_XNA}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, read(c.text).renderer);
    }
}

TEST_F(ConfigurationReader, WindowKeys)
{
    // width 1024.9 is truncated to 1024, and the string '600' is taken as the number 600.
    framework::AppConfig config = read("name = 'Game'\nwidth = 1024.9\nheight = '600'\nframerate = 30\n"
                                       "showCursor = false\nicon = 7\nproduct = 'P'\npublisher = 'Q'\n"
                                       "singleton = true\n");
    EXPECT_EQ("Game", config.name);
    EXPECT_EQ(1024, config.width);
    EXPECT_EQ(600, config.height);
    EXPECT_EQ(30, config.framerate);
    EXPECT_FALSE(config.showCursor);
    EXPECT_EQ(7, config.iconResourceID);
    EXPECT_EQ("P", config.product);
    EXPECT_EQ("Q", config.publisher);
    EXPECT_TRUE(config.singleton);
    EXPECT_FALSE(config.fullscreen);
    // autoOrientations holds {1, 3} although the file never sets it, and dllPath stays empty.
    EXPECT_EQ((std::vector<int>{1, 3}), config.autoOrientations);
    EXPECT_EQ("", config.dllPath);
}

TEST_F(ConfigurationReader, WrongTypesKeepTheirDestinations)
{
    // Each key has a value of a type the reader does not take for that key. The test expects the
    // AppConfig fields to stay at their defaults and the flags to stay false; the string 'true' is
    // not accepted as true.
    framework::AppConfig config = read("name = {}\nwidth = 'wide'\nshowCursor = 1\nsingleton = 'yes'\n"
                                       "publisher = true\nisHDVersion = 'true'\nisLiteVersion = 1\n");
    framework::AppConfig defaults;
    EXPECT_EQ(defaults.name, config.name);
    EXPECT_EQ(defaults.width, config.width);
    EXPECT_EQ(defaults.showCursor, config.showCursor);
    EXPECT_EQ(defaults.singleton, config.singleton);
    EXPECT_EQ(defaults.publisher, config.publisher);
    EXPECT_FALSE(ConfigurationSettings::getInstance().isHDVersion);
    EXPECT_FALSE(ConfigurationSettings::getInstance().isLiteVersion);
}

TEST_F(ConfigurationReader, NumbersAsStrings)
{
    read("name = 12\nwidth = -5\n");
    // The number 12 is turned into the text "12". 1e12 does not fit in an int and comes back as
    // INT32_MIN.
    framework::AppConfig config = read("name = 12\nwidth = -5\nheight = 1e12\n");
    EXPECT_EQ("12", config.name);
    // The host refuses these sizes before it makes a window.
    EXPECT_EQ(-5, config.width);
    EXPECT_EQ(INT32_MIN, config.height);
}

TEST_F(ConfigurationReader, SettingsAndFlags)
{
    // Every path setting and flag goes into ConfigurationSettings, not into AppConfig.
    read("datapath = 'data'\nimagePath = 'img'\nfontPath = 'fonts'\naudioPath = 'snd'\n"
         "localizationPath = 'loc'\nlevelPath = 'lvl'\ncommonScriptPath = 'common'\nscriptPath = 'scripts'\n"
         "shaderPath = 'shaders'\ndeviceModel = 'pc'\nisLiteVersion = true\nisHDVersion = false\n"
         "isBetaVersion = true\n");
    const ConfigurationSettings& s = ConfigurationSettings::getInstance();
    EXPECT_EQ("data", s.datapath);
    EXPECT_EQ("img", s.imagePath);
    EXPECT_EQ("fonts", s.fontPath);
    EXPECT_EQ("snd", s.audioPath);
    EXPECT_EQ("loc", s.localizationPath);
    EXPECT_EQ("lvl", s.levelPath);
    EXPECT_EQ("common", s.commonScriptPath);
    EXPECT_EQ("scripts", s.scriptPath);
    EXPECT_EQ("shaders", s.shaderPath);
    EXPECT_EQ("pc", s.deviceModel);
    EXPECT_TRUE(s.isLiteVersion);
    EXPECT_FALSE(s.isHDVersion);
    EXPECT_TRUE(s.isBetaVersion);
}

TEST_F(ConfigurationReader, AutoOrientationsGrowOnEveryCall)
{
    test::writeFile(folder.file("config.lua"), "");
    framework::AppConfig config;
    StubOS os;
    os.setArguments({"game"});
    // Both calls share one AppConfig, so the second call appends {1, 3} again.
    readConfiguration(config, os);
    readConfiguration(config, os);
    EXPECT_EQ((std::vector<int>{1, 3, 1, 3}), config.autoOrientations);
}

TEST_F(ConfigurationReader, ArgumentIsOpenedByItsFileName)
{
    struct Case
    {
        const char* name;
        std::string argument;
    };
    // Only the last path component counts: each form, with slashes, backslashes or none, resolves
    // to game.lua in the data folder where read writes the file.
    const Case cases[] = {
        {"absolute path", "/somewhere/else/game.lua"},
        {"relative path", "sub/dir/game.lua"},
        {"backslashes", "sub\\dir\\game.lua"},
        {"bare name", "game.lua"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ("FromArgument", read("name = 'FromArgument'", "game.lua", {"game", c.argument}).name);
    }
}

TEST_F(ConfigurationReader, FolderArgumentIsAnErrorNamingIt)
{
    try
    {
        // A trailing slash makes the argument name a folder. The thrown io::IOException must
        // contain that folder's path.
        read("", "config.lua", {"game", folder.getPath() + "/"});
        FAIL() << "no error";
    }
    catch (const io::IOException& e)
    {
        EXPECT_NE(std::string::npos, std::string(e.what()).find(folder.getPath())) << e.what();
    }
}

TEST_F(ConfigurationReader, MissingFileNamesIt)
{
    framework::AppConfig config;
    StubOS os;
    os.setArguments({"game", "/nowhere/missing.lua"});
    try
    {
        readConfiguration(config, os);
        FAIL() << "no error";
    }
    catch (const io::IOException& e)
    {
        // The message names the missing file, so a user can tell which path failed.
        EXPECT_NE(std::string::npos, std::string(e.what()).find("missing.lua")) << e.what();
    }
}

TEST_F(ConfigurationReader, SyntaxErrorIsTheCompileError)
{
    try
    {
        read("width = = 3");
        FAIL() << "no error";
    }
    catch (const lua::LuaException& e)
    {
        // The LuaException carries the Lua compiler's own error text.
        EXPECT_NE(std::string::npos, std::string(e.what()).find("unexpected symbol")) << e.what();
    }
}

TEST_F(ConfigurationReader, PrecompiledChunkIsRefused)
{
    // Starts with the binary-chunk signature, so the file is loaded as a precompiled chunk. The
    // test expects that to be refused with a LuaException instead of being run.
    EXPECT_THROW(read(std::string("\x1bLua") + std::string(20, '\0')), lua::LuaException);
}

} // namespace
