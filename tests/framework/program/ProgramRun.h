/*
 * Gives each test that starts a program as a child process fresh folders under one temporary root,
 * an environment that points the data and runtime lookups at those folders, and helpers to start
 * the child and read its standard error. start builds the command line and merges the environment
 * through environment(). errors, errorsContain and count read the stderr file named at start, so
 * they belong after a start with the same name. The display helpers let window tests skip on a
 * developer machine but fail in CI.
 */
#pragma once

#include "support/ChildProcess.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace hosttest
{

inline bool hasDisplay()
{
    const char* display = getenv("DISPLAY");
    // An unset DISPLAY and an empty one both count as no display.
    return display && *display;
}

inline bool isCI()
{
    const char* ci = getenv("CI");
    // Only the exact value "true" counts; "1" or "TRUE" do not.
    return ci && std::string(ci) == "true";
}

/// Tests that need a window fail in CI without a display and skip elsewhere.
#define HOSTTEST_REQUIRE_DISPLAY()                                                                           \
    do                                                                                                       \
    {                                                                                                        \
        if (!::hosttest::hasDisplay())                                                                       \
        {                                                                                                    \
            if (::hosttest::isCI())                                                                          \
                FAIL() << "no display in CI";                                                                \
            GTEST_SKIP() << "no display";                                                                    \
        }                                                                                                    \
    } while (0)

/// A game folder, a data folder, a runtime folder and a separate working
/// directory under one temporary folder; programs started from here write
/// nothing into the user's folders.
class ProgramRun : public ::testing::Test
{
protected:
    ProgramRun()
        : fixture(root.file("fixture")), data(root.file("data")), runtime(root.file("runtime")),
          elsewhere(root.file("elsewhere")), out(root.file("out"))
    {
        for (const std::string& folder : {fixture, data, runtime, elsewhere, out})
            std::filesystem::create_directories(folder);
        // The permissions call replaces all bits, so the runtime folder ends at 0700, as the XDG
        // base directory rules require of a runtime directory.
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    }

    void writeConfig(const std::string& text, const std::string& name = "config.lua")
    {
        test::writeFile(fixture + "/" + name, text);
    }

    /// The configuration of the window tests with `extra` appended.
    static std::string config(const std::string& extra)
    {
        return "name = 'Probe'\nwidth = 320\nheight = 240\npublisher = 'TestPublisher'\n"
               "product = 'TestProduct'\n" +
               extra + "\n";
    }

    std::map<std::string, std::string> environment(const std::map<std::string, std::string>& extra = {}) const
    {
        // Both XDG folders point into the temporary root. The LSAN suppressions file comes from a
        // build-time path.
        std::map<std::string, std::string> env = {
            {"XDG_DATA_HOME", data},
            {"XDG_RUNTIME_DIR", runtime},
            {"TARVOLO_NONINTERACTIVE", "1"},
            {"LSAN_OPTIONS", std::string("suppressions=") + TARVOLO_LSAN_SUPPRESSIONS},
        };
        // Entries of extra override defaults of the same name, so a test can replace even
        // XDG_DATA_HOME.
        for (const auto& entry : extra)
            env[entry.first] = entry.second;
        return env;
    }

    /// Starts `program` from the separate working directory with `argument`,
    /// standard error into `stderrName` under the temporary folder, and
    /// standard output into `stdoutName` there (dropped when empty).
    std::unique_ptr<test::ChildProcess> start(const std::string& program, const std::string& argument,
                                              const std::map<std::string, std::string>& extra = {},
                                              const std::string& stderrName = "stderr.txt",
                                              const std::string& stdoutName = std::string())
    {
        std::vector<std::string> arguments = {program};
        // With an empty argument the child's argv holds only its own path.
        if (!argument.empty())
            arguments.push_back(argument);
        // The child runs in elsewhere, not in the fixture. An empty stdout path is passed when
        // stdoutName is empty.
        return std::unique_ptr<test::ChildProcess>(
            new test::ChildProcess(arguments, environment(extra), elsewhere, root.file(stderrName),
                                   stdoutName.empty() ? std::string() : root.file(stdoutName)));
    }

    // Reads the whole stderr file of the child started with the same stderrName.
    std::string errors(const std::string& stderrName = "stderr.txt") const
    {
        return test::readFile(root.file(stderrName));
    }

    bool errorsContain(const std::string& text, const std::string& stderrName = "stderr.txt") const
    {
        return errors(stderrName).find(text) != std::string::npos;
    }

    static int count(const std::string& text, const std::string& part)
    {
        int n = 0;
        // Counts non-overlapping matches, because each search resumes past the end of the last
        // one: "aaa" holds "aa" once.
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
            ++n;
        return n;
    }

    // root is declared before the path members, so it exists when the constructor derives them
    // from it; reordering these fields would break that.
    test::TempFolder root;
    std::string fixture;
    std::string data;
    std::string runtime;
    std::string elsewhere;
    std::string out;
};

} // namespace hosttest
