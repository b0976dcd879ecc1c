/*
 * Tests how GameLua reads, writes and moves aside its encrypted save tables (settings, bi_data,
 * highscores), and how it loads game logic, times play and serves a few small natives. A save is
 * read into its table at start and written back at destruction. A file that cannot be read whole
 * is copied aside as .unreadable with a log record, and a nuked table marks saves that decrypted
 * but stopped part way. Several tests bound time and memory so a huge or hostile save cannot stall
 * start or quit. Most cases build their own harness so no files carry over.
 */
#include "GameLua.h"

#include "game/Resources.h"
#include "io/DataFolders.h"
#include "lang/Exception.h"
#include "lang/Log.h"
#include "lang/ReportException.h"
#include "lang/Time.h"
#include "lua/LuaException.h"
#include "lua/LuaTableReader.h"
#include "support/BusyProcessors.h"
#include "support/CapturingLogListener.h"
#include "support/ContainerFixtures.h"
#include "support/GameLuaHarness.h"
#include "support/SaveFixtures.h"
#include "support/TimeLimit.h"
#include "util/AES.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{

// Answers every report with Ignore; the fixture installs it for its whole lifetime.
lang::ReportChoice ignoreReport(const char*, const char*)
{
    return lang::ReportChoice::Ignore;
}

struct GameLuaTest : ::testing::Test
{
    test::GameLuaHarness harness;
    // Being a member initializer, this swaps the presenter before any test code runs and keeps the
    // old one for the destructor to restore.
    lang::ExceptionPresenter previousPresenter = lang::setExceptionPresenter(&ignoreReport);

    ~GameLuaTest() override { lang::setExceptionPresenter(previousPresenter); }

    /// Evaluates a Lua expression in the GameLua table as text.
    std::string eval(const std::string& expression)
    {
        // The result goes through result__ and tostring, so a value of any type compares as text.
        harness.run("result__ = _G.tostring(" + expression + ")");
        return harness.game->getString("result__");
    }
};

TEST_F(GameLuaTest, SavedTablesLoadAsTheirFilesAllow)
{
    struct Case
    {
        const char* name;
        std::string file;
        const char* expression;
        const char* value;
        const char* nuked;
    };
    std::string precompiled = std::string("\x1bLua") + "Q\0\x01\x04\x08\x04\x08\x00";
    // value is the expression's text after start; nuked is the text of nuked['settings.lua'],
    // "true" only when the file decrypted and its reading stopped part way.
    const Case cases[] = {
        {"missing", "", "settings.a", "nil", "nil"},
        {"valid", test::encryptText(test::keyBytes(test::saveKeyText()), "a = 7\nb = {c = 'x'}\n"),
         "settings.b.c", "x", "nil"},
        {"malformed Lua keeps the fields before the error",
         test::encryptText(test::keyBytes(test::saveKeyText()), "a = 7\nerror('broken')\nb = 8\n"),
         "_G.tostring(settings.a) .. _G.tostring(settings.b)", "7nil", "true"},
        {"syntax error", test::encryptText(test::keyBytes(test::saveKeyText()), "a = = 7\n"), "settings.a",
         "nil", "true"},
        {"wrong key", test::encryptText(test::keyBytes(test::scriptKeyText()), "a = 7\n"), "settings.a",
         "nil", "nil"},
        {"bad padding", std::string(17, 'x'), "settings.a", "nil", "nil"},
        {"precompiled chunk", test::encryptText(test::keyBytes(test::saveKeyText()), precompiled),
         "settings.a", "nil", "true"},
        // string.find backtracks in C, out of the count's reach: a save has
        // no string methods.
        {"string method",
         test::encryptText(test::keyBytes(test::saveKeyText()),
                           "a = 7\ns = ('x'):rep(30):find(('x*'):rep(30) .. 'y')\n"),
         "settings.a", "7", "true"},
        // A save is read as data: code is not run, whatever it would do.
        {"endless loop", test::encryptText(test::keyBytes(test::saveKeyText()), "a = 1\nwhile true do end\n"),
         "settings.a", "1", "true"},
        {"string doubled in a loop",
         test::encryptText(test::keyBytes(test::saveKeyText()),
                           "a = 1\ns = 'x'\nwhile true do s = s .. s end\n"),
         "settings.a .. settings.s", "1x", "true"},
        {"infinities of older saves",
         test::encryptText(test::keyBytes(test::saveKeyText()), "v = {\n    1/0,-1/0,0/0,\n}\n"),
         "_G.tostring(settings.v[1]) .. _G.tostring(settings.v[2]) .. _G.tostring(settings.v[3] ~= "
         "settings.v[3])",
         "inf-inftrue", "nil"},
    };
    // A fresh harness per case gives each case its own save folder.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::GameLuaHarness h;
        // The "missing" case writes no file, so settings starts empty.
        if (!c.file.empty())
            test::writeFile(h.savePath("settings.lua"), c.file);
        GameLua& game = h.start();
        h.run("result__ = _G.tostring(" + std::string(c.expression) + ")");
        EXPECT_EQ(game.getString("result__"), c.value);
        h.run("result__ = _G.tostring(nuked['settings.lua'])");
        EXPECT_EQ(game.getString("result__"), c.nuked);
        // highscores and bi_data must exist as tables whatever happened to settings.
        EXPECT_TRUE(game.isTable("highscores"));
        EXPECT_TRUE(game.isTable("bi_data"));
    }
}

TEST_F(GameLuaTest, SavesAreWrittenAtDestructionAndReadBack)
{
    // The quoted, newline-bearing name checks that written strings are escaped and read back
    // unchanged.
    harness.start("settings.count = 1; bi_data.name = 'a \"quoted\"\\nline'; highscores.top = 5");
    harness.destroy();
    EXPECT_NE(harness.readSave("settings.lua").find("count = 1"), std::string::npos);
    // highscores.top was set, yet no highscores.lua file may exist after destruction.
    EXPECT_FALSE(test::exists(harness.savePath("highscores.lua")));

    // The second start reads count = 1 from the first run's save and adds 1, giving 2.
    GameLua& game = harness.start("settings.count = settings.count + 1");
    EXPECT_EQ(game.getTable("settings").getNumber("count"), 2.0f);
    EXPECT_EQ(game.getTable("bi_data").getString("name"), "a \"quoted\"\nline");
}

TEST_F(GameLuaTest, UndecryptableSaveIsKeptAsideBeforeItIsReplaced)
{
    // A file under the script key does not decrypt with the save key.
    std::string foreign = test::encryptText(test::keyBytes(test::scriptKeyText()), "count = 41\n");
    test::writeFile(harness.savePath("settings.lua"), foreign);
    test::CapturingLogListener log;
    harness.start("settings.count = 1");
    harness.destroy();
    // The copy set aside holds the foreign file byte for byte.
    EXPECT_EQ(test::readFile(harness.savePath("settings.lua.unreadable")), foreign);
    // The likely causes: another game saving in this folder, or new keys.
    std::vector<std::string> warnings;
    for (const test::CapturedRecord& r : log.take())
        if (r.level == lang::log::WARNING)
            warnings.push_back(r.message);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("another game with other keys may save in " + io::getAppDataPath()), std::string::npos)
        << warnings[0];
    EXPECT_NE(warnings[0].find("this game's keys changed"), std::string::npos) << warnings[0];
    // The new save replaces the original with this run's count = 1, while bi_data, which had no
    // file, gets no copy set aside.
    EXPECT_NE(harness.readSave("settings.lua").find("count = 1"), std::string::npos);
    EXPECT_FALSE(test::exists(harness.savePath("bi_data.lua.unreadable")));
}

namespace
{

/// A save of another key that the last padding byte alone lets through:
/// it decrypts to noise.
std::string foreignSavePassingTheLastByte(const std::string& text)
{
    const util::AES ours(test::keyBytes(test::saveKeyText()), util::KEYLENGTH_FROM_KEY);
    for (int i = 0;; ++i)
    {
        const std::string cipher =
            test::encryptText(test::keyBytes(test::scriptKeyText()), text + "-- " + std::to_string(i) + "\n");
        const std::vector<uint8_t> bytes(cipher.begin(), cipher.end());
        std::vector<uint8_t> plain;
        if (ours.decrypt(bytes, plain) && !ours.decryptPadded(bytes, plain))
            return cipher;
    }
}

// Collects the warnings among the listener's records whose text mentions name.
std::vector<std::string> warningsNaming(test::CapturingLogListener& log, const std::string& name)
{
    std::vector<std::string> found;
    for (const test::CapturedRecord& r : log.take())
        if (r.level == lang::log::WARNING && r.message.find(name) != std::string::npos)
            found.push_back(r.message);
    return found;
}

} // namespace

TEST_F(GameLuaTest, EverySaveNotReadWholeIsKeptAsideWithOneWarning)
{
    struct Case
    {
        const char* name;
        std::string file;
    };
    const std::vector<uint8_t> saveKey = test::keyBytes(test::saveKeyText());
    // Each case is a file that fails to be read whole in a different way, from undecryptable to
    // truncated inside a table.
    const Case cases[] = {
        {"another key that passes the last padding byte", foreignSavePassingTheLastByte("runs = 2\n")},
        {"another key", test::encryptText(test::keyBytes(test::scriptKeyText()), "runs = 2\n")},
        {"read up to a statement that is no data", test::encryptText(saveKey, "runs = 2\nerror('x')\n")},
        {"cut short", test::encryptText(saveKey, "runs = 2\nlist = {1, 2,")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::GameLuaHarness h;
        test::writeFile(h.savePath("settings.lua"), c.file);
        test::CapturingLogListener log;
        // The save written at destruction contains "runs = " whether or not the partial read kept
        // runs = 2.
        h.start("settings.runs = (settings.runs or 0) + 1");
        h.destroy();
        EXPECT_EQ(test::readFile(h.savePath("settings.lua.unreadable")), c.file);
        EXPECT_NE(h.readSave("settings.lua").find("runs = "), std::string::npos);
        // Exactly one warning per unreadable file mentions its name.
        EXPECT_EQ(warningsNaming(log, "settings.lua").size(), 1u);
        EXPECT_FALSE(test::exists(h.savePath("bi_data.lua.unreadable")));
    }
}

TEST_F(GameLuaTest, CopiesKeptAsideAreNeverReplacedAndTheFiveNewestStay)
{
    const std::vector<uint8_t> otherKey = test::keyBytes(test::scriptKeyText());
    // Each of seven rounds starts from a fresh undecryptable save, which start moves aside before
    // the new save is written.
    for (int round = 1; round <= 7; ++round)
    {
        test::writeFile(harness.savePath("settings.lua"),
                        test::encryptText(otherKey, "round = " + std::to_string(round) + "\n"));
        harness.start("settings.played = true");
        harness.destroy();
    }
    struct Kept
    {
        const char* name;
        int round;
    };
    // The newest copy takes the plain .unreadable name and older ones shift up: after round 7, .2
    // holds round 6 and .5 holds round 3, so rounds 1 and 2 are gone.
    const Kept kept[] = {{"settings.lua.unreadable", 7},
                         {"settings.lua.unreadable.2", 6},
                         {"settings.lua.unreadable.3", 5},
                         {"settings.lua.unreadable.4", 4},
                         {"settings.lua.unreadable.5", 3}};
    for (const Kept& k : kept)
    {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(test::decryptText(otherKey, test::readFile(harness.savePath(k.name))),
                  "round = " + std::to_string(k.round) + "\n");
    }
    EXPECT_FALSE(test::exists(harness.savePath("settings.lua.unreadable.6")));
}

TEST_F(GameLuaTest, SaveBeyondItsBoundIsKeptAsideAndTheGameStartsWithout)
{
    struct Case
    {
        const char* name;
        std::string text;
    };
    const int entries = lua::LuaTableReader::MAX_ENTRIES;
    const int depth = lua::LuaTableReader::MAX_DEPTH + 1;
    std::string list;
    // b's list alone holds MAX_ENTRIES numbers, and a adds one more entry to the file.
    for (int i = 0; i < entries; ++i)
        list += "0,";
    const Case cases[] = {
        {"more entries than the bound", "a = 1\nb = {" + list + "}\n"},
        {"nested deeper than the bound",
         "a = 1\nb = " + std::string(depth, '{') + std::string(depth, '}') + "\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::GameLuaHarness h;
        h.writeSave("settings.lua", c.text);
        h.writeSave("bi_data.lua", "b = 2\n");
        const std::string old = test::readFile(h.savePath("settings.lua"));
        test::CapturingLogListener log;
        GameLua& game = h.start();
        // Expected "nilnil2": settings is empty, nuked is not set, and bi_data still reads b = 2.
        h.run("result__ = _G.tostring(_G.next(settings)) .. _G.tostring(nuked['settings.lua']) .. bi_data.b");
        EXPECT_EQ(game.getString("result__"), "nilnil2");
        h.run("settings.c = 3");
        h.destroy();

        const std::vector<std::string> errors = log.takeMessages(lang::log::ERROR);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("settings.lua"), std::string::npos) << errors[0];
        EXPECT_EQ(test::readFile(h.savePath("settings.lua.unreadable")), old);
        // The new save holds only c = 3, with no a = 1 from the file that was refused.
        EXPECT_EQ(h.readSave("settings.lua"), "c = 3\n");
        EXPECT_FALSE(test::exists(h.savePath("bi_data.lua.unreadable")));
    }
}

namespace
{

/// Seconds since `start`, also recorded in microseconds as the test's
/// property `name` (in the XML report).
double secondsSince(const char* name, std::chrono::steady_clock::time_point start)
{
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::testing::Test::RecordProperty(name, static_cast<int>(seconds * 1e6));
    return seconds;
}

/// Kilobytes that the interpreter holds after a full collection.
int liveKilobytes(lua::LuaState* state)
{
    // A full collection first makes the following count show only reachable data, in kilobytes.
    lua_gc(state->getLuaState(), LUA_GCCOLLECT, 0);
    return lua_gc(state->getLuaState(), LUA_GCCOUNT, 0);
}

} // namespace

// Each of these held the start for seconds to minutes, or kept hundreds of
// megabytes, while a save was still run as a chunk under a budget.
TEST_F(GameLuaTest, SavesThatWouldWorkOrGrowAreReadInAnInstant)
{
    GameLua& game = harness.start();
    // The baseline is taken after a full collection so later growth reflects only what the loads
    // keep.
    const int before = liveKilobytes(harness.state.get());

    // One comparison of two 4 MiB strings per counted instruction.
    const std::string comparisons = "a=1 local x='x' for i=1,22 do x=x..x end local s,t=x..'a',x..'b' "
                                    "while true do if s<t then end end";
    harness.writeSave("settings.lua", comparisons);
    auto start = std::chrono::steady_clock::now();
    lua::LuaTable loaded = game.loadSavedTable("settings.lua");
    EXPECT_LT(secondsSince("comparisonLoopMicroseconds", start), test::timeLimit(0.1));
    // a = 1 is read before the first statement that is not data, and nuked records the stop.
    EXPECT_EQ(loaded.getNumber("a"), 1.0f);
    EXPECT_TRUE(game.getTable("nuked").getBoolean("settings.lua"));

    // 300 MiB of garbage, freed while the save runs, made room for 200 MiB
    // of strings that the save kept.
    harness.writeSave("settings.lua", "t = {} local x = 'x' for i = 1, 20 do x = x .. x end "
                                      "for i = 1, 200 do t[i] = x .. i end");
    // Garbage is made with the collector stopped and then released, so its memory is pending when
    // the save is loaded.
    harness.run("_G.collectgarbage('stop') local x = _G.string.rep('g', 1048576) local g = {} "
                "for i = 1, 300 do g[i] = x .. i end g = nil x = nil _G.collectgarbage('restart')");
    start = std::chrono::steady_clock::now();
    loaded = game.loadSavedTable("settings.lua");
    EXPECT_LT(secondsSince("keptStringsMicroseconds", start), test::timeLimit(0.1));
    // Storing the table keeps it reachable through the full collection in liveKilobytes; setNil
    // releases it afterwards. The growth must stay below 64 MiB (64 * 1024 kilobytes).
    game.set("kept__", loaded);
    EXPECT_LT(liveKilobytes(harness.state.get()) - before, 64 * 1024);
    game.setNil("kept__");

    // A file past the bound is moved aside, never read.
    const std::string settings = harness.savePath("settings.lua");
    std::filesystem::resize_file(settings, 0);
    // Truncating first and then extending gives a 128 MiB file (134217728 bytes) of zeros without
    // writing them.
    std::filesystem::resize_file(settings, size_t(128) << 20);
    struct stat original;
    ASSERT_EQ(stat(settings.c_str(), &original), 0);
    test::CapturingLogListener log;
    start = std::chrono::steady_clock::now();
    loaded = game.loadSavedTable("settings.lua");
    EXPECT_LT(secondsSince("hugeFileMicroseconds", start), test::timeLimit(0.1));
    EXPECT_EQ(loaded.size(), 0);
    game.set("settings", loaded);
    harness.run("settings.c = 3");
    harness.destroy();
    const std::vector<std::string> errors = log.takeMessages(lang::log::ERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("settings.lua"), std::string::npos) << errors[0];
    struct stat aside;
    ASSERT_EQ(stat(harness.savePath("settings.lua.unreadable").c_str(), &aside), 0);
    // The same inode and size show the file was renamed aside, not copied or read.
    EXPECT_EQ(aside.st_ino, original.st_ino);
    EXPECT_EQ(aside.st_size, original.st_size);
    EXPECT_EQ(harness.readSave("settings.lua"), "c = 3\n");
}

TEST_F(GameLuaTest, ReadingASaveTakesWellUnderASecondWhateverItHolds)
{
    struct Case
    {
        const char* name;
        std::string text;
        /// Read whole, else kept aside.
        bool read;
    };
    // One below the entry bound, so these saves stay within it.
    const int entries = lua::LuaTableReader::MAX_ENTRIES - 1;
    const Case cases[] = {
        // Every insert walks the chain of every key before it: seconds of
        // work in the release build, within every other bound.
        {"keys that share one hash chain", test::saveOfCollidingKeys(1 << 15), false},
        {"keys that differ only in every third byte", test::saveOfKeys(entries, true), true},
        {"as many keys of other hashes", test::saveOfKeys(entries, false), true},
        {"the largest text", "s = \"" + std::string(lua::LuaTableReader::MAX_BYTES - 7, 'x') + "\"\n", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::GameLuaHarness h;
        h.writeSave("settings.lua", c.text);
        test::CapturingLogListener log;
        // CPU time of this thread is measured, so other load on the machine does not count against
        // the limit.
        const int64_t before = lang::threadCpuMicros();
        GameLua& game = h.start();
        EXPECT_LT((lang::threadCpuMicros() - before) / 1e6, test::timeLimit(1.0));
        h.run("local n = 0 for k in _G.pairs(settings) do n = n + 1 end result__ = n");
        // A save read whole counts 1 key for the text case and entries otherwise; a save kept
        // aside leaves settings empty.
        EXPECT_EQ(game.getNumber("result__"), c.read ? (c.text[0] == 's' ? 1.0f : float(entries)) : 0.0f);
        h.run("settings.after = true");
        h.destroy();
        EXPECT_EQ(test::exists(h.savePath("settings.lua.unreadable")), !c.read);
        if (!c.read)
        {
            const std::vector<std::string> errors = log.takeMessages(lang::log::ERROR);
            ASSERT_EQ(errors.size(), 1u);
            // The refused save's single error names the bound that stopped it.
            EXPECT_NE(errors[0].find("steps along hash chains"), std::string::npos) << errors[0];
        }
    }
}

TEST_F(GameLuaTest, SavesAtTheWritersBoundsReadWholeWhileEveryProcessorIsBusy)
{
    struct Case
    {
        const char* name;
        const char* build;
        int entries;
    };
    const std::string largest = std::to_string(lua::LuaTableReader::MAX_BYTES - 7);
    const std::string keyed = std::to_string(lua::LuaTableReader::MAX_ENTRIES - 1);
    // These texts live in named strings so the c_str pointers stored in cases stay valid through
    // the loop; 'k%063d' makes keys of 'k' plus 63 digits, 64 bytes.
    const std::string longest = "settings.s = _G.string.rep('x', " + largest + ")";
    const std::string mostEntries = "for i = 1, " + keyed +
                                    " do settings[_G.string.format('k%063d', i)] = i end";
    const Case cases[] = {
        // 6.2 MB, which the game then refused in most starts on a busy machine.
        {"numbered names", "for i = 1, 99990 do settings['a_rather_long_key_name_for_entry_number_' .. i] = "
                           "'value ' .. i end",
         99990},
        {"the largest text", longest.c_str(), 1},
        {"the most entries, with keys of 64 bytes", mostEntries.c_str(), lua::LuaTableReader::MAX_ENTRIES - 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::GameLuaHarness h;
        test::CapturingLogListener log;
        h.start(c.build);
        h.destroy();
        // The first start and destroy let the game write the save itself, at its own bounds.
        ASSERT_TRUE(test::exists(h.savePath("settings.lua")));
        {
            // BusyProcessors keeps every processor loaded only within this block, while the save
            // is read back.
            test::BusyProcessors busy;
            GameLua& game = h.start();
            h.run("local n = 0 for k in _G.pairs(settings) do n = n + 1 end result__ = n");
            // Every entry written must come back, so the count equals the number the build wrote.
            EXPECT_EQ(game.getNumber("result__"), float(c.entries));
            h.destroy();
        }
        EXPECT_TRUE(log.takeMessages(lang::log::ERROR).empty());
        EXPECT_FALSE(test::exists(h.savePath("settings.lua.unreadable")));
    }
}

TEST_F(GameLuaTest, TablesThatAllReferToEachOtherFailTheirSaveAtOnce)
{
    struct Case
    {
        const char* name;
        const char* build;
    };
    const Case cases[] = {
        // Every path through ten tables that all refer to each other:
        // billions of entries if written whole.
        {"ten linked tables", "local t = {} for i = 1, 10 do t[i] = {} end "
                              "for i = 1, 10 do for j = 1, 10 do t[i]['to' .. j] = t[j] end end "
                              "settings.linked = t[1]"},
        // Nothing of it is written, but each key visits every item again.
        {"a table of itself at many keys", "local s = {} for i = 1, 3000 do s[i] = s end "
                                           "for i = 1, 3000 do settings['k' .. i] = s end"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::GameLuaHarness h;
        h.writeSave("settings.lua", "count = 9\n");
        // bi_data.kept shows that the other tables are still saved when settings fails.
        h.start(std::string("settings.count = 10 bi_data.kept = true ") + c.build);
        // The listener is made after start, so only the records of destruction count.
        test::CapturingLogListener log;
        const auto start = std::chrono::steady_clock::now();
        h.destroy();
        // The whole walk took minutes in the sanitizer build.
        EXPECT_LT(secondsSince("linkedTablesQuitMicroseconds", start), test::timeLimit(1.0));
        const std::vector<std::string> errors = log.takeMessages(lang::log::ERROR);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("Table settings not saved"), std::string::npos) << errors[0];

        GameLua& game = h.start();
        // settings keeps the count 9 from before the run, since its save failed and left the old
        // file.
        EXPECT_EQ(game.getTable("settings").getNumber("count"), 9.0f);
        EXPECT_TRUE(game.getTable("bi_data").getBoolean("kept"));
    }
}

TEST_F(GameLuaTest, TooDeepAnEntryIsLeftOutAndTheRestSaved)
{
    // A chain of 200 nested tables is far deeper than the writer keeps.
    harness.start("local t = settings for i = 1, 200 do t.next = {} t = t.next end settings.after = 'set'");
    test::CapturingLogListener log;
    harness.destroy();
    std::vector<std::string> warnings;
    for (const test::CapturedRecord& r : log.take())
        if (r.level == lang::log::WARNING)
            warnings.push_back(r.message);
    ASSERT_EQ(warnings.size(), 1u);
    std::string path = "next";
    // path gets MAX_WRITE_DEPTH further ".next" parts; were the depth 3, it would read
    // next.next.next.next, the first entry left out.
    for (int i = 1; i < lua::LuaTable::MAX_WRITE_DEPTH + 1; ++i)
        path += ".next";
    EXPECT_NE(warnings[0].find("entry " + path + " is nested"), std::string::npos) << warnings[0];

    GameLua& game = harness.start();
    EXPECT_EQ(game.getTable("settings").getString("after"), "set");
    int depth = 0;
    // Counts the nested next tables on reread, which must match the write depth exactly.
    for (lua::LuaTable t = game.getTable("settings"); t.isTable("next"); t = t.getTable("next"))
        ++depth;
    EXPECT_EQ(depth, lua::LuaTable::MAX_WRITE_DEPTH);
}

TEST_F(GameLuaTest, BoundOfTheSavesEndsWithTheirReading)
{
    harness.writeSave("settings.lua", "a = 1\n");
    GameLua& game = harness.start();
    EXPECT_EQ(game.getTable("settings").getNumber("a"), 1.0f);
    // The game's own scripts run past the instruction count, and with the
    // string methods.
    harness.run("for i = 1, 4000 do for j = 1, 4000 do end end result__ = ('ab'):rep(2)");
    EXPECT_EQ(game.getString("result__"), "abab");
}

TEST_F(GameLuaTest, FailingPlaytimeScriptStillLeavesReadableSaves)
{
    test::CapturingLogListener log;
    harness.start("settings.count = 3\nfunction calculatePlaytime() _G.error('no time') end");
    harness.destroy();
    EXPECT_NE(harness.readSave("settings.lua").find("count = 3"), std::string::npos);
    // readSave gives "<undecryptable>" for a file it cannot decrypt, so bi_data must still be
    // written properly.
    EXPECT_NE(harness.readSave("bi_data.lua"), "<undecryptable>");
    bool logged = false;
    for (const test::CapturedRecord& r : log.take())
        logged = logged || (r.level == lang::log::ERROR && r.message.find("no time") != std::string::npos);
    EXPECT_TRUE(logged);
}

TEST_F(GameLuaTest, FailedSaveReachesTheCallerAndKeepsTheOldFile)
{
    GameLua& game = harness.start("settings.count = 1");
    harness.writeSave("settings.lua", "count = 9\n");
    // A folder where the temporary file would go makes the save fail.
    test::writeFile(harness.savePath("sub/settings.lua/.keep"), "");
    EXPECT_THROW(game.saveLuaFile("sub/settings.lua", "settings", true), lang::Exception);
    // The original settings.lua keeps its count = 9 after the failed save.
    EXPECT_NE(harness.readSave("settings.lua").find("count = 9"), std::string::npos);
}

TEST_F(GameLuaTest, GameTimerRoundsToWholeSeconds)
{
    GameLua& game = harness.start();
    int64_t now = 10000;
    // The injected clock counts milliseconds; the timer starts at 10000.
    game.setClock([&now] { return now; });
    game.resetTimer();
    struct Case
    {
        int64_t elapsed;
        const char* seconds;
    };
    // Rounding is half up: 499 ms gives 0, 500 gives 1, 1500 gives 2, and 86400000 ms gives 86400
    // s.
    const Case cases[] = {{0, "0"}, {499, "0"}, {500, "1"}, {1499, "1"}, {1500, "2"}, {86400000, "86400"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.elapsed);
        now = 10000 + c.elapsed;
        EXPECT_EQ(eval("getGameTimer()"), c.seconds);
    }
    // resetTimer from Lua restarts the timer just as the C++ call does.
    harness.run("resetTimer()");
    EXPECT_EQ(eval("getGameTimer()"), "0");
}

TEST_F(GameLuaTest, SetRenderStateChangesFieldsByArgumentCount)
{
    harness.start();
    struct Case
    {
        const char* arguments;
        bool translation;
        bool scale;
        bool rotation;
        bool origin;
        bool alpha;
    };
    // Each field is checked through one component (translation x, scale y, rotation, origin y,
    // alpha). Two values set translation, four are needed for the scale's y, five for rotation,
    // seven for the origin and eight for alpha; the case with three changes no scale y.
    const Case cases[] = {
        {"10, 20", true, false, false, false, false},
        {"10, 20, 2", true, false, false, false, false},
        {"10, 20, 2, 3", true, true, false, false, false},
        {"10, 20, 2, 3, 0.5", true, true, true, false, false},
        {"10, 20, 2, 3, 0.5, 4, 5", true, true, true, true, false},
        {"10, 20, 2, 3, 0.5, 4, 5, 0.25", true, true, true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments);
        gfx::RenderState& state = harness.context->getRenderState();
        // Resetting before taking the copy means each case starts from the default state, so an
        // earlier case cannot hide a change.
        state.reset();
        gfx::RenderState before = state;
        harness.run(std::string("setRenderState(") + c.arguments + ")");
        EXPECT_EQ(state.getTranslation().x != before.getTranslation().x, c.translation);
        EXPECT_EQ(state.getScale().y != before.getScale().y, c.scale);
        EXPECT_EQ(state.rotationAngle != before.rotationAngle, c.rotation);
        EXPECT_EQ(state.getOrigin().y != before.getOrigin().y, c.origin);
        EXPECT_EQ(state.getAlpha() != before.getAlpha(), c.alpha);
    }
}

TEST_F(GameLuaTest, FocusChangesReachTheScriptsOnlyAfterTheGameLogicRan)
{
    GameLua& game = harness.start("calls = ''\n"
                                  "function gamePaused() calls = calls .. 'P' end\n"
                                  "function gameResumed() calls = calls .. 'R' end\n");
    // Before any game logic ran, focus changes reach no script function.
    game.focusChanged(false);
    EXPECT_EQ(game.getString("calls"), "");

    harness.writeData("logic/gamelogic.lua", "function updateValues() loaded = true end\n");
    // The file's updateValues function runs, setting loaded, and the values count as loaded.
    game.updateValues("logic/gamelogic.lua");
    EXPECT_TRUE(game.areValuesLoaded());
    EXPECT_TRUE(game.getBoolean("loaded"));
    game.focusChanged(false);
    game.focusChanged(true);
    // Losing and then regaining focus calls gamePaused and then gameResumed, giving PR.
    EXPECT_EQ(game.getString("calls"), "PR");
}

TEST_F(GameLuaTest, BrokenGameLogicIsReportedAndLeavesValuesUnloaded)
{
    GameLua& game = harness.start();
    struct Case
    {
        const char* name;
        std::string file;
    };
    const Case cases[] = {
        {"syntax error", test::encryptText(test::keyBytes(test::scriptKeyText()), "function (")},
        {"wrong key", test::encryptText(test::keyBytes(test::saveKeyText()), "x = 1")},
        {"missing updateValues",
         test::encryptText(test::keyBytes(test::scriptKeyText()), "updateValues = nil")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::writeFile(harness.folder.file("gamelogic.lua"), c.file);
        game.updateValues("gamelogic.lua");
        EXPECT_FALSE(game.areValuesLoaded());
    }
    // A file that does not exist also leaves the values unloaded.
    game.updateValues("absent.lua");
    EXPECT_FALSE(game.areValuesLoaded());
}

TEST_F(GameLuaTest, LoadLuaFileFillsANamedTableOrTheGameTable)
{
    test::CapturingLogListener log;
    GameLua& game = harness.start();
    harness.writeData("scripts/starLimits.lua", "level1 = {3, 5}\n");
    // A table name collects the file's globals in that table; an empty name puts them in the game
    // table.
    game.loadLuaFile("scripts/starLimits.lua", "starTable");
    EXPECT_EQ(eval("starTable.level1[2]"), "5");
    game.loadLuaFile("scripts/starLimits.lua", "");
    EXPECT_EQ(eval("level1[1]"), "3");

    game.loadLuaFile("scripts/none.lua", "other");
    EXPECT_EQ(eval("other"), "nil");
    bool logged = false;
    for (const test::CapturedRecord& r : log.take())
        logged = logged || r.message == "Unable to load lua file scripts/none.lua\n";
    EXPECT_TRUE(logged);
}

TEST_F(GameLuaTest, PointGettersAnswerUnknownNamesWithTheirOwnValues)
{
    harness.start();
    // The box stands at (2, 3); angle is set on the object while the body keeps its own rotation.
    PhysicsObject* box = harness.addBox("box", 2.0f, 3.0f, 1.0f, 1.0f, 1.0f);
    box->body->SetLinearVelocity(b2Vec2(4.0f, -1.0f));
    box->angle = 0.75f;
    struct Case
    {
        const char* call;
        const char* result;
    };
    const Case cases[] = {
        {"getWorldPoint('none', 5, 6)", "5 6 nil"}, {"getLocalPoint('none', 5, 6)", "5 6 nil"},
        {"getVelocity('none')", "0 0 nil"},         {"getAngle('none')", "0 nil nil"},
        {"getWorldPoint('box', 1, 1)", "3 4 nil"},  {"getLocalPoint('box', 3, 4)", "1 1 nil"},
        {"getVelocity('box')", "4 -1 nil"},         {"getAngle('box')", "0.75 nil nil"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        // Slots below the call's frame would show up as extra values.
        harness.run(std::string("local filler = 'below'\nlocal a, b, c = ") + c.call +
                    "\nresult__ = _G.tostring(a) .. ' ' .. _G.tostring(b) .. ' ' .. _G.tostring(c)");
        EXPECT_EQ(harness.game->getString("result__"), c.result);
    }
}

TEST_F(GameLuaTest, MaxTranslationRefusesValuesThatBreakTheSolver)
{
    harness.start();
    harness.run("setMaxTranslation(4)");
    EXPECT_FLOAT_EQ(b2GetMaxTranslation(), 4.0f);
    // Zero, negative, NaN and infinite values throw and leave the previous 4 in place.
    for (const char* value : {"0", "-1", "0/0", "1e999", "-1e999"})
    {
        SCOPED_TRACE(value);
        EXPECT_THROW(harness.run(std::string("setMaxTranslation(") + value + ")"), lang::Exception);
        EXPECT_FLOAT_EQ(b2GetMaxTranslation(), 4.0f);
    }
    harness.run("setMaxTranslation(2)");
    EXPECT_FLOAT_EQ(b2GetMaxTranslation(), 2.0f);
}

TEST_F(GameLuaTest, SmallNativesSetTheirState)
{
    GameLua& game = harness.start();
    std::string path;
    EXPECT_FALSE(game.takeScreenshotRequest(path));
    harness.run("captureScreen('shot.png')");
    // A request is handed out once: the second take returns false.
    EXPECT_TRUE(game.takeScreenshotRequest(path));
    EXPECT_EQ(path, "shot.png");
    EXPECT_FALSE(game.takeScreenshotRequest(path));

    EXPECT_TRUE(game.isUpdating());
    harness.run("setUpdating(false)");
    EXPECT_FALSE(game.isUpdating());

    harness.run("setAlpha(0.5)");
    EXPECT_EQ(harness.context->getRenderState().getAlpha(), 0.5f);

    EXPECT_FALSE(harness.app.isExitRequested());
    harness.run("requestExit()");
    EXPECT_TRUE(harness.app.isExitRequested());
    // requestExit sets exit code 0.
    EXPECT_EQ(harness.app.getExitCode(), 0);

    harness.run("goToTaskSwitcherLua(); playVideo('intro.ogv'); setGameOn(true)");
    // The remaining globals are read back: a 40-character device id, store and TV flags off, and
    // the harness's 320x240 screen.
    EXPECT_EQ(eval("uniqueDeviceId:len()"), "40");
    EXPECT_EQ(eval("iapEnabled"), "false");
    EXPECT_EQ(eval("TVIDEnabled"), "false");
    EXPECT_EQ(eval("multitouchZoom.zoomCoolingTime"), "-1");
    EXPECT_EQ(eval("screenWidth .. 'x' .. screenHeight"), "320x240");
}

TEST_F(GameLuaTest, PrintGlobalsLogsEveryValueButFunctions)
{
    harness.start("someNumber = 3");
    test::CapturingLogListener log;
    harness.run("printGlobals()");
    bool named = false;
    for (const test::CapturedRecord& r : log.take())
    {
        // Functions such as printGlobals and update are not named, while the number someNumber is.
        EXPECT_NE(r.message, "Name: printGlobals\n");
        EXPECT_NE(r.message, "Name: update\n");
        named = named || r.message == "Name: someNumber\n";
    }
    EXPECT_TRUE(named);
}

TEST_F(GameLuaTest, NotificationsReachTheNamedCallback)
{
    GameLua& game = harness.start("got = ''\nfunction onNote(m) got = got .. m end");
    // Without a named callback, a notification is dropped.
    game.notificationReceived("ignored");
    EXPECT_EQ(game.getString("got"), "");
    harness.run("setNotificationCallback('onNote')");
    game.notificationReceived("hello");
    EXPECT_EQ(game.getString("got"), "hello");
}

} // namespace

namespace
{

TEST_F(GameLuaTest, LocaleFallsBackToEnglishWithoutTexts)
{
    test::CapturingLogListener log;
    GameLua& game = harness.start();
    harness.run("getCurrentLocale()");
    // Without a TEXTS_BASIC file, the locale falls back to en_EN and an error names the missing
    // texts.
    EXPECT_EQ(harness.resources->getResources()->getLocale(), "en_EN");
    bool logged = false;
    for (const test::CapturedRecord& r : log.take())
        logged =
            logged || (r.level == lang::log::ERROR && r.message.find("TEXTS_BASIC") != std::string::npos);
    EXPECT_TRUE(logged);
    (void)game;
}

} // namespace

namespace
{

TEST_F(GameLuaTest, LocaleIsThePreferredLanguageWhenTheTextsOfferIt)
{
    harness.start();
    // The file offers fi_FI and en_EN, one key hello and a text for each language.
    test::Bytes file = test::textFile({{"fi_FI", "en_EN"}, {"hello"}, {{"Hei"}, {"Hello"}}});
    test::writeFile(harness.folder.file("texts/TEXTS_BASIC.dat"), std::string(file.begin(), file.end()));
    game::Resources* resources = harness.resources->getResources();
    resources->createTextGroupSet("texts/TEXTS_BASIC.dat", false);
    ASSERT_NE(resources->getTextGroupSet("TEXTS_BASIC"), nullptr);
    harness.run("getCurrentLocale()");
    // The locale chosen is en_EN, and hello resolves to its English text.
    EXPECT_EQ(resources->getLocale(), "en_EN");
    EXPECT_EQ(resources->getString("TEXTS_BASIC", "hello"), "Hello");
}

} // namespace
