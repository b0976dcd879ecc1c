/*
 * Tests the Lua-facing file, level, directory and online-check functions of GameLua, and
 * LevelCheck's parsing and HTTP handling. The fixture routes exception reports to a counter, moves
 * the working directory into the harness's temporary "base" folder, mounts the bundle levels,
 * writes the particle and block scripts, and only then starts the Lua state. TearDown puts the
 * directory back. Tests drive the game by running Lua text, then inspect the error log, the report
 * counter, files on disk and the physics world. The path tests check that names leaving their
 * folder or holding a zero byte are refused before any file changes, while rooted names land below
 * their folder.
 */
#include "SceneTestSupport.h"

#include "ContactHandler.h"
#include "LevelCheck.h"
#include "LuaFileReader.h"

#include "io/ByteArrayInputStream.h"
#include "io/IOException.h"
#include "io/URI.h"
#include "io/VFS.h"
#include "lang/Exception.h"
#include "lang/Log.h"
#include "lang/Mutex.h"
#include "lang/ReportException.h"
#include "lua/LuaException.h"
#include "support/ChildProcess.h"
#include "support/HttpTestServer.h"

#include "support/FileSizeLimit.h"
#include "util/AES.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace test;

namespace
{

// Counts reports shown through countReport. It is a file-scope global shared by every test, so
// SetUp and each loop case reset it before counting.
int presented = 0;
std::string lastReport;

// Keeps the last message and answers Ignore, so the game goes on after a report. This lets a test
// run later Lua statements, such as `after = true`, and check the state left behind.
lang::ReportChoice countReport(const char*, const char* message)
{
    ++presented;
    lastReport = message;
    return lang::ReportChoice::Ignore;
}

// The smallest particle script the tests need: fillWorld spawns "splash" particles, and tests read
// lifeTime 5 back through particleTable.
const char* PARTICLES = "particles = { splash = { sprites = {'P1'}, lifeTime = 5, emitter_box = {} } }";
const char* BLOCKS = "themes = {}";

class GameLuaLevelsTest : public SceneFixture
{
protected:
    void SetUp() override
    {
        // Installed before start() so that any report raised by the scripts is counted instead of
        // handled the default way.
        lang::setExceptionPresenter(&countReport);
        presented = 0;
        // Plain saves go under the application's path, empty here: the
        // working directory, which the tests move into the temporary folder.
        previousDirectory = std::filesystem::current_path();
        // current_path throws if the folder is missing, so the folder is created first.
        std::filesystem::create_directories(harness.folder.file("base"));
        std::filesystem::current_path(harness.folder.file("base"));
        // Makes names like '/levels/level3' in loadLevel find the files that writeLevel puts under
        // levels/.
        io::mount(io::URI("bundle:///levels/"), "/levels/");
        harness.writeData("scripts/particles.lua", PARTICLES);
        harness.writeData("scripts/blocks.lua", BLOCKS);
        // scriptPath 'scripts' is where loadParticleFile looks for particles.lua, as written just
        // above.
        start("scriptPath = 'scripts' deadBlocks = {}");
    }

    // Restores the directory saved in SetUp, so the next test does not start inside this test's
    // temporary folder.
    void TearDown() override { std::filesystem::current_path(previousDirectory); }

    GameLua& game() { return *harness.game; }

    std::filesystem::path previousDirectory;

    std::vector<std::string> errors()
    {
        // Takes the messages rather than copying them, so each call returns only the ERROR lines
        // logged since the previous take.
        return log.takeMessages(lang::log::ERROR);
    }

    /// The message of the exception that `code` raises, or "<no exception>".
    std::string errorOf(const std::string& code)
    {
        // Only lang::Exception becomes a message. Any other exception leaves the test and fails
        // it, so a wrong exception type is not mistaken for a refusal.
        try
        {
            run(code);
        }
        catch (const lang::Exception& e)
        {
            return e.what();
        }
        return "<no exception>";
    }

    void writeLevel(const std::string& file, const std::string& text)
    {
        harness.writeData("levels/" + file, text);
    }

    /// A world with two boxes joined, particles and trails.
    void fillWorld()
    {
        // Gives every value that expectClearedWorld checks a non-default setting: two bodies, a
        // joint record, five particles, limits 3, 0.2 and 7, a trajectory and a max translation of
        // 5. A later check can then prove that loadLevel reset each one.
        harness.addBox("a", 0, 0, 1, 1, 1);
        harness.addBox("b", 2, 0, 1, 1, 1);
        run("objects.joints = {} createJoint({type = 1, name = 'j', end1 = 'a', end2 = 'b'})");
        run("loadParticleFile()");
        particles().addParticles("splash", 5, 0, -10, 1, 1, 0, true, false);
        run("particles.setSoftLimit(3, 0.2) particles.setHardLimit(7) startNewTrajectory() addToTrajectory(1, 3, 4)");
        b2SetMaxTranslation(5.0f);
    }

    void expectClearedWorld()
    {
        // Values that loading a level leaves behind, set against fillWorld's. The soft limit goes
        // from 3 to 40, the factor from 0.2 to 0.5, the hard limit from 7 to 125 and the max
        // translation from 5 to 2. Both the loading flag and the lists must be cleared.
        EXPECT_EQ(0, game().getWorld()->GetBodyCount());
        EXPECT_TRUE(game().getJointRecords().empty());
        EXPECT_TRUE(game().getDestroyLinks().empty());
        EXPECT_TRUE(particles().getInGame().empty());
        EXPECT_TRUE(particles().getLevel().empty());
        EXPECT_EQ(40, particles().getSoftLimit());
        EXPECT_EQ(0.5f, particles().getSoftFactor());
        EXPECT_EQ(125, particles().getHardLimit());
        EXPECT_FALSE(game().isLevelLoading());
        EXPECT_EQ(2.0f, b2GetMaxTranslation());
    }
};

TEST_F(GameLuaLevelsTest, EveryFileLevelAndSceneFunctionIsPublished)
{
    const char* names[] = {"loadLuaFile", "loadLuaFileToObject", "checkForLuaFile", "loadParticleFile",
                           "saveLuaFile", "loadLevel", "saveLevel", "checkLevelAvailabilityOnline",
                           "getOnlineCheckStatus", "createDirectory", "checkDirectory", "setTheme",
                           "createThemeSprite", "removeThemeSprite", "modifyThemeSprite", "setThemeRectColour",
                           "setThemeForegroundOffsetY", "drawBackgroundNative", "drawForegroundNative",
                           "drawLayer", "drawRect", "drawTexturedRect", "drawLine2D", "drawRectLines",
                           "drawBoxNative", "drawUITextNative", "clipText"};
    for (const char* name : names)
    {
        // Names the function being checked, so a failure points to the missing name.
        SCOPED_TRACE(name);
        EXPECT_EQ("function", eval(std::string("_G.type(") + name + ")"));
    }
}

TEST_F(GameLuaLevelsTest, DataFilesLoadIntoTablesObjectsAndTheGameLuaTable)
{
    harness.writeData("data/values.lua", "a = 1 b = 'two'");
    // A non-empty second argument loads the file into a global table of that name. An empty one
    // loads the values straight into the globals, as the two evals check.
    run("loadLuaFile('data/values.lua', 't') loadLuaFile('data/values.lua', '')");
    EXPECT_EQ("1 two", eval("t.a .. ' ' .. t.b"));
    EXPECT_EQ("1 two", eval("a .. ' ' .. b"));

    // The same rule holds for an object: 'k' makes target.k, and '' puts the values on target
    // itself.
    run("target = {} loadLuaFileToObject('data/values.lua', target, 'k') loadLuaFileToObject('data/values.lua', target, '')");
    EXPECT_EQ("1", eval("target.k.a"));
    // The chunk loaded into target.k sees `gamelua` as the caller's `this`, `_G` as the real
    // globals, and `this` as its own table.
    EXPECT_EQ("true true true", eval("_G.tostring(target.k.gamelua == this) .. ' ' .. _G.tostring(target.k._G == _G)"
                                     " .. ' ' .. _G.tostring(target.k.this == target.k)"));
    EXPECT_EQ("two", eval("target.b"));

    run("loadParticleFile()");
    EXPECT_EQ("5", eval("particleTable.particles.splash.lifeTime"));
    EXPECT_EQ("true false", eval("_G.tostring(checkForLuaFile('data/values.lua')) .. ' ' .. "
                                 "_G.tostring(checkForLuaFile('data/none.lua'))"));
    // Successful loads and a failed checkForLuaFile must not raise any report.
    EXPECT_EQ(0, presented);
}

TEST_F(GameLuaLevelsTest, UnreadableDataFilesLogReportAndLoadNothing)
{
    struct Case
    {
        const char* name;
        std::function<void(const std::string&)> write;
    };
    // A short alias for the harness, captured by reference in the case lambdas below.
    auto& h = harness;
    // The cases are a missing file, 17 bytes (not a whole number of 16-byte AES blocks), text
    // encrypted with the save key instead of the script key, and a precompiled chunk. Each must be
    // refused the same way.
    const Case cases[] = {
        {"missing", [](const std::string&) {}},
        {"17 bytes", [&](const std::string& p) { writeFile(h.folder.file(p), std::string(17, 'x')); }},
        {"another key",
         [&](const std::string& p) { writeFile(h.folder.file(p), encryptText(keyBytes(saveKeyText()), "a = 1")); }},
        {"precompiled", [&](const std::string& p) { h.writeData(p, "\x1bLua\x51 junk"); }},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets its own file, so no case can read what an earlier case wrote.
        std::string path = "data/bad" + std::to_string(index++) + ".lua";
        c.write(path);
        // Drops earlier log lines, so errors() compares only this case's messages.
        log.take();
        presented = 0;
        // t and a are cleared first, so values left by a previous case cannot satisfy the nil
        // checks. `after = true` proves the script keeps running after both failed loads.
        run("t = nil a = nil loadLuaFile('" + path + "', 't') loadLuaFile('" + path + "', '') after = true");
        EXPECT_EQ((std::vector<std::string>{"Unable to load lua file " + path + "\n",
                                            "Unable to load lua file " + path + "\n"}),
                  errors());
        // Two failed calls give two reports, one for each.
        EXPECT_EQ(2, presented);
        EXPECT_EQ("nil nil true", eval("_G.tostring(t) .. ' ' .. _G.tostring(a) .. ' ' .. _G.tostring(after)"));
    }
}

TEST_F(GameLuaLevelsTest, APlainCopyOfADataFileIsReportedByNameAsNotEncrypted)
{
    // Plain text of whole blocks passes the padding check once in 16 keys
    // or texts and decrypts into noise: find such a text for the test key.
    std::string noise;
    // Tries up to 4000 texts and stops at the first one that decrypts without error. The test is
    // aborted below if none is found.
    for (int i = 0; noise.empty() && i < 4000; ++i)
    {
        // The last block decides the padding: the number varies it.
        const std::string number = std::to_string(i);
        // Always 32 bytes, exactly two blocks: 8 characters of "a = 1 --", then 23 characters of
        // padding and number, then the newline. For example, i = 7 gives 22 x's, then "7", then
        // "\n".
        const std::string text = "a = 1 --" + std::string(23 - number.size(), 'x') + number + "\n";
        std::vector<uint8_t> cipher(text.begin(), text.end()), plain;
        // decrypt returns true only when the padding check passes. Such a text decrypts into noise
        // instead of failing outright.
        if (util::AES(keyBytes(scriptKeyText()), util::KEYLENGTH_FROM_KEY).decrypt(cipher, plain))
            noise = text;
    }
    ASSERT_FALSE(noise.empty());

    struct Case
    {
        const char* name;
        std::string text;
        const char* call;
    };
    // "a = 1\n" is 6 bytes, not a whole block, so it fails in a different way from the noise text.
    // Both kinds must produce the same single report, which names the file.
    const Case cases[] = {
        {"odd length into a table", "a = 1\n", "loadLuaFile(P, 't')"},
        {"odd length into the game", "a = 1\n", "loadLuaFile(P, '')"},
        {"odd length into an object", "a = 1\n", "loadLuaFileToObject(P, {}, 'k')"},
        {"noise into a table", noise, "loadLuaFile(P, 't')"},
        {"noise into an object", noise, "loadLuaFileToObject(P, {}, '')"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        writeFile(harness.folder.file("data/plain.lua"), c.text);
        presented = 0;
        lastReport.clear();
        // P is a local of this one chunk, so each call string can use it.
        run("local P = 'data/plain.lua' " + std::string(c.call));
        EXPECT_EQ(1, presented);
        EXPECT_EQ("data/plain.lua is not encrypted with the game folder's scriptDataKey (a plain or foreign "
                  "copy); write the game folder from its plain sources with write_game",
                  lastReport);
    }
}

TEST_F(GameLuaLevelsTest, LevelsLoadOnlyUnderTheirOwnFileName)
{
    // Only level3 names its own file. level5 names another file, and level6 holds a precompiled
    // header.
    writeLevel("level3.lua", "filename = 'level3.lua' blocks = 3");
    writeLevel("level5.lua", "filename = 'level4.lua'");
    writeLevel("level6.lua", "\x1bLua");
    fillWorld();
    // The name is given without ".lua". The file written as level3.lua is the one that loads.
    run("loadLevel('/levels/level3', '')");
    EXPECT_EQ("3", eval("loadedObjects.blocks"));
    EXPECT_TRUE(errors().empty());
    expectClearedWorld();

    struct Case
    {
        const char* call;
    };
    // The cases are a file naming another file, a non-empty second argument, a precompiled file
    // and a missing file. Each is a distinct way to fail.
    const Case cases[] = {{"loadLevel('/levels/level5', '')"},
                          {"loadLevel('/levels/level3', '0123456789')"},
                          {"loadLevel('/levels/level6', '')"},
                          {"loadLevel('/levels/none', '')"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        // The world is filled again before each attempt, so expectClearedWorld shows that even a
        // failed load clears it.
        fillWorld();
        log.take();
        run(c.call);
        EXPECT_EQ(std::vector<std::string>{"Unable to load level.\n"}, errors());
        // loadedObjects still holds the earlier level3 load, so a failed load does not replace it.
        EXPECT_EQ("3", eval("loadedObjects.blocks"));
        expectClearedWorld();
    }
}

TEST_F(GameLuaLevelsTest, ALevelUnderAnotherNameLogsWhatItHolds)
{
    struct Case
    {
        const char* name;
        const char* text;
        const char* held;
    };
    // What the file held is shown in the warning. A zero byte appears escaped as \0. A missing
    // filename and a non-string filename are described in words.
    const Case cases[] = {
        {"a copy of another level", "filename = 'level4.lua'", "filename = 'level4.lua'"},
        {"a name with a zero byte", "filename = 'level5.lua\\0x'", "filename = 'level5.lua\\0x'"},
        {"no name", "blocks = 3", "it sets no filename"},
        {"a table", "filename = {}", "its filename is not a string"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        writeLevel("level5.lua", c.text);
        log.take();
        run("loadLevel('/levels/level5', '')");
        const std::string logged =
            std::string("Created Throwable( \"The level in level5.lua names another file: ") + c.held + "\" )";
        const std::vector<std::string> warnings = log.takeMessages(lang::log::WARNING);
        // The expected line is searched for among all warnings, because other warnings may be
        // logged with it. On failure the full list is printed.
        EXPECT_NE(warnings.end(), std::find(warnings.begin(), warnings.end(), logged))
            << "missing: " << logged << "\nlogged:\n"
            << ::testing::PrintToString(warnings);
    }
}

// Calls loadLevel from inside the physics contact callback and counts each refusal. Only
// lua::LuaException counts as a refusal; any other exception leaves stepWorld.
class LoadingHandler : public ContactHandler
{
public:
    explicit LoadingHandler(GameLua& game) : game(game) {}
    void beginContact(b2Contact*) override
    {
        try
        {
            game.loadLevel("/levels/level3", "");
        }
        catch (const lua::LuaException&)
        {
            ++refused;
        }
    }
    void endContact(b2Contact*) override {}
    void preSolve(b2Contact*, const b2Manifold*) override {}
    bool shouldCollide(b2Fixture*, b2Fixture*) override { return true; }

    GameLua& game;
    int refused = 0;
};

TEST_F(GameLuaLevelsTest, LoadLevelFromAContactCallbackIsRefused)
{
    writeLevel("level3.lua", "filename = 'level3.lua'");
    harness.addBox("a", 0, 0, 1, 1, 1);
    // The boxes are 1 wide and 0.5 apart, so they overlap and the first step reports a contact.
    harness.addBox("b", 0.5f, 0, 1, 1, 1);
    LoadingHandler handler(game());
    game().setContactHandler(&handler);
    game().stepWorld(GameLua::PHYSICS_STEP);
    // The handler is a local variable, so it is unhooked before the test ends.
    game().setContactHandler(nullptr);
    EXPECT_GT(handler.refused, 0);
    // Both bodies and both physics objects remain. A load that went through would have cleared
    // them, as expectClearedWorld shows elsewhere.
    EXPECT_EQ(2, game().getWorld()->GetBodyCount());
    EXPECT_EQ(2u, game().getPhysicsObjects().size());
}

/// The table in the Lua text `text`, loaded as the game's readers do.
lua::LuaTable loadText(lua::LuaState* state, const std::string& text)
{
    lua::LuaTable table(state);
    // The size is cast to int, so the text must fit in an int.
    io::ByteArrayInputStream in(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
    table.load(in);
    return table;
}

TEST_F(GameLuaLevelsTest, SavedTablesReadBackEqual)
{
    // The C++ escapes give Lua '\\' and '\n', so the stored string holds a quote, one backslash
    // and a newline, all of which must survive saving.
    run("t = { s = 'say \"hi\"\\\\ and\\nmore', n = 1234567, f = 0.1, nested = { 1, 2 } } notATable = 3");
    // true saves encrypted, read back with readSave; false writes plain text into the working
    // directory, which is base. A name that is not a table writes no file.
    run("saveLuaFile('crypt.lua', 't', true) saveLuaFile('plain.lua', 't', false) saveLuaFile('none.lua', 'notATable', false)");
    for (const std::string& text : {harness.readSave("crypt.lua"), readFile(harness.folder.file("base/plain.lua"))})
    {
        lua::LuaTable t = loadText(harness.state.get(), text);
        EXPECT_EQ("say \"hi\"\\ and\nmore", t.getString("s"));
        // Numbers are compared as floats: 1234567 is exact in a float, and 0.1 must read back as
        // the same float.
        EXPECT_EQ(1234567.0f, t.getNumber("n"));
        EXPECT_EQ(0.1f, t.getNumber("f"));
        EXPECT_EQ(2.0f, t.getTable("nested").getNumber(2));
    }
    EXPECT_FALSE(std::filesystem::exists(harness.folder.file("base/none.lua")));
}

TEST_F(GameLuaLevelsTest, SaveLevelKeepsTheTypedKeysAndTheWorldFields)
{
    // Typed keys that hold the wrong type are set on purpose: theme as a number and waterLevel as
    // a string. The extra key and the non-table world entry "skipped" test what is dropped.
    run("objects.theme = 5 objects.physicsToWorld = 1234567 objects.joints = {} objects.waterLevel = '3'"
        " objects.doNotWaitForMovingObjects = true objects.extra = 1"
        " objects.world = { a = { x = 1, y = 2, angle = 0.5, name = 'a', definition = 'box', owner = 2, other = 9 },"
        " [7] = { startNumber = 4, name = 5 }, skipped = 3 }"
        " saveLevel('lv')");
    // saveLevel('lv') writes the plain file lv.lua, so readFile is used here, not readSave.
    lua::LuaTable d = loadText(harness.state.get(), readFile(harness.folder.file("base/lv.lua")));
    // A theme of the wrong type is left out of the file rather than converted.
    EXPECT_FALSE(d.isString("theme") || d.isNumber("theme"));
    EXPECT_EQ(1234567.0f, d.getNumber("physicsToWorld"));
    EXPECT_TRUE(d.isTable("joints"));
    EXPECT_FALSE(d.isNumber("waterLevel") || d.isString("waterLevel"));
    EXPECT_TRUE(d.getBoolean("doNotWaitForMovingObjects"));
    EXPECT_FALSE(d.isNumber("extra"));
    EXPECT_FALSE(d.isString("filename"));
    lua::LuaTable a = d.getTable("world").getTable("a");
    EXPECT_EQ(1.0f, a.getNumber("x"));
    EXPECT_EQ(2.0f, a.getNumber("y"));
    EXPECT_EQ(0.5f, a.getNumber("angle"));
    EXPECT_EQ("box", a.getString("definition"));
    EXPECT_EQ(2.0f, a.getNumber("owner"));
    EXPECT_FALSE(a.isNumber("other"));
    // The integer key 7 reads back under the string "7". With no name string, name reads back
    // empty, x reads 0 and there is no owner.
    lua::LuaTable seven = d.getTable("world").getTable("7");
    EXPECT_EQ(4.0f, seven.getNumber("startNumber"));
    EXPECT_EQ("", seven.getString("name"));
    EXPECT_EQ(0.0f, seven.getNumber("x"));
    EXPECT_FALSE(seven.isNumber("owner"));
    EXPECT_FALSE(d.getTable("world").isTable("skipped"));
}

using test::withFileSizeLimit;

TEST_F(GameLuaLevelsTest, AFailedPlainSaveKeepsTheOldFileAndThrowsIOException)
{
    const std::string old = "old = 'kept'\n";
    writeFile(harness.folder.file("base/plain.lua"), old);
    writeFile(harness.folder.file("base/lv.lua"), old);
    // Both payloads are 5000 characters, well past the 1024-byte file-size limit used below, so
    // the write must fail partway.
    run("t = { big = _G.string.rep('x', 5000) } objects.theme = _G.string.rep('y', 5000)");
    for (const char* call : {"saveLuaFile('plain.lua', 't', false)", "saveLevel('lv')"})
    {
        SCOPED_TRACE(call);
        // Any other std::exception is turned into its message, so a wrong exception type shows up
        // in the failed comparison.
        std::string outcome = withFileSizeLimit(1024,
                                                [&]() -> std::string
                                                {
                                                    try
                                                    {
                                                        run(call);
                                                        return "no exception";
                                                    }
                                                    catch (const io::IOException&)
                                                    {
                                                        return "IOException";
                                                    }
                                                    catch (const std::exception& e)
                                                    {
                                                        return e.what();
                                                    }
                                                });
        EXPECT_EQ("IOException", outcome);
    }
    // The old contents must survive the failed writes.
    EXPECT_EQ(old, readFile(harness.folder.file("base/plain.lua")));
    EXPECT_EQ(old, readFile(harness.folder.file("base/lv.lua")));
    // No file with ".tmp" in its name may be left in base after the failed saves.
    for (const auto& entry : std::filesystem::directory_iterator(harness.folder.file("base")))
        EXPECT_EQ(std::string::npos, entry.path().string().find(".tmp")) << entry.path();
}

TEST_F(GameLuaLevelsTest, DirectoriesAreMadeOneLevelAndCheckedAsWritten)
{
    // A repeated createDirectory is accepted. 'missing/child' creates nothing, because the parent
    // folder is missing.
    run("createDirectory('made') createDirectory('made') createDirectory('missing/child')");
    EXPECT_TRUE(std::filesystem::is_directory(harness.folder.file("base/made")));
    EXPECT_FALSE(std::filesystem::exists(harness.folder.file("base/missing")));
    // An absolute name is refused even where the folder exists.
    run("r1 = checkDirectory('') r2 = checkDirectory('" + harness.folder.file("base/made") +
        "') r3 = checkDirectory('made') r4 = checkDirectory('nothing')");
    EXPECT_EQ("false false true false", eval("_G.tostring(r1) .. ' ' .. _G.tostring(r2) .. ' ' .. "
                                             "_G.tostring(r3) .. ' ' .. _G.tostring(r4)"));
}

TEST_F(GameLuaLevelsTest, NamesOutsideTheirFolderAreRefusedBeforeAnythingIsOpened)
{
    // The data folder is the working directory, as in the game; the victim
    // lies beside it and beside the writable folder, and reads as a level
    // and as a data file.
    io::setBundlePath(harness.folder.file("base"));
    const std::string victim = harness.folder.file("victim.lua");
    // The victim is encrypted with the script key, so a read that reached it would succeed and set
    // `stolen`.
    const std::string old = encryptText(keyBytes(scriptKeyText()), "filename = 'victim.lua' stolen = 1");
    writeFile(victim, old);
    harness.addBox("a", 0, 0, 1, 1, 1);
    run("t = { x = 1 } objects.theme = 'kept'");

    struct Refused
    {
        const char* function;
        std::string name;
        const char* rest; // the arguments after the name
    };
    const Refused refused[] = {
        {"saveLuaFile", "../victim.lua", ", 't', false"},
        {"saveLuaFile", "/../victim.lua", ", 't', false"},
        {"saveLuaFile", "../victim.lua", ", 't', true"},
        {"saveLuaFile", "/../victim.lua", ", 't', true"},
        {"saveLevel", "../victim", ""},
        {"saveLevel", "/levels/../../victim", ""},
        {"createDirectory", "../made", ""},
        {"createDirectory", "/../made", ""},
        {"captureScreen", "../shot.png", ""},
        {"captureScreen", "/../shot.png", ""},
        {"loadLevel", "/levels/../../victim", ", ''"},
        {"loadLevel", "levels/../../victim", ", ''"},
    };
    for (const Refused& r : refused)
    {
        const std::string call = std::string(r.function) + "('" + r.name + "'" + r.rest + ")";
        SCOPED_TRACE(call);
        const std::string message = errorOf(call);
        const std::string refusal =
            std::string(r.function) + ": \"" + r.name + "\" is not a name inside its folder";
        // The message only has to contain the refusal; errorOf may return more text around it.
        EXPECT_NE(std::string::npos, message.find(refusal)) << message;
    }
    EXPECT_EQ(old, readFile(victim));
    EXPECT_FALSE(exists(harness.folder.file("made")));
    std::string shot;
    // captureScreen left no screenshot request behind.
    EXPECT_FALSE(game().takeScreenshotRequest(shot));
    // The single box remains, and loadedObjects stays nil: loadLevel was refused before it cleared
    // the world or loaded anything.
    EXPECT_EQ(1, game().getWorld()->GetBodyCount());
    EXPECT_EQ("nil", eval("loadedObjects"));

    const std::string checks = "_G.tostring(checkForLuaFile('../victim.lua')) .. ' ' .. "
                               "_G.tostring(checkForLuaFile('levels/../../victim.lua')) .. ' ' .. "
                               "_G.tostring(checkDirectory('..')) .. ' ' .. "
                               "_G.tostring(checkDirectory('/..'))";
    // The check functions answer false for escaping names instead of raising.
    EXPECT_EQ("false false false false", eval(checks));

    const std::pair<const char*, const char*> loads[] = {
        {"loadLuaFile", "loadLuaFile('../victim.lua', 'got')"},
        {"loadLuaFileToObject", "target = {} loadLuaFileToObject('../victim.lua', target, '')"},
    };
    for (const auto& load : loads)
    {
        SCOPED_TRACE(load.second);
        log.take();
        presented = 0;
        run(load.second);
        // The loaders log the failure and report the refusal instead of raising, and the report
        // names the loader.
        EXPECT_EQ(std::vector<std::string>{"Unable to load lua file ../victim.lua\n"}, errors());
        EXPECT_EQ(1, presented);
        EXPECT_EQ(std::string(load.first) + ": \"../victim.lua\" is not a name inside its folder",
                  lastReport);
    }
    EXPECT_EQ("nil nil nil", eval("_G.tostring(got) .. ' ' .. _G.tostring(target.stolen) .. ' ' .. "
                                  "_G.tostring(stolen)"));
}

TEST_F(GameLuaLevelsTest, RootedNamesLandInsideTheirFolder)
{
    // The data folder is the working directory, as in the game. A full
    // path of this system names the same path below the folder; the file
    // it names outside and the one below the data folder read differently.
    io::setBundlePath(harness.folder.file("base"));
    const std::string victim = harness.folder.file("victim.lua");
    const std::string old = encryptText(keyBytes(scriptKeyText()), "filename = 'victim.lua' stolen = 1");
    writeFile(victim, old);
    // The join at the next line relies on the victim path being absolute.
    ASSERT_EQ('/', victim[0]);
    const std::string below = harness.folder.file("base") + victim;
    writeFile(below, encryptText(keyBytes(scriptKeyText()), "filename = 'victim.lua' stolen = 2"));
    // The folder for the encrypted save of the rooted name is created before the save runs.
    std::filesystem::create_directories(
        std::filesystem::path(harness.savePath(victim.substr(1))).parent_path());
    const std::string folderBelow = std::filesystem::path(below).parent_path().string();
    // The stem drops ".lua", since saveLevel takes a name without the extension.
    const std::string stem = victim.substr(0, victim.size() - 4);
    run("t = { x = 1 } objects.theme = 'kept'");

    // The harness folder's path, taken below base, is a parent of `below`, so checkDirectory finds
    // it.
    EXPECT_EQ("true true",
              eval("_G.tostring(checkForLuaFile('" + victim + "')) .. ' ' .. _G.tostring(checkDirectory('" +
                   harness.folder.getPath() + "'))"));
    run("loadLuaFile('" + victim + "', 'got') target = {} loadLuaFileToObject('" + victim + "', target, '')");
    // Both reads got stolen = 2, the copy below base, and not the victim outside it.
    EXPECT_EQ("2 2", eval("got.stolen .. ' ' .. target.stolen"));

    run("saveLuaFile('" + victim + "', 't', true) saveLuaFile('" + victim + "', 't', false) saveLevel('" +
        stem + "x') createDirectory('" + harness.folder.file("made") + "') captureScreen('" +
        harness.folder.file("shot.png") + "')");
    EXPECT_EQ(old, readFile(victim));
    EXPECT_NE(std::string::npos, readFile(below).find("x = 1")) << readFile(below);
    // The encrypted save lands under the save path, with the name's leading '/' dropped.
    EXPECT_NE(std::string::npos, harness.readSave(victim.substr(1)).find("x = 1"));
    EXPECT_NE(std::string::npos, readFile(harness.folder.file("base") + stem + "x.lua").find("kept"));
    EXPECT_TRUE(std::filesystem::is_directory(folderBelow + "/made"));
    EXPECT_FALSE(exists(harness.folder.file("made")));
    EXPECT_FALSE(exists(stem + "x.lua"));
    std::string shot;
    EXPECT_TRUE(game().takeScreenshotRequest(shot));
    // The screenshot request holds the rooted name with its leading '/' removed.
    EXPECT_EQ(harness.folder.file("shot.png").substr(1), shot);

    // A script folder given with its root, as `scriptPath .. "/x.lua"` with
    // an empty one builds it.
    harness.writeData("base/starLimits.lua", "level1 = {1, 2, 3}");
    // With an empty scriptPath the name becomes '/starLimits.lua', which is found at the top of
    // the data folder.
    run("scriptPath = '' loadLuaFile(scriptPath .. '/starLimits.lua', 'starTable')");
    EXPECT_EQ("3", eval("starTable.level1[3]"));
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(0, presented);
}

TEST_F(GameLuaLevelsTest, NamesThatStayInsideTheirFolderKeepWorking)
{
    writeLevel("a.lua", "filename = 'a.lua' v = 2");
    // These names use '..' and '.' that stay inside their folder, and backslashes as separators
    // (Lua sees sub\..\crypt.lua). All of them must work as their folded form.
    run("t = { x = 1 } loadLuaFile('levels/../levels/a.lua', 'got')"
        " loadLevel('/levels/../levels/./a', '')"
        " saveLuaFile('levels/../plain.lua', 't', false) saveLuaFile('sub\\\\..\\\\crypt.lua', 't', true)"
        " saveLevel('levels/../lv') createDirectory('made/../made2') captureScreen('shots/../shot.png')");
    EXPECT_EQ("2 2", eval("got.v .. ' ' .. loadedObjects.v"));
    EXPECT_EQ("true true", eval("_G.tostring(checkForLuaFile('levels\\\\..\\\\levels/./a.lua')) .. ' ' .. "
                                "_G.tostring(checkDirectory('made2/.'))"));
    EXPECT_NE("<missing>", readFile(harness.folder.file("base/plain.lua")));
    EXPECT_NE("<undecryptable>", harness.readSave("crypt.lua"));
    EXPECT_NE("<missing>", readFile(harness.folder.file("base/lv.lua")));
    std::string shot;
    EXPECT_TRUE(game().takeScreenshotRequest(shot));
    // 'shots/../shot.png' is requested as the folded name.
    EXPECT_EQ("shot.png", shot);
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(0, presented);
}

TEST_F(GameLuaLevelsTest, NamesWithAZeroByteAreRefusedWhole)
{
    // Each name cut at its zero byte names a file or folder that is there,
    // or lies inside the folder where it would be made.
    writeLevel("a.lua", "filename = 'a.lua' v = 2");
    harness.writeData("data.lua", "stolen = 1");
    std::filesystem::create_directories(harness.folder.file("base/made"));
    run("t = { x = 1 } objects.theme = 'kept'");

    // The name is written as the script writes it and as the refusal shows it.
    struct Call
    {
        const char* function;
        const char* name;
        const char* rest; // the arguments after the name
    };
    // C++ "\\0" becomes a Lua '\0', a zero byte inside the name. The refusal must show it in the
    // same escaped form.
    const Call raising[] = {
        {"saveLuaFile", "cut\\0/../../escape.lua", ", 't', false"},
        {"saveLuaFile", "cut\\0/../../escape.lua", ", 't', true"},
        {"saveLevel", "lv\\0/x", ""},
        {"createDirectory", "dir\\0/x", ""},
        {"captureScreen", "\\0/../../shot.png", ""},
        {"loadLevel", "levels/a\\0/x", ", ''"},
    };
    for (const Call& c : raising)
    {
        const std::string call = std::string(c.function) + "('" + c.name + "'" + c.rest + ")";
        SCOPED_TRACE(call);
        // An exact comparison: for zero-byte names the error message is only the refusal.
        EXPECT_EQ(std::string(c.function) + ": \"" + c.name + "\" is not a name inside its folder",
                  errorOf(call));
    }

    // The readers log the whole name, report the refusal and load nothing.
    const Call loading[] = {
        {"loadLuaFile", "data.lua\\0/x", ", 'got'"},
        {"loadLuaFileToObject", "data.lua\\0/x", ", target, ''"},
    };
    for (const Call& c : loading)
    {
        const std::string call =
            std::string("target = {} ") + c.function + "('" + c.name + "'" + c.rest + ")";
        SCOPED_TRACE(call);
        log.take();
        presented = 0;
        run(call);
        EXPECT_EQ(std::vector<std::string>{"Unable to load lua file " + std::string(c.name) + "\n"}, errors());
        EXPECT_EQ(1, presented);
        EXPECT_EQ(std::string(c.function) + ": \"" + c.name + "\" is not a name inside its folder",
                  lastReport);
    }
    log.take();
    EXPECT_EQ("nil nil nil", eval("_G.tostring(got) .. ' ' .. _G.tostring(target.stolen) .. ' ' .. "
                                  "_G.tostring(stolen)"));
    // The checks answer false even though the part before the zero byte exists.
    EXPECT_EQ("false false", eval("_G.tostring(checkForLuaFile('data.lua\\0/x')) .. ' ' .. "
                                  "_G.tostring(checkDirectory('made\\0/x'))"));

    // None of the targets named by the cut names were created, either below base, in the save
    // folder, or beside it.
    for (const char* made : {"base/cut", "base/lv.lua", "base/dir", "save/cut", "escape.lua"})
        EXPECT_FALSE(exists(harness.folder.file(made))) << made;
    std::string shot;
    EXPECT_FALSE(game().takeScreenshotRequest(shot));
    EXPECT_EQ("nil", eval("loadedObjects"));
}

TEST_F(GameLuaLevelsTest, WithoutAScriptFolderTheDataFilesLieAtTheTopOfTheDataFolder)
{
    harness.writeData("particles.lua", PARTICLES);
    // particleTable is cleared first, so the value checked below can only come from this load of
    // the top-level particles.lua.
    run("scriptPath = '' particleTable = nil loadParticleFile()");
    EXPECT_EQ("5", eval("particleTable.particles.splash.lifeTime"));
    EXPECT_EQ(0, presented);
}

TEST(LevelCheckTest, ResponsesGiveTodayAndTheTimeToTheNextLevel)
{
    struct Case
    {
        const char* body;
        const char* today;
        int timeToNext;
    };
    // Fields come as comma-separated key and value. A missing value or an empty body leaves the
    // old value. Numbers saturate at the int range, read leading digits ("12abc" gives 12) and
    // read non-numeric text as 0. In "today,today,x" today ends as x.
    const Case cases[] = {
        {"today,Monday,seconds-to-next,3600", "Monday", 3600},
        {"today,Friday,seconds-to-next", "Friday", -1},
        {"", "old", -1},
        {"seconds-to-next,99999999999", "old", 2147483647},
        {"seconds-to-next,-99999999999", "old", -2147483647 - 1},
        {"seconds-to-next,12abc,today", "old", 12},
        {"seconds-to-next,x", "old", 0},
        {"today,today,x", "x", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.body);
        // Every case starts from "old" and -1, so the untouched fields can be checked.
        std::string today = "old";
        int timeToNext = -1;
        LevelCheck::parseResponse(c.body, today, timeToNext);
        EXPECT_EQ(c.today, today);
        EXPECT_EQ(c.timeToNext, timeToNext);
    }
}

TEST(LevelCheckTest, RepliesAndFailuresSetTheStatus)
{
    struct Case
    {
        const char* name;
        int status;
        std::string body;
        int stallMs;
        int expectedStatus;
        const char* today;
        int timeToNext;
    };
    // A status of 0 sends no bytes, so "stalled" only waits 5000 ms, past the 500 ms timeout. A
    // 200 reply gives status 1. A 404 or a timeout gives -1 and leaves today unchanged.
    const Case cases[] = {
        {"ok", 200, "today,Monday,seconds-to-next,3600", 0, 1, "Monday", 3600},
        {"no seconds", 200, "today,Friday,seconds-to-next", 0, 1, "Friday", -1},
        {"empty", 200, "", 0, 1, "old", -1},
        {"saturated", 200, "seconds-to-next,99999999999", 0, 1, "old", 2147483647},
        {"not found", 404, "today,Monday,seconds-to-next,3600", 0, -1, "old", -1},
        {"stalled", 0, "", 5000, -1, "old", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HttpTestServer server(
            [&](const ReceivedRequest&)
            {
                ScriptedReply reply;
                if (c.status != 0)
                    reply.bytes = httpReply(c.status, "", c.body);
                reply.stallMs = c.stallMs;
                return reply;
            });
        LevelCheck::Result result;
        result.today = "old";
        // These values are preset, so the test proves run overwrites status and resets timeToNext
        // to -1 even when nothing is parsed.
        result.status = 7;
        result.timeToNext = 5;
        lang::Mutex mutex;
        std::atomic<bool> cancelled(false);
        auto begin = std::chrono::steady_clock::now();
        LevelCheck::run(server.url("/level?x=1"), 500, result, mutex, cancelled);
        // Even the stalled case must end within 2 s, so the 500 ms timeout has to hold.
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
        EXPECT_EQ(c.expectedStatus, result.status);
        EXPECT_EQ(c.today, result.today);
        EXPECT_EQ(c.timeToNext, result.timeToNext);
    }

    LevelCheck::Result result;
    lang::Mutex mutex;
    std::atomic<bool> cancelled(false);
    // A port with nothing listening: the connection fails and the status becomes -1.
    LevelCheck::run("http://127.0.0.1:" + std::to_string(HttpTestServer::closedPort()) + "/", 500, result, mutex,
                    cancelled);
    EXPECT_EQ(-1, result.status);
}

TEST(LevelCheckTest, CancellingAbortsThePendingRequestAndStartsNoOther)
{
    // The server stalls for 20 s, longer than the test's timeout, so only cancelling can end the
    // first run quickly.
    HttpTestServer silent([](const ReceivedRequest&) { return ScriptedReply{"", 20000}; });
    LevelCheck::Result result;
    lang::Mutex mutex;
    std::atomic<bool> cancelled(false);
    std::thread waiting([&] { LevelCheck::run(silent.url("/level"), 10000, result, mutex, cancelled); });
    // Cancel is set only after the request has arrived, so the test cancels a request that is in
    // flight.
    ASSERT_TRUE(test::waitFor(3.0, [&] { return silent.requests().size() == 1; }));
    auto begin = std::chrono::steady_clock::now();
    cancelled = true;
    waiting.join();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(1500));
    EXPECT_EQ(-1, result.status);

    result.status = 7;
    // cancelled is still true, so this run must set -1 without sending anything. The sleep gives a
    // stray request time to arrive before the count is checked.
    LevelCheck::run(silent.url("/again"), 10000, result, mutex, cancelled);
    EXPECT_EQ(-1, result.status);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(1u, silent.requests().size());
}

TEST_F(GameLuaLevelsTest, TheUidIsPercentEncodedIntoTheRequest)
{
    HttpTestServer server(
        [](const ReceivedRequest&)
        {
            ScriptedReply reply;
            reply.bytes = httpReply(200, "", "today,Sunday");
            return reply;
        });
    struct Case
    {
        const char* uid;
        const char* suffix;
    };
    // Space and '&' are percent-encoded. A number is sent as it is. An empty string or nil adds no
    // uid parameter.
    const Case cases[] = {{"'a b&c'", "&uid=a%20b%26c"}, {"42", "&uid=42"}, {"''", ""}, {"nil", ""}};
    size_t index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.uid);
        // The URL base comes from the LEVEL_URL_BASE global, and the uid from settings.uid, both
        // set just before the check.
        run("LEVEL_URL_BASE = '" + server.url("/check?v=1") + "' settings.uid = " + c.uid +
            " checkLevelAvailabilityOnline() status = getOnlineCheckStatus()");
        std::vector<ReceivedRequest> requests = server.requests();
        // Each case must add exactly one request to the server's running list.
        ASSERT_EQ(++index, requests.size());
        EXPECT_EQ(std::string("/check?v=1") + c.suffix, requests.back().target);
        EXPECT_EQ("1 Sunday -1", eval("status.status .. ' ' .. status.today .. ' ' .. status.timeToNext"));
    }

    log.take();
    // When settings is not a table, the check logs one error, sends no request, and lets the
    // script go on to `done = true`.
    run("settings = 5 checkLevelAvailabilityOnline() done = true");
    EXPECT_EQ(1u, errors().size());
    EXPECT_EQ(index, server.requests().size());
    EXPECT_EQ("true", eval("done"));
}

} // namespace
