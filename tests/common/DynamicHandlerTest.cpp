/*
 * Drives the Lua-created asset handler "assets" through script calls and checks what it does to
 * the resource manager. The fixture writes sprite sheets a to e, each with an image, and a
 * composite set k.comp under img/hd. It then starts the harness and runs SCRIPT, which picks a
 * profile for each load group, defines the load lists and maps requirement ids to groups. The
 * checks read which sheets the manager holds, the fake context's createImage calls, pending loads,
 * the handler's current ids and per-file counts, and the errors and log lines that calls produce.
 */
#include "DynamicHandler.h"

#include "game/LuaResources.h"
#include "game/Resources.h"
#include "lang/Exception.h"
#include "lua/LuaException.h"
#include "support/CapturingLogListener.h"
#include "support/ContainerFixtures.h"
#include "support/GameLuaHarness.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{

// The letters name the files the fixture writes and fix the order of loaded()'s result.
const char* const SHEETS = "abcde";

/// Load lists in the profile "hd" (and "sd" for the empty case); groups
/// g1: a b, g2: b c, g3: b d, g5: a..e, g6: a and a counted-only file.
const char* const SCRIPT = R"(
profiles = {}
function selectAssetProfile(g) return profiles[g] or "hd" end
grow = false
function loadLoadList(p)
  if grow then loadlist.hd.g1 = {{"a.sheet", 0}, {"b.sheet", 0}, {"c.sheet", 0}} end
end
loadlist = {
  hd = {
    g1 = {{"a.sheet", 0}, {"b.sheet", 0}},
    g2 = {{"b.sheet", 0}, {"c.sheet", 0}},
    g3 = {{"b.sheet", 0}, {"d.sheet", 0}},
    g5 = {{"a.sheet", 0}, {"b.sheet", 0}, {"c.sheet", 0}, {"d.sheet", 0}, {"e.sheet", 0}},
    g6 = {{"a.sheet", 0}, {"x.none", 2}},
    gk = {{"k.comp", 1}},
    bad = {{"a.sheet", 0}, {"b.sheet", 3}},
    nan = {{"a.sheet", 0/0}},
    huge = {{"a.sheet", 1e30}},
  },
  sd = {},
}
imagePath = "img"
createDynamicHandler("assets")
assets.addreq({A = {"g1"}, B = {"g3"}, S = {"g1", "g2"}, F = {"g5"}, K = {"g6"}, C = {"gk"},
               E = {"gE"}, BAD = {"bad"}, NAN = {"nan"}, HUGE = {"huge"}})
profiles.gE = "sd"
)";

class DynamicHandlerTest : public ::testing::Test
{
protected:
    // The files are written before the harness starts and SCRIPT runs, so they are in place when
    // the handler first reads them. Each sheet holds one 4 by 4 sprite, S_<letter>, drawn from
    // <letter>.png.
    DynamicHandlerTest()
    {
        for (const char* c = SHEETS; *c; ++c)
        {
            std::string name(1, *c);
            test::Bytes image{1, 2, 3};
            test::writeFile(harness.folder.file("img/hd/" + name + ".png"),
                            std::string(image.begin(), image.end()));
            test::Bytes sheet =
                test::container({test::sprtChunk(name + ".png", {{"S_" + name, 0, 0, 4, 4, 0, 0}})});
            test::writeFile(harness.folder.file("img/hd/" + name + ".sheet"),
                            std::string(sheet.begin(), sheet.end()));
        }
        test::Bytes set = test::container({test::compChunk({{"K_1", {}, {}}})});
        test::writeFile(harness.folder.file("img/hd/k.comp"), std::string(set.begin(), set.end()));
        harness.start();
        luaResources = harness.resources;
        resources = luaResources->getResources();
        harness.run(SCRIPT);
    }

    // A sheet counts as loaded when the manager returns it by its letter; with a, b and d loaded
    // the result is "abd".
    std::string loaded() const
    {
        std::string out;
        for (const char* c = SHEETS; *c; ++c)
            if (resources->getSpriteSheet(std::string(1, *c)) != nullptr)
                out += *c;
        return out;
    }

    // The log is never cleared, so this is a running total over the whole test: a file loaded
    // again after a clear adds to it.
    int images() const { return harness.context->log.count("context.createImage"); }

    DynamicHandler& handler() { return *harness.game->getDynamicHandler(); }

    // Ids are joined with commas in the handler's order, e.g. "A,B" after both are loaded.
    std::string current()
    {
        std::string out;
        for (const std::string& id : handler().getCurrentGroups())
            out += (out.empty() ? "" : ",") + id;
        return out;
    }

    test::GameLuaHarness harness;
    /// Kept here so the manager outlives GameLua's destruction.
    lang::Ptr<game::LuaResources> luaResources;
    game::Resources* resources = nullptr;
};

// One Lua chunk, with the state expected right after it runs.
struct Step
{
    const char* code;
    const char* loaded;
    int images;
    int pending;
    const char* current;
    /// The expected number in the script's `r`, or -1 to skip.
    int result;
};

struct Case
{
    const char* name;
    std::vector<Step> steps;
};

// Lets gtest name a failing case by its name.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class DynamicHandlerSequence : public DynamicHandlerTest, public ::testing::WithParamInterface<Case>
{
};

// All steps share one fixture, so each step's expectations include what earlier steps left behind.
TEST_P(DynamicHandlerSequence, LoadedFilesImagesAndPendingLoadsFollowEachStep)
{
    const Case& c = GetParam();
    for (size_t i = 0; i < c.steps.size(); ++i)
    {
        const Step& step = c.steps[i];
        SCOPED_TRACE(std::string(c.name) + " step " + std::to_string(i) + ": " + step.code);
        harness.run(step.code);
        EXPECT_EQ(step.loaded, loaded());
        EXPECT_EQ(step.images, images());
        EXPECT_EQ(step.pending, resources->pendingLoadCount());
        EXPECT_EQ(step.current, current());
        if (step.result >= 0)
        {
            EXPECT_EQ(static_cast<float>(step.result), harness.game->getNumber("r"));
        }
    }
}

// In "shared file of two load groups", S needs g1 and g2, so a, b and c load with b loaded only
// once, giving 3 images. In "queued loads in portions", queueload leaves 5 pending. loadqueued(0)
// loads none and returns 0, loadqueued(2) loads a and b and leaves 3, and loadqueued() loads the
// rest and returns 3. After a clear all 5 load again, so images reach 10. The lambda names
// instances by index because the case names contain spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, DynamicHandlerSequence,
    ::testing::Values(
        Case{"shared file of two load groups",
             {{"assets.load('S')", "abc", 3, 0, "S", -1}, {"assets.release('S')", "", 3, 0, "", -1}}},
        Case{"loading a current id again",
             {{"assets.load('A')", "ab", 2, 0, "A", -1},
              {"assets.load({'A'})", "ab", 2, 0, "A", -1},
              {"assets.release('A')", "", 2, 0, "", -1}}},
        Case{"missing requirement among ids", {{"assets.load({'X', 'A'})", "ab", 2, 0, "A", -1}}},
        Case{"delayed release before a load sharing a file",
             {{"assets.load('A')", "ab", 2, 0, "A", -1},
              {"assets.delayrelease('A')", "ab", 2, 0, "", -1},
              {"assets.load('B')", "bd", 3, 0, "B", -1}}},
        Case{"delayed clear before a load",
             {{"assets.load({'A', 'B'})", "abd", 3, 0, "A,B", -1},
              {"assets.delayclear()", "abd", 3, 0, "", -1},
              {"assets.load('A')", "ab", 3, 0, "A", -1}}},
        Case{"queued loads in portions",
             {{"assets.queueload('F')", "", 0, 5, "F", -1},
              {"r = assets.loadqueued(0)", "", 0, 5, "F", 0},
              {"r = assets.loadqueued(2)", "ab", 2, 3, "F", 2},
              {"r = assets.loadqueued()", "abcde", 5, 0, "F", 3},
              {"assets.clear(); assets.queueload('F'); r = assets.loadqueued()", "abcde", 10, 0, "F", 5}}},
        Case{"counted-only entry", {{"assets.load('K')", "a", 1, 0, "K", -1}}},
        Case{"reload after clear",
             {{"assets.load('A')", "ab", 2, 0, "A", -1},
              {"assets.clear()", "", 2, 0, "", -1},
              {"assets.reload()", "ab", 4, 0, "", -1},
              {"assets.load('B')", "bd", 5, 0, "B", -1}}},
        Case{"empty load list for the profile", {{"assets.load('E')", "", 0, 0, "E", -1}}},
        Case{"method called with a colon", {{"assets:load('A')", "", 0, 0, "", -1}}},
        Case{"composite set group",
             {{"assets.load('C')", "", 0, 0, "C", -1}, {"assets.release('C')", "", 0, 0, "", -1}}}),
    [](const ::testing::TestParamInfo<Case>& info) { return "Case" + std::to_string(info.index); });

// Each case gets a fresh listener and ends with a clear, so neither messages nor loads carry over
// between cases.
TEST_F(DynamicHandlerTest, LogsNameMissingRequirementsEmptyListsAndBadRequirementIds)
{
    struct LogCase
    {
        const char* code;
        int level;
        std::vector<std::string> messages;
    };
    const LogCase cases[] = {
        {"assets.load({'X', 'A'})", lang::log::ERROR, {"Asset requirements missing for X\n"}},
        {"assets.release('Y')", lang::log::ERROR, {"Asset requirements missing for Y\n"}},
        {"assets.load('E')", lang::log::ERROR, {"Load group gE is empty for profile sd\n"}},
        {"assets.addreq({[1] = {'g1'}, N = {'g2'}})",
         lang::log::ERROR,
         {"Invalid requirement id in dynamic asset profile, should be a string"}},
        {"assets.load({'B', 'A'}); assets.printloaded()",
         lang::log::INFO,
         {"Currently loaded:\n", "  A\n", "  B\n"}},
    };
    for (const LogCase& c : cases)
    {
        SCOPED_TRACE(c.code);
        test::CapturingLogListener log;
        harness.run(c.code);
        std::vector<std::string> messages;
        for (const test::CapturedRecord& r : log.on("", c.level))
            messages.push_back(r.message);
        EXPECT_EQ(c.messages, messages);
        harness.run("assets.clear()");
    }
    // The string key of the call with the integer key was still added.
    harness.run("assets.load('N')");
    // N maps to g2, whose files are b and c.
    EXPECT_EQ("bc", loaded());
}

// BAD counts its a.sheet before its bad entry fails the call, and that count stays. NAN and HUGE
// fail on their first entry, so a.sheet's count is still 1 after all three. A NaN or 1e30 kind
// shows in the message as -2147483648.
TEST_F(DynamicHandlerTest, UnrecognizedKindsFailTheCallAndKeepEarlierCounts)
{
    struct KindCase
    {
        const char* id;
        std::string message;
    };
    const KindCase cases[] = {
        {"BAD", "Unrecognized file type in load group bad in hd loadlist: [ b.sheet, 3 ]"},
        {"NAN", "Unrecognized file type in load group nan in hd loadlist: [ a.sheet, -2147483648 ]"},
        {"HUGE", "Unrecognized file type in load group huge in hd loadlist: [ a.sheet, -2147483648 ]"},
    };
    for (const KindCase& c : cases)
    {
        SCOPED_TRACE(c.id);
        std::string message = "<none>";
        try
        {
            harness.run(std::string("assets.load('") + c.id + "')");
        }
        catch (const lang::Exception& e)
        {
            message = std::string(e.what());
        }
        EXPECT_EQ(c.message, message);
        EXPECT_EQ("", current());
    }
    EXPECT_EQ(1, handler().getCount("img/hd/a.sheet"));
}

TEST_F(DynamicHandlerTest, ZeroBytesInLoadListsAndProfilesAreRefusedWhole)
{
    // Cut at the zero byte, each would name the profile "hd" and its a.sheet.
    struct ZeroCase
    {
        const char* code;
        const char* message;
    };
    const ZeroCase cases[] = {
        {"loadlist.hd.z = {{'a.sheet\\0/x', 0}} assets.addreq({Z = {'z'}}) assets.load('Z')",
         "createSpriteSheet: \"img/hd/a.sheet\\0/x\" is not a name inside its folder"},
        {"profiles.p = 'hd\\0/x' loadlist['hd\\0/x'] = {p = {{'a.sheet', 0}}} "
         "loadlist.hd.p = {{'a.sheet', 0}} assets.addreq({P = {'p'}}) assets.load('P')",
         "createSpriteSheet: \"img/hd\\0/x/a.sheet\" is not a name inside its folder"},
    };
    for (const ZeroCase& c : cases)
    {
        SCOPED_TRACE(c.code);
        std::string message = "<none>";
        try
        {
            harness.run(c.code);
        }
        catch (const lang::Exception& e)
        {
            message = std::string(e.what());
        }
        EXPECT_EQ(c.message, message);
        // Neither call loads any sheet.
        EXPECT_EQ("", loaded());
        harness.run("assets.clear()");
    }
}

// With grow set, loadLoadList adds c to g1, and the release happens after that. c was never
// loaded, so it has no count (-1), and nothing stays loaded. The next load of A then loads and
// counts all three.
TEST_F(DynamicHandlerTest, FileGainedByAListBeforeReleaseLoadsAtTheNextLoad)
{
    harness.run("assets.load('A')");
    harness.run("grow = true; assets.release('A')");
    EXPECT_EQ("", loaded());
    EXPECT_EQ(-1, handler().getCount("img/hd/c.sheet"));
    harness.run("assets.load('A')");
    EXPECT_EQ("abc", loaded());
    EXPECT_EQ(1, handler().getCount("img/hd/c.sheet"));
}

TEST_F(DynamicHandlerTest, CountedOnlyEntryIsCountedNeverLoaded)
{
    harness.run("assets.load('K')");
    // Kind 2 counts x.none without loading any file.
    EXPECT_EQ(1, handler().getCount("img/hd/x.none"));
}

// The refused call keeps the first handler's table and leaves the new name unset.
TEST_F(DynamicHandlerTest, SecondHandlerIsRefused)
{
    EXPECT_TRUE(harness.game->isTable("assets"));
    std::string message = "<none>";
    try
    {
        harness.run("createDynamicHandler('other')");
    }
    catch (const lang::Exception& e)
    {
        message = std::string(e.what());
    }
    EXPECT_EQ("Dynamic asset handler already initialized", message);
    EXPECT_TRUE(harness.game->isNil("other"));
}

TEST_F(DynamicHandlerTest, DestroyingGameLuaReleasesEveryCountedFile)
{
    harness.run("assets.load({'A', 'B'}); assets.delayrelease('B')");
    EXPECT_EQ("abd", loaded());
    // Destruction releases B along with A, even though B's release was delayed.
    harness.destroy();
    EXPECT_EQ("", loaded());
}

// Each case fails inside the script run: a load list that is not a table, no profile chooser, a
// boolean id, and a string where a table of requirements goes.
TEST_F(DynamicHandlerTest, ScriptErrorsReachTheCaller)
{
    const char* cases[] = {
        "loadlist = 5; assets.load('A')",
        "selectAssetProfile = nil; assets.load('A')",
        "assets.load(true)",
        "assets.addreq('x')",
    };
    for (const char* code : cases)
    {
        SCOPED_TRACE(code);
        EXPECT_THROW(harness.run(code), lua::LuaException);
    }
}

} // namespace
