#include "writegame/GameFolderWriter.h"

#include "LuaFileReader.h"
#include "game/Sprite.h"
#include "game/SpriteSheet.h"
#include "io/DataFolders.h"
#include "lang/Exception.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"
#include "support/ChildProcess.h"
#include "support/FakeContext.h"
#include "support/ImageFixtures.h"
#include "support/TempFolder.h"
#include "writegame/FolderKeys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using writegame::FolderKeys;
using writegame::GameFolderWriter;

namespace
{

const char* const SETTINGS =
    "name = Little Game\npublisher = Me\nproduct = Little\nwidth = 320\nheight = 200\n";
const char* const FRAMES = "# frames\nSHIP 0 0 16 8 8 4\nROCK 16 0 48 32 -2 40\n";

class GameFolderWriterTest : public ::testing::Test
{
protected:
    GameFolderWriterTest() : source(root.file("src")), game(root.file("game")), effects(root.file("fx"))
    {
        put("game.txt", SETTINGS);
        put("scripts/gamelogic.lua", "answer = 42\n");
        put("scripts/starLimits.lua", "level1 = {1, 2, 3}\n");
        put("levels/one.lua", "filename = 'one.lua'\nobjects = {}\n");
        test::PngFixture png;
        png.width = 64;
        png.height = 32;
        png.pixels.assign(64 * 32 * 3, 0x7F);
        const test::Bytes image = test::makePng(png);
        put("images/sheet.png", std::string(image.begin(), image.end()));
        put("images/sheet.frames", FRAMES);
        put("sounds/beep.wav", std::string("RIFF\0\0\0\0WAVE", 12));
        put(".notes", "not part of the game");
        test::writeFile(effects + "/sprite.fx", "technique t {}\n");
        test::writeFile(effects + "/sprite.vs", "void main() {}\n");
    }

    void put(const std::string& name, const std::string& text) { test::writeFile(source + "/" + name, text); }

    void write() { GameFolderWriter(source, game, effects).write(); }

    /// The message of a failed write, or "" when it succeeds.
    std::string faultOfWrite()
    {
        try
        {
            write();
        }
        catch (const lang::Exception& e)
        {
            return e.what();
        }
        return std::string();
    }

    /// Every file of the game folder and its bytes.
    std::map<std::string, std::string> snapshot() const
    {
        std::map<std::string, std::string> files;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(game))
            if (e.is_regular_file())
                files[e.path().lexically_relative(game).generic_string()] = test::readFile(e.path().string());
        return files;
    }

    std::string key(const std::string& entry) const
    {
        return FolderKeys::fromConfig(test::readFile(game + "/config.lua"), entry, "config.lua");
    }

    test::TempFolder root;
    std::string source;
    std::string game;
    std::string effects;
};

TEST_F(GameFolderWriterTest, EveryKindOfSourceIsWrittenAsTheGameReadsIt)
{
    write();
    const std::vector<uint8_t> scriptKey = FolderKeys::bytes(key("scriptDataKey"));
    ASSERT_EQ(32u, scriptKey.size());
    ASSERT_EQ(64u, key("saveDataKey").size());

    const std::map<std::string, std::string> files = snapshot();
    std::vector<std::string> names;
    for (const auto& f : files)
        names.push_back(f.first);
    EXPECT_EQ((std::vector<std::string>{"config.lua", "images/sheet.dat", "images/sheet.png",
                                        "levels/one.lua", "scripts/gamelogic.lua", "scripts/starLimits.lua",
                                        "shaders/gl/sprite.fx", "shaders/gl/sprite.vs", "sounds/beep.wav"}),
              names);
    EXPECT_EQ(test::readFile(source + "/images/sheet.png"), files.at("images/sheet.png"));
    EXPECT_EQ(test::readFile(source + "/sounds/beep.wav"), files.at("sounds/beep.wav"));
    EXPECT_EQ(test::readFile(effects + "/sprite.vs"), files.at("shaders/gl/sprite.vs"));

    // Scripts and levels through the game's own reading steps.
    lua::LuaState state;
    auto cipher = [&](const std::string& name)
    {
        const std::string bytes = files.at(name);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    };
    EXPECT_NE(test::readFile(source + "/scripts/gamelogic.lua"), files.at("scripts/gamelogic.lua"));
    lua::LuaTable logic(&state);
    LuaFileReader::load(scriptKey, cipher("scripts/gamelogic.lua"), logic, "gamelogic.lua");
    EXPECT_EQ(42.0f, logic.getNumber("answer"));
    lua::LuaTable level = LuaFileReader::readLevel(&state, scriptKey, cipher("levels/one.lua"), "one.lua");
    EXPECT_TRUE(level.isTable("objects"));

    // The sprite container through the game's own reader.
    const std::string savedBundle = io::getBundlePath();
    io::setBundlePath(game);
    lang::Ptr<test::FakeContext> context(new test::FakeContext);
    lang::Ptr<game::SpriteSheet> sheet(new game::SpriteSheet("images/sheet.dat", context.get()));
    io::setBundlePath(savedBundle);
    EXPECT_EQ(std::vector<std::string>{"context.createImage(images/sheet.png)"},
              context->log.callsStartingWith("context.createImage"));
    ASSERT_EQ(2u, sheet->getSprites().size());
    const game::Sprite* rock = sheet->getSprite("ROCK");
    ASSERT_NE(nullptr, rock);
    EXPECT_EQ(16, rock->getX());
    EXPECT_EQ(0, rock->getY());
    EXPECT_EQ(48, rock->getWidth());
    EXPECT_EQ(32, rock->getHeight());
    EXPECT_EQ(-2, rock->getPivotX());
    EXPECT_EQ(40, rock->getPivotY());
    ASSERT_NE(nullptr, sheet->getSprite("SHIP"));
    EXPECT_EQ(8, sheet->getSprite("SHIP")->getPivotX());
}

TEST_F(GameFolderWriterTest, AFolderKeepsItsKeysAcrossWritesAndANewFolderGetsItsOwn)
{
    write();
    const std::string scriptKey = key("scriptDataKey");
    const std::string saveKey = key("saveDataKey");
    EXPECT_NE(scriptKey, saveKey);

    put("scripts/gamelogic.lua", "answer = 43\n");
    write();
    EXPECT_EQ(scriptKey, key("scriptDataKey"));
    EXPECT_EQ(saveKey, key("saveDataKey"));
    lua::LuaState state;
    lua::LuaTable logic(&state);
    const std::string bytes = test::readFile(game + "/scripts/gamelogic.lua");
    LuaFileReader::load(FolderKeys::bytes(scriptKey), std::vector<uint8_t>(bytes.begin(), bytes.end()), logic,
                        "x");
    EXPECT_EQ(43.0f, logic.getNumber("answer"));

    game = root.file("other");
    write();
    EXPECT_NE(scriptKey, key("scriptDataKey"));
    EXPECT_NE(saveKey, key("saveDataKey"));
}

TEST_F(GameFolderWriterTest, AFaultNamesTheFileAndLeavesTheOldFolderAsItWas)
{
    write();
    const std::map<std::string, std::string> before = snapshot();
    const std::string src = fs::weakly_canonical(source).string();
    struct Case
    {
        const char* name;
        std::function<void()> spoil;
        std::string message;
    };
    const Case cases[] = {
        {"settings line", [&] { put("game.txt", std::string(SETTINGS) + "widht = 3\n"); },
         src + "/game.txt:6: unknown entry 'widht'"},
        {"frame line", [&] { put("images/sheet.frames", std::string(FRAMES) + "SHIP 0 0 1 1 0 0\n"); },
         src + "/images/sheet.frames:4: frame 'SHIP' is named twice"},
        {"frame outside the image", [&] { put("images/sheet.frames", "BIG 0 0 65 1 0 0\n"); },
         src + "/images/sheet.frames:1: frame 'BIG' reaches past the image of 64x32 pixels"},
        {"script syntax", [&] { put("scripts/new.lua", "x = 1\ny = = 2\n"); },
         src + "/scripts/new.lua:2: unexpected symbol near '='"},
        {"precompiled script", [&] { put("levels/two.lua", "\x1bLuaQ"); },
         src + "/levels/two.lua: a precompiled chunk; the game loads Lua source text only"},
        {"frames without image", [&] { put("images/more.frames", "A 0 0 1 1 0 0\n"); },
         src + "/images/more.frames: its image " + src + "/images/more.png is missing"},
        {"image that is no PNG", [&] { put("images/sheet.png", "GIF89a"); },
         src + "/images/sheet.png: not a readable PNG image: "},
        {"config among the sources", [&] { put("config.lua", "name = 'x'\n"); },
         src + "/config.lua: config.lua is written from game.txt; put the settings there"},
        {"two sources of one file", [&] { put("images/sheet.dat", "old"); },
         src + "/images/sheet.frames: images/sheet.dat is written from another source as well"},
        {"no effects", [&] { fs::remove_all(effects); }, effects + ": not a folder of effect files"},
        {"no settings", [&] { fs::remove(source + "/game.txt"); },
         src + "/game.txt: missing; the settings of the game (name, publisher, product, ...)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::TempFolder keep;
        fs::copy(source, keep.file("src"), fs::copy_options::recursive);
        fs::copy(effects, keep.file("fx"), fs::copy_options::recursive);
        c.spoil();
        const std::string fault = faultOfWrite();
        EXPECT_EQ(c.message, fault.substr(0, c.message.size())) << fault;
        EXPECT_EQ(before, snapshot());
        fs::remove_all(source);
        fs::remove_all(effects);
        fs::copy(keep.file("src"), source, fs::copy_options::recursive);
        fs::copy(keep.file("fx"), effects, fs::copy_options::recursive);
    }
    EXPECT_EQ("", faultOfWrite());
}

TEST_F(GameFolderWriterTest, OnlyANewEmptyOrGameFolderIsWrittenOver)
{
    test::writeFile(game + "/notes.txt", "mine");
    EXPECT_EQ(game + ": holds files but no config.lua; give a new or empty folder, or a game folder",
              faultOfWrite());
    EXPECT_EQ("mine", test::readFile(game + "/notes.txt"));
    EXPECT_FALSE(test::exists(game + "/scripts"));

    game = source + "/build";
    EXPECT_EQ(game + ": the game folder and the source folder " + source + " must not hold each other",
              faultOfWrite());
    game = root.getPath();
    EXPECT_NE(std::string::npos, faultOfWrite().find("must not hold each other"));

    game = root.file("empty");
    fs::create_directories(game);
    EXPECT_EQ("", faultOfWrite());
}

TEST_F(GameFolderWriterTest, TheProgramPrintsItsUsageOrTheFaultAndExitsNonZero)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string output;
    };
    const Case cases[] = {
        {"no arguments", {}, 2, "usage: write_game [--effects <folder>] <source folder> <game folder>\n"},
        {"one folder", {source}, 2, "usage: write_game"},
        {"three folders", {source, game, game}, 2, "usage: write_game"},
        {"unknown option", {"--fast", source, game}, 2, "usage: write_game"},
        {"effects without folder", {source, game, "--effects"}, 2, "usage: write_game"},
        {"a fault",
         {"--effects", root.file("none"), source, game},
         1,
         "write_game: " + root.file("none") + ": not a folder of effect files\n"},
        {"a write", {"--effects", effects, source, game}, 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = {WRITE_GAME};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        test::ChildProcess program(arguments, {}, root.getPath(), root.file("stderr.txt"));
        ASSERT_TRUE(program.wait(60));
        EXPECT_EQ(c.status, program.exitStatus());
        const std::string output = test::readFile(root.file("stderr.txt"));
        EXPECT_EQ(c.output, output.substr(0, c.output.size())) << output;
        if (c.output.empty())
        {
            EXPECT_EQ("", output);
        }
    }
    EXPECT_TRUE(test::exists(game + "/config.lua"));
}

} // namespace
