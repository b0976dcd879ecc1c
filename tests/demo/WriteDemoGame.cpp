// Writes the demo game folder that scripts/run starts: config.lua with data
// keys of its own, the shipped effect files, a sprite sheet drawn here from
// flat colours and simple shapes, and the Lua scripts and level beside this
// file, encrypted with the folder's script key. Copy it to start a game.
#include "support/ContainerFixtures.h"
#include "support/GameFolder.h"

#include "gfx/SurfaceFormat.h"
#include "img/ImageWriter.h"
#include "io/FileOutputStream.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{

/// The key of `entry = '...'` in the text of an earlier config.lua, or a
/// new random one.
std::string keyFrom(const std::string& config, const std::string& entry)
{
    const std::string start = "\n" + entry + " = '";
    const size_t at = ("\n" + config).find(start);
    if (at != std::string::npos)
    {
        const std::string key = config.substr(at + start.size() - 1, 64);
        if (key.size() == 64 && key.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos)
            return key;
    }

    std::random_device device;
    const char* digits = "0123456789abcdef";
    std::string key;
    for (int i = 0; i < 64; ++i)
        key += digits[device() % 16];
    return key;
}

/// RGBA pixels, painted with rectangles and discs of one colour each.
struct Canvas
{
    int width;
    int height;
    std::vector<uint8_t> rgba;

    Canvas(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}

    void pixel(int x, int y, uint32_t argb)
    {
        uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        p[0] = static_cast<uint8_t>(argb >> 16);
        p[1] = static_cast<uint8_t>(argb >> 8);
        p[2] = static_cast<uint8_t>(argb);
        p[3] = static_cast<uint8_t>(argb >> 24);
    }

    void rect(int x, int y, int w, int h, uint32_t argb)
    {
        for (int row = y; row < y + h; ++row)
            for (int column = x; column < x + w; ++column)
                pixel(column, row, argb);
    }

    /// The pixels of the box (x, y, w, h) whose centres lie within r of (cx, cy).
    void disc(int x, int y, int w, int h, float cx, float cy, float r, uint32_t argb)
    {
        for (int row = y; row < y + h; ++row)
            for (int column = x; column < x + w; ++column)
            {
                const float dx = static_cast<float>(column) + 0.5f - cx;
                const float dy = static_cast<float>(row) + 0.5f - cy;
                if (dx * dx + dy * dy <= r * r)
                    pixel(column, row, argb);
            }
    }

    /// A w x h box with a border of `border` pixels.
    void crate(int x, int y, int w, int h, int border, uint32_t fill, uint32_t edge)
    {
        rect(x, y, w, h, edge);
        rect(x + border, y + border, w - 2 * border, h - 2 * border, fill);
    }
};

const uint32_t WOOD = 0xFFC8914B;
const uint32_t WOOD_EDGE = 0xFF7A4E22;

/// Draws every sprite of the demo into images/sprites.png and lists them,
/// with their pivots, in the sprite sheet images/sprites.dat.
void writeSprites(const std::string& folder)
{
    // name, x, y, width, height, pivot x, pivot y: objects turn about their
    // centres, theme layers hang from their top or stand on their bottom.
    // Box2D keeps a skin of 0.1 units (2 pixels) around every box, so the
    // sprites of boxes are 4 pixels larger than the boxes themselves.
    const std::vector<test::SpriteRecord> sprites = {
        {"BANK", 0, 0, 444, 64, 222, 32},     {"BOX", 0, 68, 34, 34, 17, 17},
        {"PLANK", 38, 68, 94, 14, 47, 7},     {"BALL", 136, 68, 24, 24, 12, 12},
        {"SAND", 164, 68, 32, 8, 0, 0},       {"WATER", 200, 68, 32, 40, 0, 0},
        {"HILLS", 236, 68, 240, 150, 0, 150}, {"PARTICLE_LAUNCHERDOT", 0, 106, 10, 10, 5, 5},
        {"CHIP", 14, 106, 6, 6, 3, 3},        {"DROP", 24, 106, 6, 6, 3, 3},
    };
    Canvas c(480, 220);
    // The bank: earth under a band of grass, with a few stones.
    c.rect(0, 0, 444, 64, 0xFF7A5634);
    c.rect(0, 0, 444, 10, 0xFF5DA23A);
    for (int i = 0; i < 6; ++i)
        c.disc(0, 10, 444, 54, 40.0f + 70.0f * static_cast<float>(i),
               32.0f + 10.0f * static_cast<float>(i % 3), 5.0f, 0xFF62452A);
    c.crate(0, 68, 34, 34, 3, WOOD, WOOD_EDGE);
    c.rect(3, 84, 28, 2, WOOD_EDGE);
    c.crate(38, 68, 94, 14, 2, WOOD, WOOD_EDGE);
    c.disc(136, 68, 24, 24, 148.0f, 80.0f, 11.5f, 0xFF3C3C46);
    c.disc(136, 68, 24, 24, 144.0f, 76.0f, 3.0f, 0xFF8A8A98);
    c.rect(164, 68, 32, 8, 0xFFD9C48A);
    c.rect(200, 68, 32, 40, 0xFF3C82C8);
    c.rect(200, 68, 32, 3, 0xFF9CCBF0);
    // A hill inside the tile on a band across it, so that the tiles join.
    c.disc(236, 68, 240, 150, 356.0f, 288.0f, 200.0f, 0xFF8DC08A);
    c.rect(236, 198, 240, 20, 0xFF8DC08A);
    c.disc(0, 106, 10, 10, 5.0f, 111.0f, 4.5f, 0xFFFFFFFF);
    c.rect(14, 106, 6, 6, 0xFFA8743A);
    c.disc(24, 106, 6, 6, 27.0f, 109.0f, 3.0f, 0xFFD2EBFF);

    std::filesystem::create_directories(folder + "/images");
    io::FileOutputStream png(folder + "/images/sprites.png");
    img::ImageWriter::writePng(png, c.rgba.data(), c.width, c.height, gfx::SurfaceFormat::A8B8G8R8);
    const test::Bytes sheet = test::container({test::sprtChunk("sprites.png", sprites)});
    test::writeBytes(folder + "/images/sprites.dat", std::string(sheet.begin(), sheet.end()));
}

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: write_demo_game <game folder> <effect folder>\n");
        return 2;
    }
    try
    {
        test::GameFolderFixture setup;
        setup.folder = std::filesystem::absolute(argv[1]).lexically_normal().string();
        setup.shaderSource = argv[2];
        // Written again, the folder keeps its keys: its saves stay readable.
        const std::string config = setup.folder + "/config.lua";
        const std::string earlier = std::filesystem::exists(config) ? readText(config) : std::string();
        setup.scriptKey = keyFrom(earlier, "scriptDataKey");
        setup.saveKey = keyFrom(earlier, "saveDataKey");
        setup.name = "Tarvolo Demo";
        setup.publisher = "Tarvolo";
        setup.product = "Demo";
        setup.width = 640;
        setup.height = 360;
        std::filesystem::create_directories(setup.folder);
        test::writeConfig(setup);
        test::copyShaders(setup);
        writeSprites(setup.folder);

        // The game reads its scripts and levels only through the script key.
        const std::string source = TARVOLO_DEMO_SOURCE;
        std::string logic = readText(source + "/scripts/gamelogic.lua");
        logic += "capturePath = " + test::luaString(setup.folder + "/capture.png") + "\n";
        test::writeBytes(setup.folder + "/scripts/gamelogic.lua",
                         test::encryptWithKey(setup.scriptKey, logic));
        for (const char* name :
             {"scripts/blocks.lua", "scripts/particles.lua", "scripts/starLimits.lua", "levels/demo.lua"})
            test::writeBytes(setup.folder + "/" + name,
                             test::encryptWithKey(setup.scriptKey, readText(source + "/" + name)));
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "write_demo_game: %s\n", e.what());
        return 1;
    }
    return 0;
}
