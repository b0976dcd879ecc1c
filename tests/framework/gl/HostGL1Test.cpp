// The program with the fixed-function renderer library, alone or after the
// OpenGL 2.0 one in its renderer list, on the game folder of the fixture
// builder: the game draws its sprite and a word and captures frame 30.

#include "gfx/SurfaceFormat.h"
#include "img/ImageReader.h"
#include "io/FileFormat.h"
#include "io/FileInputStream.h"
#include "lang/Ptr.h"
#include "support/GameFolder.h"
#include "support/GameLuaHarness.h"
// Last: the child-process helper pulls in <fcntl.h>, whose GNU LOCK_READ
// macro would clash with gfx::ContextObject's lock modes.
#include "framework/program/ProgramRun.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{

struct Capture
{
    int width = 0;
    int height = 0;
    /// R, G, B, A bytes per pixel, top row first.
    std::vector<uint8_t> bytes;

    bool is(int x, int y, uint32_t rgb, int tolerance) const
    {
        const uint8_t* p = &bytes[(static_cast<size_t>(y) * width + x) * 4];
        for (int channel = 0; channel < 3; ++channel)
            if (std::abs(static_cast<int>((rgb >> (16 - 8 * channel)) & 0xFF) - p[channel]) > tolerance)
                return false;
        return true;
    }
};

Capture readCapture(const std::string& path)
{
    lang::Ptr<io::InputStream> in(new io::FileInputStream(path));
    lang::Ptr<img::ImageReader> reader(new img::ImageReader(in.get(), io::getFileFormat(path)));
    Capture capture;
    capture.width = reader->getWidth();
    capture.height = reader->getHeight();
    capture.bytes.resize(static_cast<size_t>(capture.width) * capture.height * 4);
    reader->readSurface(capture.bytes.data(), capture.width * 4, capture.width, capture.height,
                        gfx::SurfaceFormat::A8B8G8R8, nullptr, gfx::SurfaceFormat::UNKNOWN);
    return capture;
}

/// The sprite's colour at its centre, text pixels in the word's box and the
/// background elsewhere, as the game's own run checks them.
void expectGamePicture(const std::string& path)
{
    Capture capture;
    ASSERT_NO_THROW(capture = readCapture(path));
    ASSERT_EQ(320, capture.width);
    ASSERT_EQ(240, capture.height);
    EXPECT_TRUE(capture.is(test::GAME_SPRITE_X, test::GAME_SPRITE_Y, test::GAME_SPRITE_COLOUR, 2));
    int textPixels = 0;
    for (int y = test::GAME_TEXT_Y; y < test::GAME_TEXT_Y + 40; ++y)
        for (int x = test::GAME_TEXT_X; x < test::GAME_TEXT_X + 100; ++x)
            textPixels += capture.is(x, y, test::GAME_TEXT_COLOUR, 40) ? 1 : 0;
    EXPECT_GT(textPixels, 20);
    for (const std::pair<int, int>& point :
         std::vector<std::pair<int, int>>{{5, 5}, {300, 20}, {10, 230}, {300, 230}})
        EXPECT_TRUE(capture.is(point.first, point.second, test::GAME_BACKGROUND_COLOUR, 2))
            << point.first << "," << point.second;
}

class HostGL1Game : public hosttest::ProgramRun
{
protected:
    /// Writes the game folder with `renderers` as its renderer list and runs
    /// the program on it; the exit status, or -1 when it hangs.
    int runGame(const std::string& renderers, const std::map<std::string, std::string>& environment = {})
    {
        test::GameFolderFixture setup;
        setup.folder = fixture;
        setup.shaderSource = TARVOLO_SHADER_DIR;
        setup.scriptKey = test::scriptKeyText();
        setup.saveKey = test::saveKeyText();
        setup.extraConfig = "renderer = {" + renderers + "}";
        test::writeGameFolder(setup);
        std::map<std::string, std::string> env = environment;
        env["SDL_AUDIODRIVER"] = "dummy";
        // llvmpipe leaves dynamic thread-local storage behind that no
        // suppression can name (see HostGLTest); the library's own tests run
        // with leak checks.
        env["ASAN_OPTIONS"] = "detect_leaks=0";
        auto program = start(TARVOLO_PROGRAM, fixture + "/config.lua", env);
        if (!program->wait(60))
        {
            program->signal(SIGKILL);
            program->wait(5);
            return -1;
        }
        return program->exitStatus();
    }
};

TEST_F(HostGL1Game, RunsOnTheFixedFunctionLibrary)
{
    HOSTTEST_REQUIRE_DISPLAY();
    ASSERT_EQ(0, runGame("'gl1'")) << errors();
    EXPECT_TRUE(errorsContain("Vendor: ")) << errors();
    expectGamePicture(fixture + "/capture.png");
}

TEST_F(HostGL1Game, FallsBackToTheFixedFunctionLibraryOnOpenGL15)
{
    HOSTTEST_REQUIRE_DISPLAY();
    ASSERT_EQ(0, runGame("'gl', 'gl1'", {{"MESA_GL_VERSION_OVERRIDE", "1.5"}})) << errors();
    EXPECT_TRUE(errorsContain("OpenGL 2.0 is not supported")) << errors();
    expectGamePicture(fixture + "/capture.png");
}

TEST_F(HostGL1Game, OpenGL12RefusesBothLibrariesInOrder)
{
    HOSTTEST_REQUIRE_DISPLAY();
    EXPECT_EQ(1, runGame("'gl', 'gl1'", {{"MESA_GL_VERSION_OVERRIDE", "1.2"}})) << errors();
    EXPECT_TRUE(errorsContain("OpenGL 2.0 renderer not supported!\nOpenGL 1.4 renderer not supported!\n"))
        << errors();
    EXPECT_TRUE(errorsContain("OpenGL 1.3 is not supported")) << errors();
}

} // namespace
