/*
 * Starts the real program or the probe host as child processes and checks their exit status, their
 * stderr messages and the folders they create. Covers rejected configurations, a publisher name
 * that would leave the data folder, ending a run by SIGTERM or by an exit request, how the
 * configuration path is resolved, and a singleton second instance that asks the first to raise its
 * window. Each test runs in its own ProgramRun folders, so files from one test never reach
 * another.
 */
#include "framework/program/ProgramRun.h"

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace
{

using hosttest::ProgramRun;

using ProgramStart = ProgramRun;

TEST_F(ProgramStart, BadInputEndsWithStatusOneAndTheMessage)
{
    // One bad-input run: the configuration text (empty to write none), the file argument, the
    // texts stderr must contain, and whether the run needs a window.
    struct Case
    {
        const char* name;
        std::string config;
        /// Relative to the fixture folder; "" for config.lua.
        const char* argument;
        std::vector<std::string> texts;
        bool needsWindow;
    };
    // The two renderer cases need a window; every other case fails earlier on the configuration
    // itself. A width of 1e30 becomes -2147483648 as an int, and that value is what the message
    // must show.
    const Case cases[] = {
        {"no renderer", config("renderer = {}"), "", {"Error!: No renderer defined!"}, true},
        {"unsupported renderers, one line each in order",
         config("renderer = {'gles2', 'dx11'}"),
         "",
         {"Error!: OpenGL ES 2.0 renderer not supported!\nDirectX 11 renderer not supported!\n"},
         true},
        {"syntax error", config("renderer = {'gl'}\nwidth = = 3"), "",
         {"Error!: Error while compiling Lua", "unexpected symbol"}, false},
        {"missing configuration file", "", "missing.lua", {"Error!: ", "missing.lua"}, false},
        {"negative width", config("renderer = {'gl'}\nwidth = -5"), "", {"Error!: Invalid window size -5x240"},
         false},
        {"zero height", config("renderer = {'gl'}\nheight = 0"), "", {"Error!: Invalid window size 320x0"},
         false},
        {"out-of-range width", config("renderer = {'gl'}\nwidth = 1e30"), "",
         {"Error!: Invalid window size -2147483648x240"}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Window cases are skipped one by one rather than with HOSTTEST_REQUIRE_DISPLAY, which
        // would skip the whole test and with it the cases that need no window.
        if (c.needsWindow && !hosttest::hasDisplay())
        {
            if (hosttest::isCI())
                ADD_FAILURE() << "no display in CI";
            continue;
        }
        // The missing-file case writes nothing, so its argument names a file that does not exist.
        if (!c.config.empty())
            writeConfig(c.config);
        // An empty argument string selects config.lua in the fixture folder.
        std::string file = fixture + "/" + (*c.argument ? c.argument : "config.lua");
        auto program = start(TARVOLO_PROGRAM, file);
        ASSERT_TRUE(program->wait(120)) << "hangs\n" << errors();
        EXPECT_EQ(1, program->exitStatus());
        for (const std::string& text : c.texts)
            EXPECT_TRUE(errorsContain(text)) << "missing: " << text << "\nstderr:\n" << errors();
        // Removing the file makes each case start without a config.lua left over from the one
        // before.
        std::filesystem::remove(fixture + "/config.lua");
    }
}

TEST_F(ProgramStart, UnsafePublisherCreatesNothingOutsideTheDataFolder)
{
    HOSTTEST_REQUIRE_DISPLAY();
    // Data lives at root/data, so publisher '..' would put the product folder at root/escaped,
    // outside the data folder.
    writeConfig("name = 'x'\nwidth = 32\nheight = 32\npublisher = '..'\nproduct = 'escaped'\nrenderer = {}\n");
    auto program = start(TARVOLO_PROGRAM, fixture + "/config.lua");
    ASSERT_TRUE(program->wait(120)) << "hangs\n" << errors();
    EXPECT_EQ(1, program->exitStatus());
    EXPECT_FALSE(test::exists(root.file("escaped")));
    // Even the data folder itself must stay empty.
    EXPECT_TRUE(std::filesystem::is_empty(data));
}

TEST_F(ProgramStart, SigtermEndsTheRunWithStatusZero)
{
    HOSTTEST_REQUIRE_DISPLAY();
    writeConfig(config("renderer = {'gles1'}\nframerate = 30"));
    auto program = start(TARVOLO_PROBE, fixture + "/config.lua");
    // The folder name comes from the publisher and product that config() sets.
    std::string folder = data + "/TestPublisher/TestProduct";
    // The writable folder comes just before the window.
    ASSERT_TRUE(test::waitFor(120, [&] { return test::exists(folder) || program->wait(0); })) << errors();
    ASSERT_TRUE(program->isRunning()) << errors();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    program->signal(SIGTERM);
    ASSERT_TRUE(program->wait(60)) << "no exit within 60 seconds";
    EXPECT_EQ(0, program->exitStatus()) << errors();

    struct stat info;
    ASSERT_EQ(0, stat(folder.c_str(), &info));
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The writable folder must be private to its owner, 0700.
    EXPECT_EQ(0700u, info.st_mode & 0777);
    // The child was started in elsewhere, yet it must report the configuration's folder as its
    // working directory.
    EXPECT_TRUE(errorsContain("Current working directory is " + fixture + "\n")) << errors();
}

TEST_F(ProgramStart, ExitRequestEndsTheRunWithStatusZero)
{
    HOSTTEST_REQUIRE_DISPLAY();
    writeConfig(config("renderer = {'gles1'}"));
    auto program = start(TARVOLO_PROBE, fixture + "/config.lua", {{"TARVOLO_PROBE_APP", "exit"}});
    ASSERT_TRUE(program->wait(120)) << "hangs\n" << errors();
    EXPECT_EQ(0, program->exitStatus()) << errors();
}

TEST_F(ProgramStart, RelativeArgumentAndDefaultFile)
{
    HOSTTEST_REQUIRE_DISPLAY();
    writeConfig(config("renderer = {'gles1'}"));
    // The program's argument is relative to where it was started.
    {
        // The relative path resolves from elsewhere, which sits beside the fixture under the same
        // root.
        test::ChildProcess program({TARVOLO_PROBE, "../fixture/config.lua"},
                                   environment({{"TARVOLO_PROBE_APP", "exit"}}), elsewhere, root.file("a.txt"));
        ASSERT_TRUE(program.wait(120)) << "hangs\n" << errors("a.txt");
        EXPECT_EQ(0, program.exitStatus()) << errors("a.txt");
        EXPECT_TRUE(errorsContain("Current working directory is " + fixture + "\n", "a.txt")) << errors("a.txt");
    }
    // Without an argument: config.lua of the working directory.
    {
        // Here the child starts inside the fixture folder and gets no argument.
        test::ChildProcess program({TARVOLO_PROBE}, environment({{"TARVOLO_PROBE_APP", "exit"}}), fixture,
                                   root.file("b.txt"));
        ASSERT_TRUE(program.wait(120)) << "hangs\n" << errors("b.txt");
        EXPECT_EQ(0, program.exitStatus()) << errors("b.txt");
    }
}

TEST_F(ProgramStart, SecondInstanceRaisesTheFirstAndExits)
{
    HOSTTEST_REQUIRE_DISPLAY();
    writeConfig(config("renderer = {'gles1'}\nframerate = 30\nsingleton = true"));
    auto first = start(TARVOLO_PROBE, fixture + "/config.lua", {}, "first.txt");
    // The first instance's socket in the runtime folder shows it is ready; the second instance
    // starts only after that, so it can find the first.
    auto hasSocket = [&] {
        for (const auto& entry : std::filesystem::directory_iterator(runtime))
            if (entry.path().extension() == ".sock")
                return true;
        return false;
    };
    ASSERT_TRUE(test::waitFor(120, hasSocket)) << errors("first.txt");
    ASSERT_TRUE(first->isRunning());

    auto second = start(TARVOLO_PROBE, fixture + "/config.lua", {}, "second.txt");
    ASSERT_TRUE(second->wait(60)) << "second instance still running after 60 seconds";
    EXPECT_EQ(0, second->exitStatus()) << errors("second.txt");

    const std::string raise = "[INFO] (Framework): Another instance asked to raise the window";
    // The raise request reaches the first instance's log after the second one has exited, so the
    // test polls for it.
    EXPECT_TRUE(test::waitFor(60, [&] { return errorsContain(raise, "first.txt"); })) << errors("first.txt");
    first->signal(SIGTERM);
    ASSERT_TRUE(first->wait(60)) << "no exit within 60 seconds";
    EXPECT_EQ(0, first->exitStatus()) << errors("first.txt");
    // The single second instance must cause exactly one raise.
    EXPECT_EQ(1, count(errors("first.txt"), raise));
}

} // namespace
