// Compiled into the tests of both renderer libraries, beside the draw tests
// of GL_DRAW_SUITE that it runs in a process of their own.

#include "support/ChildProcess.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#ifndef GL_DRAW_SUITE
#define GL_DRAW_SUITE GLDrawFixture
#endif
#define GL_EXIT_TEXT(name) #name
#define GL_EXIT_STRING(name) GL_EXIT_TEXT(name)
#define GL_EXIT_JOIN(a, b) a##b
#define GL_EXIT_SUITE(draw) GL_EXIT_JOIN(draw, Exit)

namespace
{

#if defined(__SANITIZE_ADDRESS__)
// The leak check at exit stops every thread still running and scans it. The
// driver's worker threads must be gone by then: a drawing test run alone
// leaves the checker nothing but the main thread.
TEST(GL_EXIT_SUITE(GL_DRAW_SUITE), OnlyTheMainThreadIsLeftForTheLeakCheck)
{
    const char* asan = std::getenv("ASAN_OPTIONS");
    const char* lsan = std::getenv("LSAN_OPTIONS");
    test::TempFolder folder;
    const std::string log = folder.file("stderr.txt");
    test::ChildProcess child(
        {std::filesystem::read_symlink("/proc/self/exe").string(),
         "--gtest_filter=" GL_EXIT_STRING(GL_DRAW_SUITE) ".RestoredRenderStateIsWhatOpenGLHolds"},
        {{"ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=1"},
         {"LSAN_OPTIONS", std::string(lsan ? lsan : "") + ":verbosity=1:log_threads=1"}},
        folder.getPath(), log, folder.file("stdout.txt"));
    ASSERT_TRUE(child.wait(300));
    const std::string output = test::readFile(log);
    EXPECT_EQ(0, child.exitStatus()) << output;
    EXPECT_NE(std::string::npos, test::readFile(folder.file("stdout.txt")).find("[  PASSED  ] 1 test."));
    int stopped = 0;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.find("Processing thread ") != std::string::npos)
            ++stopped;
    EXPECT_EQ(1, stopped) << "threads the leak checker stopped at exit";
}
#endif

} // namespace
