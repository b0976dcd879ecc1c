/*
 * Starts the program, or the probe with its capture app, in a child process on the fixture's
 * config and checks how it behaves under the display. One test expects a window to open, a capture
 * to appear and the process to exit with 0 on SIGTERM, leaving a save folder with mode 0700.
 * Another reads captures in PNG, JPEG and raw form and checks that each holds the probe's two
 * colours with the top row first. A driver forced to report OpenGL 1.5 must end the start with
 * status 1 and an error line.
 */
#include "framework/program/ProgramRun.h"

#include "gfx/SurfaceFormat.h"
#include "img/ImageReader.h"
#include "io/FileFormat.h"
#include "io/FileInputStream.h"
#include "lang/Ptr.h"
#include "support/GameFolder.h"

#include "support/ImageFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{

using HostGL = hosttest::ProgramRun;

using test::Pixels;
using test::readImage;

// Reads the RGBA byte quadruple of a row-major image and compares R, G and B while ignoring alpha.
// For example, pixel 300,11 of a 320-wide image starts at (11 * 320 + 300) * 4 = 15280.
void expectColour(const Pixels& pixels, int x, int y, const uint8_t (&rgb)[3], int tolerance)
{
    SCOPED_TRACE("pixel " + std::to_string(x) + "," + std::to_string(y));
    const uint8_t* p = &pixels.bytes[(static_cast<size_t>(y) * pixels.width + x) * 4];
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(rgb[channel], p[channel], tolerance) << "channel " << channel;
}

TEST_F(HostGL, WindowOpensWithTheLibraryFromTheProgramsFolder)
{
    HOSTTEST_REQUIRE_DISPLAY();
    test::GameFolderFixture game;
    game.folder = fixture;
    game.shaderSource = TARVOLO_SHADER_DIR;
    game.scriptKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
    game.saveKey = "ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100";
    game.gameLogic = test::defaultGameLogic("false");
    test::writeGameFolder(game);
    auto program = start(TARVOLO_PROGRAM, fixture + "/config.lua",
                         {{"SDL_AUDIODRIVER", "dummy"}, {"ASAN_OPTIONS", "detect_leaks=0"}});
    // Waits up to 120 seconds for either the capture or an early exit, whichever comes first.
    ASSERT_TRUE(
        test::waitFor(120, [&] { return test::exists(fixture + "/capture.png") || program->wait(0); }))
        << errors();
    // The program must still be running after the capture, so only the SIGTERM below ends it, and
    // it must then exit with 0.
    ASSERT_TRUE(program->isRunning()) << errors();
    program->signal(SIGTERM);
    ASSERT_TRUE(program->wait(5)) << "no exit within 5 seconds";
    EXPECT_EQ(0, program->exitStatus()) << errors();

    std::string folder = data + "/TestPublisher/TestProduct";
    struct stat info;
    ASSERT_EQ(0, stat(folder.c_str(), &info));
    EXPECT_EQ(0700u, info.st_mode & 0777);
    EXPECT_TRUE(errorsContain("Current working directory is " + fixture + "\n")) << errors();
    // The file gfxgl-md.so must be absent from the game folder, so anything the program loaded
    // under that name did not come from there.
    EXPECT_FALSE(test::exists(fixture + "/gfxgl-md.so"));
}

TEST_F(HostGL, CapturesHoldBothColoursTopRowFirst)
{
    HOSTTEST_REQUIRE_DISPLAY();
    writeConfig(config("renderer = {'gl'}"));
    // A scissored clear makes llvmpipe leave two 56-byte blocks of dynamic
    // thread-local storage behind (also with no capture at all); their
    // allocation stacks end inside the sanitizer's __tls_get_addr hook, so
    // no suppression can name them. Leak checks of our code run elsewhere.
    auto program = start(TARVOLO_PROBE, fixture + "/config.lua",
                         {{"TARVOLO_PROBE_APP", "capture"},
                          {"TARVOLO_PROBE_OUT", out},
                          {"TARVOLO_PROBE_DLLPATH", TARVOLO_BIN_DIR},
                          {"ASAN_OPTIONS", "detect_leaks=0"}});
    ASSERT_TRUE(program->wait(120)) << "hangs\n" << errors();
    ASSERT_EQ(0, program->exitStatus()) << errors();

    // The probe clears to 0x2040C0, then the top 16 rows to 0xE0A010.
    const uint8_t below[3] = {0x20, 0x40, 0xC0};
    const uint8_t top[3] = {0xE0, 0xA0, 0x10};
    struct Case
    {
        const char* file;
        /// JPEG is lossy; its blocks of 8 rows do not straddle the edge at 16.
        int tolerance;
    };
    // Raw captures have no header, so the file is exactly 320 x 240 x 4 = 307200 bytes of RGBA.
    const Case cases[] = {{"capture.png", 0}, {"capture.jpg", 12}, {"capture.raw", 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        Pixels pixels;
        std::string path = out + "/" + c.file;
        if (std::string(c.file) == "capture.raw")
        {
            std::string raw = test::readFile(path);
            pixels.width = 320;
            pixels.height = 240;
            ASSERT_EQ(320u * 240u * 4u, raw.size());
            pixels.bytes.assign(raw.begin(), raw.end());
        }
        else
            ASSERT_NO_THROW(pixels = readImage(path));
        ASSERT_EQ(320, pixels.width);
        ASSERT_EQ(240, pixels.height);
        // Rows 4 and 11 lie inside the top 16 rows, and rows 28, 120 and 235 lie below them. Row
        // 28 falls in the JPEG block of rows 24..31, clear of the edge.
        expectColour(pixels, 4, 4, top, c.tolerance);
        expectColour(pixels, 300, 11, top, c.tolerance);
        expectColour(pixels, 160, 120, below, c.tolerance);
        expectColour(pixels, 4, 235, below, c.tolerance);
        expectColour(pixels, 315, 28, below, c.tolerance);
    }
}

TEST_F(HostGL, OpenGL15DriverIsRefused)
{
    HOSTTEST_REQUIRE_DISPLAY();
    writeConfig(config("renderer = {'gl'}"));
    // The override makes the driver report 1.5, and the 'gl' renderer must refuse it.
    auto program = start(TARVOLO_PROGRAM, fixture + "/config.lua", {{"MESA_GL_VERSION_OVERRIDE", "1.5"}});
    ASSERT_TRUE(program->wait(120)) << "hangs\n" << errors();
    EXPECT_EQ(1, program->exitStatus());
    EXPECT_TRUE(errorsContain("Error!: OpenGL 2.0 renderer not supported!\n")) << errors();
}

} // namespace
