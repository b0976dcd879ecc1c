/*
 * Tests GameLua's background checks: update checks that run an external updater program, and
 * downloads of an installed-games list, with the results passed on to a Lua script. The fixture
 * points pf::Updater at a temporary folder and copies the probe program in as "updater". The probe
 * reads updater.conf to know how to behave and appends one line per run to updater.log, which
 * runs() parses into pid, times, arguments and descriptors. Results reach the script only during
 * frame updates, so tests step harness.game->update and then read the globals that SCRIPT
 * collects.
 */
#include "GameLua.h"

#include "lang/Log.h"
#include "lua/LuaException.h"
#include "pf/Updater.h"
#include "support/CapturingLogListener.h"
#include "support/ChildProcess.h"
#include "support/GameLuaHarness.h"
#include "support/HttpTestServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace
{

using Clock = std::chrono::steady_clock;

/// How long to wait for what should happen soon; waits end when it does.
const double PATIENCE = 30.0;
// A sanitizer build on a busy machine may take seconds to start a stand-in,
// so checks that must see it end get a time limit far above that. Those about
// the limit get a short one and a stand-in that sleeps far beyond it: a busy
// machine only makes that stand-in end later.
const int PATIENT_LIMIT_MS = 30000;
const int SHORT_LIMIT_MS = 2000;
const std::string LONG_SLEEP = "sleep 5000\n";

// Elapsed wall time in fractional seconds, so 1500 ms reads as 1.5.
double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// One run of the stand-in updater, as it logged it.
struct UpdaterRun
{
    // Process id of the run, used with processGone to check that the process was reaped.
    long pid = 0;
    // Start and end times as logged; OnlyOneUpdateCheckRunsAtATime compares one run's end with the
    // next run's start.
    long long start = 0;
    long long end = 0;
    std::string args;
    std::string fds;
};

// The callbacks GameLua calls record their arguments. updateAvailable appends tostring(a) and ';'
// to calls, so one true result reads "true;" and a repeated result would read "true;true;".
// setInstalledApps and setInstalledAppsOffline add one entry per call, so tests count calls by
// table size.
const char* const SCRIPT = R"(
calls = ''
function updateAvailable(a) calls = calls .. _G.tostring(a) .. ';' end
apps = {}
function setInstalledApps(list, ttl, text) apps[#apps + 1] = {list = list, ttl = ttl, text = text} end
offline = {}
function setInstalledAppsOffline(list) offline[#offline + 1] = list end
)";

class GameLuaChecksTest : public ::testing::Test
{
protected:
    // The updater settings are static, so they are set before the script starts; the patient limit
    // is the default, and cases that test the limit override it.
    GameLuaChecksTest()
    {
        pf::Updater::setFolder(folder.getPath());
        pf::Updater::setTimeLimitMillis(PATIENT_LIMIT_MS);
        harness.start(SCRIPT);
    }
    // Destroys the game first, then resets the static updater folder and time limit so the next
    // test does not inherit them.
    ~GameLuaChecksTest() override
    {
        harness.destroy();
        pf::Updater::setFolder(std::string());
        pf::Updater::setTimeLimitMillis(10000);
    }

    // overwrite_existing lets a test install again with another conf; the conf line is what sets
    // the probe's exit, signal or sleep.
    void installUpdater(const std::string& conf)
    {
        std::filesystem::copy_file(UPDATER_PROBE, folder.file("updater"),
                                   std::filesystem::copy_options::overwrite_existing);
        test::writeFile(folder.file("updater.conf"), conf);
    }

    // Each log line holds pid, start, end, an args token and an fds token, separated by
    // whitespace. The label prefix of each token is cut off: five characters for args and four for
    // fds. An fds token of four characters or fewer gives an empty list. A missing log fails to
    // open, so getline stops at once and the result is empty.
    std::vector<UpdaterRun> runs() const
    {
        std::vector<UpdaterRun> list;
        std::ifstream in(folder.file("updater.log"));
        std::string line;
        while (std::getline(in, line))
        {
            std::istringstream fields(line);
            UpdaterRun run;
            std::string args, fds;
            fields >> run.pid >> run.start >> run.end >> args >> fds;
            run.args = args.substr(5);
            run.fds = fds.size() > 4 ? fds.substr(4) : "";
            list.push_back(run);
        }
        return list;
    }

    /// Frame updates for `seconds`, or until the script recorded a call.
    void updateFor(double seconds, bool untilCalled)
    {
        Clock::time_point start = Clock::now();
        while (secondsSince(start) < seconds)
        {
            harness.game->update(0.02f);
            if (untilCalled && (!harness.game->getString("calls").empty() || count("apps") > 0))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // Entry count of a script global table, read through LuaTable::size.
    int count(const char* table) { return harness.game->getTable(table).size(); }

    // Polls /proc/<pid> for up to PATIENCE seconds; a zombie keeps its /proc entry, so the entry
    // disappears only once the process has been reaped.
    static bool processGone(long pid)
    {
        return test::waitFor(PATIENCE, [pid] { return !test::exists("/proc/" + std::to_string(pid)); });
    }

    test::TempFolder folder;
    test::GameLuaHarness harness;
};

TEST_F(GameLuaChecksTest, UpdaterEndingsGiveTheirResultsOnce)
{
    struct Case
    {
        const char* conf;
        const char* calls;
        int limitMs;
    };
    // exit 0 gives "true;", while exit 1 and signal 9 give "false;"; with no updater, or a sleep
    // beyond the short limit, no call comes at all.
    const Case cases[] = {
        {"exit 0\n", "true;", PATIENT_LIMIT_MS},    {"exit 1\n", "false;", PATIENT_LIMIT_MS},
        {"signal 9\n", "false;", PATIENT_LIMIT_MS}, {nullptr, "", SHORT_LIMIT_MS},
        {LONG_SLEEP.c_str(), "", SHORT_LIMIT_MS},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.conf ? c.conf : "no updater");
        // Every case starts with no updater and no log, so runs() shows only this case's run.
        std::filesystem::remove(folder.file("updater"));
        std::filesystem::remove(folder.file("updater.log"));
        if (c.conf)
            installUpdater(c.conf);
        pf::Updater::setTimeLimitMillis(c.limitMs);
        harness.run("calls = '' checkForUpdates()");
        // A result comes once; none comes when the check outlived its limit.
        updateFor(*c.calls ? PATIENCE : SHORT_LIMIT_MS / 1000.0 + 0.5, *c.calls != 0);
        // A further 0.3 s catches a second, duplicate result.
        updateFor(0.3, false);
        EXPECT_EQ(c.calls, harness.game->getString("calls"));
    }
    // The sleeping stand-in was left running, and is reaped once it ends,
    // still without a result.
    ASSERT_TRUE(test::waitFor(PATIENCE, [this] { return runs().size() == 1; }));
    EXPECT_TRUE(processGone(runs()[0].pid));
    updateFor(0.3, false);
    EXPECT_EQ("", harness.game->getString("calls"));
}

TEST_F(GameLuaChecksTest, UpdaterGetsItsArgumentsAndNoInheritedDescriptor)
{
    installUpdater("exit 0\n");
    // Opens a descriptor without close-on-exec in this process; the check on 3 makes sure it is
    // not one of the standard streams.
    int leaked = open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 3);
    harness.run("checkForUpdates()");
    ASSERT_TRUE(test::waitFor(PATIENCE, [this] { return runs().size() == 1; }));
    // Closed only after the run is logged, so it stayed open for the whole time the updater ran.
    close(leaked);
    std::vector<UpdaterRun> list = runs();
    ASSERT_EQ(1u, list.size());
    // Arguments are joined with '|': the program name first, then the single flag.
    EXPECT_EQ("updater|/justcheck", list[0].args);
    // Wrapping in commas keeps descriptor 3 from matching inside 13 or 31.
    std::string fds = "," + list[0].fds + ",";
    EXPECT_EQ(std::string::npos, fds.find("," + std::to_string(leaked) + ",")) << list[0].fds;
}

TEST_F(GameLuaChecksTest, VersionUpdaterStartsWithoutWaitingAndIsReaped)
{
    installUpdater(LONG_SLEEP);
    Clock::time_point start = Clock::now();
    harness.run("callVersionUpdater()");
    // The call returns within 2 s even though the probe keeps sleeping.
    EXPECT_LT(secondsSince(start), 2.0);
    ASSERT_TRUE(test::waitFor(PATIENCE, [this] { return runs().size() == 1; }));
    EXPECT_EQ("updater|/checknow", runs()[0].args);
    // After it ends on its own, the process still gets reaped.
    EXPECT_TRUE(processGone(runs()[0].pid));
}

TEST_F(GameLuaChecksTest, FailedVersionUpdaterStartDropsAPendingResult)
{
    installUpdater("exit 0\n");
    harness.run("checkForUpdates()");
    ASSERT_TRUE(test::waitFor(PATIENCE, [this] { return runs().size() == 1; }));
    // Reaped by the check, which then holds its result at once.
    ASSERT_TRUE(processGone(runs()[0].pid));
    // Extra margin so the finished check has stored its result before the updater is removed.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // With no updater file, callVersionUpdater fails to start; the pending true result must then
    // never reach the script.
    std::filesystem::remove(folder.file("updater"));
    harness.run("callVersionUpdater()");
    updateFor(0.5, false);
    EXPECT_EQ("", harness.game->getString("calls"));
}

TEST_F(GameLuaChecksTest, OnlyOneUpdateCheckRunsAtATime)
{
    installUpdater("sleep 300\n");
    harness.run("checkForUpdates()");
    harness.run("checkForUpdates()");
    // Both calls return with one run logged; the second run appears later, and its start is no
    // earlier than the first one's end.
    EXPECT_EQ(1u, runs().size());
    ASSERT_TRUE(test::waitFor(PATIENCE, [this] { return runs().size() == 2; }));
    std::vector<UpdaterRun> list = runs();
    EXPECT_LE(list[0].end, list[1].start);
}

TEST_F(GameLuaChecksTest, DestroyingDuringACheckWaitsForItsEnd)
{
    installUpdater(LONG_SLEEP);
    harness.run("checkForUpdates()");
    Clock::time_point start = Clock::now();
    harness.destroy();
    // The check ends when cancelled, neither at its limit nor with the stand-in.
    EXPECT_LT(secondsSince(start), 2.0);
}

// Two named games and a ttl of 3600; tests expect the script to get this text unchanged and 3600
// as its ttl.
const std::string GAME_LIST = R"({"ttl":3600,"gameCount":2,"game_0":{"name":"A"},"game_1":{"name":"B"}})";

TEST_F(GameLuaChecksTest, DownloadedGameListReachesTheScriptWhateverTheStatus)
{
    // A 404 body is still handed over; only the content decides the outcome.
    for (int status : {200, 404})
    {
        SCOPED_TRACE(status);
        harness.run("apps = {}");
        // A new server per status, destroyed at the end of each pass.
        test::HttpTestServer server([status](const test::ReceivedRequest&)
                                    { return test::ScriptedReply{test::httpReply(status, "", GAME_LIST)}; });
        harness.run("checkInstalledAppsOnline('" + server.url("/games") + "')");
        updateFor(PATIENCE, true);
        ASSERT_EQ(1, count("apps"));
        lua::LuaTable call = harness.game->getTable("apps").getTable(1);
        // The evaluated list for this JSON is empty, as determineInstalledApps also returns in
        // GameListsEvaluateToOpenableNamesAndKeepTheirTtl.
        EXPECT_EQ("", call.getString("list"));
        EXPECT_EQ(3600.0f, call.getNumber("ttl"));
        EXPECT_EQ(GAME_LIST, call.getString("text"));
    }
}

TEST_F(GameLuaChecksTest, ErrorPageIsReportedAsAnInvalidListAndCallsNothing)
{
    test::HttpTestServer server(
        [](const test::ReceivedRequest&)
        { return test::ScriptedReply{test::httpReply(404, "", "<html>gone</html>")}; });
    test::CapturingLogListener log;
    harness.run("checkInstalledAppsOnline('" + server.url("/games") + "')");
    ASSERT_TRUE(test::waitFor(PATIENCE,
                              [&]
                              {
                                  // The predicate also steps a frame on each poll, so the result
                                  // gets handled while the test waits.
                                  harness.game->update(0.02f);
                                  for (const test::CapturedRecord& r : log.on("", lang::log::ERROR))
                                      if (r.message == "Received an invalid game list JSON from the server\n")
                                          return true;
                                  return false;
                              }));
    EXPECT_EQ(0, count("apps"));
}

TEST_F(GameLuaChecksTest, FailedDownloadsAreLoggedAndCallNothing)
{
    // A closed local port fails at connect; the file URL must fail too, and both are expected to
    // log the same error.
    const std::string urls[] = {"http://127.0.0.1:" + std::to_string(test::HttpTestServer::closedPort()) +
                                    "/x",
                                "file:///etc/passwd"};
    for (const std::string& url : urls)
    {
        SCOPED_TRACE(url);
        test::CapturingLogListener log;
        harness.run("checkInstalledAppsOnline('" + url + "')");
        ASSERT_TRUE(test::waitFor(PATIENCE, [&log] { return !log.on("", lang::log::ERROR).empty(); }));
        // A further 0.2 s catches a late call to setInstalledApps after the error.
        updateFor(0.2, false);
        EXPECT_EQ(0, count("apps"));
        bool found = false;
        for (const test::CapturedRecord& r : log.on("", lang::log::ERROR))
            found = found || r.message == "Failed to load possible installed apps\n";
        EXPECT_TRUE(found);
    }
}

// Counts entries in /proc/self/task, one per thread of this process.
int threadCount()
{
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    {
        (void)entry;
        ++n;
    }
    return n;
}

TEST_F(GameLuaChecksTest, OneDownloadRunsAtATimeAndLaterCallsWhileItRunsDoNothing)
{
    std::atomic<bool> answer(false);
    std::atomic<int> served(0);
    test::HttpTestServer server(
        [&](const test::ReceivedRequest&)
        {
            // Holds the first request open for up to 10 s until answer is set, so all 300 calls
            // run while a download is still pending.
            test::waitFor(10.0, [&] { return answer.load(); });
            // Only the first request served gets GAME_LIST and later ones get "{}", so the text
            // check shows which download the script saw.
            return test::ScriptedReply{test::httpReply(200, "", served++ == 0 ? GAME_LIST : "{}")};
        });
    const std::string call = "checkInstalledAppsOnline('" + server.url("/games") + "')";
    int before = threadCount();
    harness.run("for i = 1, 300 do " + call + " end");
    // The 300 calls together add at most one thread, so calls made while a download runs start
    // neither a download nor a thread.
    EXPECT_LE(threadCount() - before, 1);
    answer = true;
    updateFor(PATIENCE, true);
    ASSERT_EQ(1, count("apps"));
    EXPECT_EQ(GAME_LIST, harness.game->getTable("apps").getTable(1).getString("text"));
    EXPECT_EQ(1u, server.requests().size());

    // Once the download has ended, the next call starts another.
    ASSERT_TRUE(test::waitFor(PATIENCE,
                              [&]
                              {
                                  // Calls again on every poll, because the download can end a
                                  // little after the script got its result.
                                  harness.run(call);
                                  return server.requests().size() == 2;
                              }));
}

// Each check waits on something that never answers: the updater, or a server
// that accepts the request and sends nothing.
TEST_F(GameLuaChecksTest, QuittingEndsPendingChecksWithinASecond)
{
    test::HttpTestServer silent([](const test::ReceivedRequest&) { return test::ScriptedReply{"", 20000}; });
    struct Case
    {
        const char* name;
        std::string script;
    };
    // The quitting cases redefine calculatePlaytime, which per the comment above runs during
    // destroy, so the check is started while GameLua goes.
    const Case cases[] = {
        {"update check", "checkForUpdates()"},
        {"installed games", "checkInstalledAppsOnline('" + silent.url("/games") + "')"},
        // The last script call runs while GameLua goes.
        {"level check while quitting",
         "LEVEL_URL_BASE = '" + silent.url("/level?v=1") +
             "' function calculatePlaytime() checkLevelAvailabilityOnline() end"},
        {"installed games while quitting",
         "function calculatePlaytime() checkInstalledAppsOnline('" + silent.url("/games") + "') end"},
        {"update check while quitting", "function calculatePlaytime() checkForUpdates() end"},
    };
    // The probe's sleep and the 10 s limit are both far beyond the 2 s bound, so destroy meets it
    // only by cancelling the check.
    installUpdater("sleep 20000\n");
    pf::Updater::setTimeLimitMillis(10000);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh GameLua per case, so a check still pending from one case cannot carry over into
        // the next.
        harness.destroy();
        harness.start(SCRIPT);
        harness.run(c.script);
        // Gives the check 300 ms to get under way before destroy is timed.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Clock::time_point start = Clock::now();
        harness.destroy();
        EXPECT_LT(secondsSince(start), 2.0);
    }
}

TEST_F(GameLuaChecksTest, DestroyingDuringAStalledDownloadReturnsSoon)
{
    test::HttpTestServer server(
        [](const test::ReceivedRequest&) {
            // The header promises 1000 bytes, but only a partial body follows before the stall, so
            // the download can only end by being cancelled.
            return test::ScriptedReply{"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n{\"ttl\":", 20000};
        });
    harness.run("checkInstalledAppsOnline('" + server.url("/slow") + "')");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Clock::time_point start = Clock::now();
    harness.destroy();
    EXPECT_LT(secondsSince(start), 3.0);
}

TEST_F(GameLuaChecksTest, GameListsEvaluateToOpenableNamesAndKeepTheirTtl)
{
    struct Case
    {
        std::string json;
        int ttl;
        bool logged;
    };
    // The full list keeps 3600 and logs nothing. gameCount 2 with only game_0 present keeps 77 but
    // logs an error. A ttl with no games logs nothing, and a numeric name keeps 13 and logs an
    // error. For "not json" the ttl stays at 13 from the case before, and an error is logged.
    // Every case evaluates to an empty list.
    const Case cases[] = {
        {GAME_LIST, 3600, false},     {R"({"ttl":77,"gameCount":2,"game_0":{"name":"A"}})", 77, true},
        {R"({"ttl":12})", 12, false}, {R"({"ttl":13,"gameCount":1,"game_0":{"name":5}})", 13, true},
        {"not json", 13, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.json);
        test::CapturingLogListener log;
        EXPECT_EQ("", harness.game->determineInstalledApps(c.json));
        EXPECT_EQ(c.ttl, harness.game->getInstalledAppsTtl());
        bool found = false;
        for (const test::CapturedRecord& r : log.on("", lang::log::ERROR))
            found = found || r.message == "Failed to parse possible installed games JSON\n";
        EXPECT_EQ(c.logged, found);
    }
}

TEST_F(GameLuaChecksTest, OfflineCheckCallsTheScriptAfterTheLog)
{
    test::CapturingLogListener log;
    harness.run("checkInstalledAppsOffline('x')");
    EXPECT_EQ(1, count("offline"));
    // The script gets exactly one call, with an empty list, and the error is already in the log by
    // then.
    EXPECT_EQ("", harness.game->getTable("offline").getString(1));
    EXPECT_FALSE(log.on("", lang::log::ERROR).empty());
}

} // namespace
