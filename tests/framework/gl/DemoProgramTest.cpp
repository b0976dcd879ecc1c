// The demo that scripts/run starts: the folder write_game writes from data/demo, run by the
// program as scripts/run runs it without a display (TARVOLO_DEMO_EXIT set to
// the frame to capture), and the same folder written and started again.
#include "framework/program/ProgramRun.h"

#include "support/GameFolder.h"
#include "support/ImageFile.h"
#include "util/AES.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{

/// The demo's colours, 0xRRGGBB, as its writer and theme give them.
const uint32_t BOX_WOOD = 0xC8914B;
const uint32_t WATER = 0x3C82C8;
const uint32_t TEXT = 0x1E285A;

class DemoProgram : public hosttest::ProgramRun
{
protected:
    /// Writes (or writes again) the demo into the fixture folder.
    void writeDemo()
    {
        test::ChildProcess writer(
            {WRITE_GAME, "--effects", TARVOLO_SHADER_DIR, TARVOLO_DEMO_SOURCES, fixture}, environment(),
            elsewhere, root.file("writer.txt"));
        ASSERT_TRUE(writer.wait(60)) << "hangs";
        ASSERT_EQ(0, writer.exitStatus()) << errors("writer.txt");
    }

    /// Runs the demo until it ends after frame `exitFrame`; its status, or
    /// -1000 when it hangs. Output goes to `name`.out and `name`.err.
    int run(int exitFrame, const std::string& name)
    {
        auto program = startDemo(exitFrame, name);
        if (!program->wait(180))
            return -1000;
        return program->exitStatus();
    }

    std::unique_ptr<test::ChildProcess> startDemo(int exitFrame, const std::string& name)
    {
        // As in the other game runs: llvmpipe leaves thread-local blocks
        // behind that no suppression can name.
        return start(TARVOLO_PROGRAM, fixture + "/config.lua",
                     {{"SDL_AUDIODRIVER", "dummy"},
                      {"ASAN_OPTIONS", "detect_leaks=0"},
                      {"TARVOLO_DEMO_EXIT", std::to_string(exitFrame)},
                      {"TARVOLO_GAME_FOLDER", fixture}},
                     name + ".err", name + ".out");
    }

    /// The number of broken boxes that the output's first line reports, or
    /// -1 when the output is not that line and then the capture's path,
    /// which is that of capture.png in `folder` (the fixture by default)
    /// when `folder` is given, and is put there otherwise.
    int brokenBoxes(const std::string& name, std::string* folder = nullptr)
    {
        const std::string output = test::readFile(root.file(name + ".out"));
        std::smatch match;
        const std::regex expected("Demo: (\\d+) boxes broken\nCapture: (/.+)/capture.png\n");
        if (!std::regex_match(output, match, expected))
        {
            ADD_FAILURE() << "output: " << output;
            return -1;
        }
        if (folder)
            *folder = match[2];
        else
            EXPECT_EQ(std::filesystem::canonical(fixture).string(), match[2].str()) << output;
        return std::stoi(match[1]);
    }

    /// Pixels of colour `rgb` (within 12 per channel) in a rectangle.
    static int count(const test::Pixels& pixels, int x0, int y0, int x1, int y1, uint32_t rgb)
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += pixels.is(x, y, rgb, 12) ? 1 : 0;
        return n;
    }
};

TEST_F(DemoProgram, CapturesTheSceneReportsBrokenBoxesAndStartsAgainOnTheSameFolder)
{
    HOSTTEST_REQUIRE_DISPLAY();
    writeDemo();
    ASSERT_EQ(0, run(150, "first")) << errors("first.err");
    EXPECT_GE(brokenBoxes("first"), 1) << errors("first.err");

    test::Pixels pixels;
    ASSERT_NO_THROW(pixels = test::readImage(fixture + "/capture.png")) << errors("first.err");
    ASSERT_EQ(640, pixels.width);
    ASSERT_EQ(360, pixels.height);
    // What stands of the towers on the bank between x 240 and 420: more
    // wood than one box's face of 28 x 28 pixels.
    EXPECT_GT(count(pixels, 200, 60, 430, 320, BOX_WOOD), 1000);
    // The pool right of the bank, from the water line at row 280 down to the
    // ground line at 320; a ball or a box may float in it.
    EXPECT_GT(count(pixels, 440, 284, 640, 318, WATER), 4000);
    // The line of text at the top left.
    EXPECT_GT(count(pixels, 10, 8, 260, 40, TEXT), 40);

    // scripts/run writes the folder again before every start: the keys stay
    // and the saves of the first run are read back.
    const std::string config = test::readFile(fixture + "/config.lua");
    writeDemo();
    EXPECT_EQ(config, test::readFile(fixture + "/config.lua"));
    ASSERT_EQ(0, run(150, "second")) << errors("second.err");
    EXPECT_GE(brokenBoxes("second"), 1);
    EXPECT_FALSE(test::exists(data + "/Tarvolo/Demo/settings.lua.unreadable"));
    const std::string saveKey =
        config.substr(config.find("saveDataKey = '") + std::string("saveDataKey = '").size(), 64);
    std::vector<uint8_t> cipher;
    {
        const std::string bytes = test::readFile(data + "/Tarvolo/Demo/settings.lua");
        cipher.assign(bytes.begin(), bytes.end());
    }
    std::vector<uint8_t> plain;
    ASSERT_TRUE(util::AES(test::keyFromHex(saveKey), util::KEYLENGTH_FROM_KEY).decrypt(cipher, plain));
    EXPECT_NE(std::string(plain.begin(), plain.end()).find("runs = 2"), std::string::npos);
}

TEST_F(DemoProgram, RunsOnWhileItsFolderIsWrittenAgainBesideItAndItsCaptureIsKept)
{
    HOSTTEST_REQUIRE_DISPLAY();
    writeDemo();
    auto program = startDemo(150, "running");
    // It works in its folder from before its window opens.
    ASSERT_TRUE(test::waitFor(
        120,
        [&] { return errorsContain("Current working directory is ", "running.err") || program->wait(0); }))
        << "hangs";
    // As scripts/run started again and again meanwhile: each write swaps a
    // new folder in and leaves the game's where it is.
    int writes = 0;
    std::string warnings;
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(180);
         !program->wait(0) && std::chrono::steady_clock::now() < end; ++writes)
    {
        writeDemo();
        if (HasFatalFailure())
            return;
        warnings += errors("writer.txt");
    }
    ASSERT_TRUE(program->wait(60)) << "hangs";
    ASSERT_EQ(0, program->exitStatus()) << errors("running.err");
    // The line names the folder that held the capture when the game ended:
    // the one it worked in, which the writes left beside the new one.
    std::string captured;
    EXPECT_GE(brokenBoxes("running", &captured), 1) << errors("running.err");
    EXPECT_EQ(
        0u, captured.find(std::filesystem::canonical(root.getPath()).string() + "/.fixture.write_game-held-"))
        << captured;
    EXPECT_GE(writes, 1);

    // The capture went into the folder the game worked in, which the first
    // write after the game ended (maybe one begun while it ended) keeps
    // beside the game folder and names, as every later write does.
    writeDemo();
    std::vector<std::string> kept;
    for (const auto& entry : std::filesystem::directory_iterator(root.getPath()))
        if (entry.path().filename().string().rfind(".fixture.write_game-", 0) == 0)
            kept.push_back(entry.path().string());
    ASSERT_EQ(1u, kept.size()) << writes << " writes";
    EXPECT_NE(std::string::npos, kept[0].find("/.fixture.write_game-earlier-")) << kept[0];
    const std::string last = errors("writer.txt");
    EXPECT_NE(std::string::npos, last.find(kept[0])) << last;
    // The write that judged that folder once the game had ended named it as
    // it kept it.
    EXPECT_NE(std::string::npos,
              (warnings + last).find(captured.substr(captured.rfind('/') + 1) + ": the earlier folder"))
        << warnings << last;
    EXPECT_NE(std::string::npos, last.find("(capture.png)")) << last;
    std::istringstream lines(warnings);
    for (std::string line; std::getline(lines, line);)
        EXPECT_NE(std::string::npos, line.find("(capture.png)")) << line;
    test::Pixels pixels;
    ASSERT_NO_THROW(pixels = test::readImage(kept[0] + "/capture.png"));
    EXPECT_EQ(640, pixels.width);
    EXPECT_GT(count(pixels, 440, 284, 640, 318, WATER), 4000);
}

TEST_F(DemoProgram, ThreeHundredFramesBreakBoxesAndSplashWithoutAnError)
{
    HOSTTEST_REQUIRE_DISPLAY();
    writeDemo();
    ASSERT_EQ(0, run(300, "long")) << errors("long.err");
    EXPECT_GE(brokenBoxes("long"), 1);
    const std::string log = errors("long.err");
    EXPECT_EQ(std::string::npos, log.find("ERROR")) << log;
    EXPECT_NE(std::string::npos, log.find("Demo: splash")) << log;
}

} // namespace
