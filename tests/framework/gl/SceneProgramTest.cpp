// The program on a game folder that loads a level, selects a theme with a
// blue background rectangle, a green ground and a water layer, and draws the
// background, the foreground with its water overlay and a text element every
// frame; frame 30 is captured.
#include "framework/program/ProgramRun.h"

#include "gfx/SurfaceFormat.h"
#include "img/ImageReader.h"
#include "io/FileFormat.h"
#include "io/FileInputStream.h"
#include "lang/Ptr.h"
#include "support/GameFolder.h"
#include "util/AES.h"

#include "support/ImageFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using SceneProgram = hosttest::ProgramRun;

const char* const SCRIPT_KEY = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
const char* const SAVE_KEY = "f0e1d2c3b4a5968778695a4b3c2d1e0ff0e1d2c3b4a5968778695a4b3c2d1e0f";

// The first foreground layer repeats the fixture's 16 x 16 sprite (pivot
// 8, 8): the ground line lies 8 layer units below the camera's top, so a
// camera top of -112 puts it at row 120 of the 240 rows. The water tiles
// then cover rows 104 to 119.
const char* const GAME_LOGIC = R"(
local G = _G
frame = 0
function updateValues() end
function createStartUpAssets()
  G.res.createSpriteSheet('images/sprites.dat')
  G.res.createSystemFont('word', 'DejaVu Sans', 32, 255, 255, 255, 0)
  objects.world = {}
  deadBlocks = {}
  loadLevel('/levels/level1', '')
  settings.level = loadedObjects.filename
  objects.waterLevel = 0
  setTheme('t')
  setTopLeft(0, -112)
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
  drawBackgroundNative()
  drawForegroundNative()
  drawUITextNative({visible = true, scaleX = 1, scaleY = 1, font = 'word', x = 10, y = 30, text = 'Hello',
                    group = '', hanchor = 'LEFT', vanchor = 'TOP'}, 0, 0)
  if frame == 30 then captureScreen('scene.png') end
  if frame == 31 then requestExit() end
end
)";

const char* const BLOCKS = R"(
themes = { t = { color = {r = 0, g = 0, b = 255}, groundColor = {r = 0, g = 128, b = 0},
  bgLayers = { {rect = {r = 0, g = 0, b = 255, a = 255}} },
  fgLayers = { {'water', 'BLOCK', 1, 1, water = true} } } }
)";

using test::Pixels;
using test::readImage;

void expectColour(const Pixels& pixels, int x, int y, const int (&rgb)[3])
{
    SCOPED_TRACE("pixel " + std::to_string(x) + "," + std::to_string(y));
    const uint8_t* p = pixels.at(x, y);
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(rgb[channel], p[channel], 3) << "channel " << channel;
}

TEST_F(SceneProgram, ThemeGroundWaterAndTextReachTheScreenAndTheLevelNameIsSaved)
{
    HOSTTEST_REQUIRE_DISPLAY();
    test::GameFolderFixture setup;
    setup.folder = fixture;
    setup.shaderSource = TARVOLO_SHADER_DIR;
    setup.scriptKey = SCRIPT_KEY;
    setup.saveKey = SAVE_KEY;
    setup.gameLogic = GAME_LOGIC;
    test::writeGameFolder(setup);
    test::writeBytes(fixture + "/scripts/blocks.lua", test::encryptWithKey(SCRIPT_KEY, BLOCKS));
    // loadLevel loads it; a missing one would end the headless run.
    test::writeBytes(fixture + "/scripts/particles.lua",
                     test::encryptWithKey(SCRIPT_KEY, "particles = {}\n"));
    test::writeBytes(fixture + "/levels/level1.lua",
                     test::encryptWithKey(SCRIPT_KEY, "filename = 'level1.lua'\nworld = {}\n"));

    auto program = start(TARVOLO_PROGRAM, fixture + "/config.lua",
                         {{"SDL_AUDIODRIVER", "dummy"}, {"ASAN_OPTIONS", "detect_leaks=0"}});
    ASSERT_TRUE(program->wait(60)) << "hangs\n" << errors();
    ASSERT_EQ(0, program->exitStatus()) << errors();

    std::string path = elsewhere + "/scene.png";
    if (!std::filesystem::exists(path))
        path = fixture + "/scene.png";
    ASSERT_TRUE(std::filesystem::exists(path)) << errors();
    const Pixels pixels = readImage(path);
    ASSERT_EQ(320, pixels.width);
    ASSERT_EQ(240, pixels.height);

    const int blue[3] = {0, 0, 255};
    // The overlay (110, 160, 172) at 252/255 over the ground (0, 128, 0).
    const int overlay[3] = {(110 * 252 + 0 * 3) / 255, (160 * 252 + 128 * 3) / 255, (172 * 252 + 0 * 3) / 255};
    for (int x : {0, 100, 200, 319})
    {
        for (int y : {0, 3})
            expectColour(pixels, x, y, blue);
        for (int y : {200, 236, 239})
            expectColour(pixels, x, y, overlay);
    }

    int textPixels = 0;
    for (int y = 30; y < 80; ++y)
        for (int x = 10; x < 160; ++x)
        {
            const uint8_t* p = pixels.at(x, y);
            if (p[0] > 128 && p[1] > 128 && p[2] < 128)
                ++textPixels;
        }
    EXPECT_GT(textPixels, 20);

    std::vector<uint8_t> cipher;
    {
        std::string bytes = test::readFile(data + "/TestPublisher/TestProduct/settings.lua");
        cipher.assign(bytes.begin(), bytes.end());
    }
    std::vector<uint8_t> plain;
    ASSERT_TRUE(util::AES(test::keyFromHex(SAVE_KEY), util::KEYLENGTH_FROM_KEY).decrypt(cipher, plain));
    EXPECT_NE(std::string::npos, std::string(plain.begin(), plain.end()).find("level1.lua"));
}

} // namespace
