// The program on a game folder whose script draws objects, a trail dot and a
// particle with drawGameNative and captures frame 30: a static box textured
// with red and green stripes and masked to its left half, a moving box, a
// dot and a particle, each of one colour.
#include "framework/program/ProgramRun.h"

#include "gfx/SurfaceFormat.h"
#include "img/ImageReader.h"
#include "io/FileFormat.h"
#include "io/FileInputStream.h"
#include "lang/Ptr.h"
#include "support/GameFolder.h"

#include "support/ImageFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using ObjectsProgram = hosttest::ProgramRun;

const char* const SCRIPT_KEY = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
const char* const SAVE_KEY = "f0e1d2c3b4a5968778695a4b3c2d1e0ff0e1d2c3b4a5968778695a4b3c2d1e0f";

const uint8_t RED[3] = {255, 0, 0};
const uint8_t GREEN[3] = {0, 255, 0};
const uint8_t BLUE[3] = {0, 0, 255};
const uint8_t YELLOW[3] = {255, 255, 0};
const uint8_t CYAN[3] = {0, 255, 255};
const uint8_t WHITE[3] = {255, 255, 255};

/// An RGBA PNG of `width` x `height` whose pixel colours come from `at`.
template <class F> test::Bytes rgbaPng(int width, int height, F at)
{
    test::PngFixture png;
    png.width = width;
    png.height = height;
    png.colorType = PNG_COLOR_TYPE_RGBA;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const uint32_t argb = at(x, y);
            png.pixels.push_back(static_cast<uint8_t>(argb >> 16));
            png.pixels.push_back(static_cast<uint8_t>(argb >> 8));
            png.pixels.push_back(static_cast<uint8_t>(argb));
            png.pixels.push_back(static_cast<uint8_t>(argb >> 24));
        }
    return test::makePng(png);
}

void write(const std::string& path, const test::Bytes& bytes)
{
    test::writeBytes(path, std::string(bytes.begin(), bytes.end()));
}

const char* const GAME_LOGIC = R"(
local G = _G
frame = 0
function updateValues() end
function createStartUpAssets()
  G.res.createSpriteSheet('images/objects.dat')
  G.res.createSpriteSheet('images/stripes.dat')
  objects.world = {}
  createBox('wall', 'MASK', 4, 4, 1, 1, 0, 0.5, 0, true, false, 0)
  setTexture('wall', 'stripes')
  createBox('ball', 'SOLID', 10, 4, 1, 1, 1, 0.5, 0, true, false, 0)
  addToTrajectory(1, 100, 180)
  particleTable = { particles = { dot = { sprites = {'PART'}, lifeTime = 1000, randomizeBirthPosition = false,
    minScaleBegin = 1, maxScaleBegin = 1, minScaleEnd = 1, maxScaleEnd = 1, emitter_box = {} } } }
  particles.addParticles('dot', 1, 250, 180, 0, 0, 0, true, false)
end
function applyForcesAtPhysicsStep() end
function removeBlocks() end
function clearLuaForceFunctions() end
function calculatePlaytime() end
function gamePaused() end
function gameResumed() end
function resolutionChanged(w, h) end
function update(dt)
  frame = frame + 1
  setRenderState(0, 0, 1, 1, 0, 0, 0, 1)
  drawGameNative()
  if frame == 30 then captureScreen('objects.png') end
  if frame == 31 then requestExit() end
end
)";

using test::Pixels;
using test::readImage;

void expectColour(const Pixels& pixels, int x, int y, const uint8_t (&rgb)[3])
{
    SCOPED_TRACE("pixel " + std::to_string(x) + "," + std::to_string(y));
    const uint8_t* p = &pixels.bytes[(static_cast<size_t>(y) * pixels.width + x) * 4];
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(rgb[channel], p[channel], 2) << "channel " << channel;
}

TEST_F(ObjectsProgram, ObjectsTrailsAndParticlesReachTheScreen)
{
    HOSTTEST_REQUIRE_DISPLAY();
    test::GameFolderFixture setup;
    setup.folder = fixture;
    setup.shaderSource = TARVOLO_SHADER_DIR;
    setup.scriptKey = SCRIPT_KEY;
    setup.saveKey = SAVE_KEY;
    setup.gameLogic = GAME_LOGIC;
    test::writeGameFolder(setup);

    // 64 x 16: the mask (opaque left half), a blue square, the yellow dot
    // and the cyan particle.
    write(fixture + "/images/objects.png", rgbaPng(64, 16, [](int x, int y) -> uint32_t {
              if (x < 32)
                  return x < 16 ? 0xFF000000u : 0x00000000u;
              if (x < 48)
                  return 0xFF0000FFu;
              return y < 8 ? 0xFFFFFF00u : 0xFF00FFFFu;
          }));
    write(fixture + "/images/objects.dat",
          test::container({test::sprtChunk("objects.png", {{"MASK", 0, 0, 32, 16, 16, 8},
                                                           {"SOLID", 32, 0, 16, 16, 8, 8},
                                                           {"TRAIL_WHITE_1", 48, 0, 8, 8, 4, 4},
                                                           {"PART", 48, 8, 8, 8, 4, 4}})}));
    // 8 x 8: four red columns, then four green ones.
    write(fixture + "/images/stripes.png",
          rgbaPng(8, 8, [](int x, int) -> uint32_t { return x < 4 ? 0xFFFF0000u : 0xFF00FF00u; }));
    write(fixture + "/images/stripes.dat",
          test::container({test::sprtChunk("stripes.png", {{"STRIPES", 0, 0, 8, 8, 0, 0}})}));

    // As in the game runs: llvmpipe leaves two blocks of thread-local storage
    // behind that no suppression can name; the in-process tests check leaks.
    auto program = start(TARVOLO_PROGRAM, fixture + "/config.lua",
                         {{"SDL_AUDIODRIVER", "dummy"}, {"ASAN_OPTIONS", "detect_leaks=0"}});
    ASSERT_TRUE(program->wait(60)) << "hangs\n" << errors();
    ASSERT_EQ(0, program->exitStatus()) << errors();

    std::string path = elsewhere + "/objects.png";
    if (!std::filesystem::exists(path))
        path = fixture + "/objects.png";
    ASSERT_TRUE(std::filesystem::exists(path)) << errors();
    const Pixels pixels = readImage(path);
    ASSERT_EQ(320, pixels.width);
    ASSERT_EQ(240, pixels.height);

    // The wall covers 64..95 x 72..87; the stripes are fixed to the world,
    // so screen column x shows texel x mod 8.
    for (int x = 64; x < 80; ++x)
        expectColour(pixels, x, 80, (x % 8) < 4 ? RED : GREEN);
    for (int x : {81, 86, 94})
        expectColour(pixels, x, 80, WHITE);
    expectColour(pixels, 200, 80, BLUE);
    expectColour(pixels, 100, 180, YELLOW);
    expectColour(pixels, 250, 180, CYAN);
}

} // namespace
