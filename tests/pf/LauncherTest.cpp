#include "pf/Launcher.h"
#include "lang/Ptr.h"
#include "pf/LauncherImpl.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using pf::Launcher;
using Clock = std::chrono::steady_clock;

namespace
{

/// True once `condition` holds, polling for at most `seconds`.
bool eventually(const std::function<bool()>& condition, double seconds)
{
    // Converting the double to the clock's duration allows fractional waits.
    const Clock::time_point end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    // The condition is checked before each sleep, so one that already holds returns at once.
    while (!condition())
    {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

/// "R", "S", "Z"...: the state letter of a process, or "" when it is gone.
std::string processState(long pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return "";
    // The name in parentheses may itself contain spaces or ')', so the last ')' is used. In "12
    // (a) b) S 1", that gives state "S".
    const size_t close = line.rfind(')');
    // "?" marks an unreadable line, kept apart from "" for a process that is gone.
    return close == std::string::npos || close + 2 >= line.size() ? "?" : line.substr(close + 2, 1);
}

class RecordingOpener : public ::testing::Test
{
protected:
    RecordingOpener()
    {
        // The installed function records each text and returns result, so tests steer open's
        // return through that field.
        Launcher::LauncherImpl::setOpener(
            [this](const std::string& text)
            {
                received.push_back(text);
                return result;
            });
    }
    ~RecordingOpener() override { Launcher::LauncherImpl::setOpener(nullptr); }

    std::vector<std::string> received;
    bool result = true;
};

TEST_F(RecordingOpener, TextsReachTheOpenerUnchangedExceptOptionLikeOnes)
{
    struct Case
    {
        std::string text;
        bool handed;
    };
    // Texts starting with '-' are refused so they cannot act as options, and so is the empty text.
    // The length-10 constructor keeps the embedded NUL byte.
    const Case cases[] = {
        {"https://example.com/a b?c=\"d\";e", true},
        {"mailto:x@example.com", true},
        {"plain text", true},
        {"-x", false},
        {"--version", false},
        {"", false},
        {std::string("http://a\0b", 10), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        received.clear();
        Launcher launcher;
        EXPECT_EQ(c.handed, launcher.open(c.text));
        // Refused texts never reach the opener at all.
        EXPECT_EQ(c.handed ? std::vector<std::string>{c.text} : std::vector<std::string>{}, received);
    }
}

TEST_F(RecordingOpener, TheOpenersFailureIsTheResult)
{
    result = false;
    EXPECT_FALSE(Launcher().open("https://example.com"));
    EXPECT_EQ(1u, received.size());
}

TEST(LauncherOpener, AnOpenerThatThrowsGivesFalse)
{
    // An exception thrown by the opener comes back from open as false.
    Launcher::LauncherImpl::setOpener([](const std::string&) -> bool { throw std::runtime_error("no"); });
    EXPECT_FALSE(Launcher().open("https://example.com"));
    Launcher::LauncherImpl::setOpener(nullptr);
}

TEST(LauncherOpener, TheDefaultProgramIsTheDesktopsOpener)
{
    EXPECT_EQ("xdg-open", Launcher::LauncherImpl::getProgram());
}

/// The spawning opener with the probe program in place of xdg-open.
class SpawningOpener : public ::testing::Test
{
protected:
    SpawningOpener() : out(folder.file("probe.txt"))
    {
        Launcher::LauncherImpl::setOpener(nullptr);
        Launcher::LauncherImpl::setProgram(OPENER_PROBE);
        // Each test gets its own report path in its temporary folder; a sleep of 0 lets the probe
        // finish quickly.
        setenv("OPENER_PROBE_OUT", out.c_str(), 1);
        setenv("OPENER_PROBE_SLEEP_MS", "0", 1);
    }
    ~SpawningOpener() override
    {
        Launcher::LauncherImpl::setProgram("xdg-open");
        unsetenv("OPENER_PROBE_OUT");
        unsetenv("OPENER_PROBE_SLEEP_MS");
        unsetenv("OPENER_PROBE_FD");
    }

    /// The probe's report lines, once it has written them.
    std::vector<std::string> report()
    {
        // The program runs apart from the test, so its report appears later; this polls for up to
        // 10 s.
        EXPECT_TRUE(eventually([this] { return test::exists(out); }, 10)) << "the probe did not run";
        std::istringstream in(test::readFile(out));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    test::TempFolder folder;
    std::string out;
};

TEST_F(SpawningOpener, ALinkWithBlanksQuotesAndSemicolonsArrivesAsOneArgument)
{
    const std::string link = "https://example.com/a b?q=\"x\" 'y';echo hacked|cat $HOME `id`";
    EXPECT_TRUE(Launcher().open(link));
    const std::vector<std::string> lines = report();
    ASSERT_EQ(4u, lines.size());
    // The report is expected to hold 2 on its second line and the whole link on its fourth, so
    // blanks, quotes and shell characters reached the probe as one argument.
    EXPECT_EQ("2", lines[1]);
    EXPECT_EQ(link, lines[3]);
}

TEST_F(SpawningOpener, ReturnsWhileTheProgramRunsAndLeavesNoZombie)
{
    // The probe sleeps 1.5 s while open must return within 1 s, so open cannot have waited for it.
    setenv("OPENER_PROBE_SLEEP_MS", "1500", 1);
    const Clock::time_point start = Clock::now();
    EXPECT_TRUE(Launcher().open("https://example.com"));
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_LT(took, 1.0);
    const std::vector<std::string> lines = report();
    ASSERT_FALSE(lines.empty());
    const long pid = std::stol(lines[0]);
    // While the probe still sleeps, it exists and is not a zombie.
    const std::string running = processState(pid);
    EXPECT_NE("", running);
    EXPECT_NE("Z", running);
    // Reaped: the process leaves no entry behind, not even a zombie.
    EXPECT_TRUE(eventually([pid] { return processState(pid).empty(); }, 15)) << "state " << processState(pid);
}

TEST_F(SpawningOpener, DescriptorsBeyondTheStandardThreeAreNotInherited)
{
    // Duplicating stderr gives a descriptor of 3 or more that is open in the test process; the
    // probe reports whether it is open in its own.
    const int fd = dup(2);
    ASSERT_GE(fd, 3);
    setenv("OPENER_PROBE_FD", std::to_string(fd).c_str(), 1);
    EXPECT_TRUE(Launcher().open("https://example.com"));
    const std::vector<std::string> lines = report();
    // Closed only after the report, so the descriptor was open when the probe started.
    close(fd);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ("closed", lines[2]);
}

TEST_F(SpawningOpener, AProgramThatDoesNotExistGivesFalse)
{
    // Both a missing absolute path and a bare name not found on PATH give false.
    Launcher::LauncherImpl::setProgram(folder.file("no-such-program"));
    EXPECT_FALSE(Launcher().open("https://example.com"));
    Launcher::LauncherImpl::setProgram("no-such-program-anywhere-on-the-path");
    EXPECT_FALSE(Launcher().open("https://example.com"));
}

TEST_F(SpawningOpener, OptionLikeTextsStartNothing)
{
    EXPECT_FALSE(Launcher().open("--help"));
    // Gives a spawned probe time to write its report if one had wrongly started.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(test::exists(out));
}

} // namespace

namespace
{

TEST_F(RecordingOpener, ProgramsOpenThroughTheOpenerButAreNeverReportedOpenable)
{
    lang::Ptr<pf::Launcher> launcher(new pf::Launcher);
    // canOpenProgram stays false even after openProgram succeeds. openProgram passes the path to
    // the same opener, and an option-like path is refused before reaching it.
    EXPECT_FALSE(launcher->canOpenProgram("/usr/bin/true"));
    EXPECT_TRUE(launcher->openProgram("/usr/bin/true"));
    EXPECT_FALSE(launcher->canOpenProgram("/usr/bin/true"));
    EXPECT_FALSE(launcher->openProgram("-x"));
    EXPECT_EQ(received, std::vector<std::string>{"/usr/bin/true"});
}

} // namespace
