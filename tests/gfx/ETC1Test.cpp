/*
 * Checks the ETC1 texel, block and image decoders against two hand-made blocks with known bases
 * and tables, and against each other on random data. The per-texel decoder is the reference:
 * expectBlock also decodes the whole block as an image, and the random test compares every image
 * texel, for sizes up to 9x9, with the texel decoded straight from its block. The last test ties
 * readPixel, which takes the pitch of a row of pixels, to convert, which takes the pitch of a row
 * of blocks.
 */
#include "gfx/ETC1Decoder.h"
#include "gfx/SurfaceFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using gfx::SurfaceFormat;

namespace
{

struct RGB
{
    int r, g, b;
};

// Individual mode, no flip: left base (136, 68, 34) with table 0, right base
// (17, 34, 51) with table 7.
const uint8_t INDIVIDUAL_BLOCK[8] = {0x81, 0x42, 0x23, 0x1c, 0x90, 0x22, 0x11, 0x30};
// Differential mode, flipped: top base (132, 66, 0) with table 2, bottom
// base (123, 90, 0) with table 4.
const uint8_t DIFFERENTIAL_BLOCK[8] = {0x87, 0x43, 0x00, 0x53, 0x00, 0x01, 0x80, 0x01};

// For each texel, compares decodeETC1Texel with the same texel of a one-block 4x4 decodeETC1Image,
// which must also set alpha to 255; the image is decoded again for every texel.
void expectBlock(const uint8_t* block, const RGB (&expected)[4][4])
{
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            SCOPED_TRACE(testing::Message() << "texel " << x << "," << y);
            uint8_t rgb[3];
            gfx::decodeETC1Texel(block, x, y, rgb);
            EXPECT_EQ(expected[y][x].r, rgb[0]);
            EXPECT_EQ(expected[y][x].g, rgb[1]);
            EXPECT_EQ(expected[y][x].b, rgb[2]);

            uint8_t rgba[4 * 4 * 4];
            gfx::decodeETC1Image(block, 8, 4, 4, rgba);
            const uint8_t* p = rgba + (y * 4 + x) * 4;
            EXPECT_EQ(expected[y][x].r, p[0]);
            EXPECT_EQ(expected[y][x].g, p[1]);
            EXPECT_EQ(expected[y][x].b, p[2]);
            EXPECT_EQ(255, p[3]);
        }
    }
}

} // namespace

TEST(ETC1Test, IndividualModeSideBySide)
{
    // Table 0 adds 2, 8, -2 or -8 to each channel and table 7 adds 47, 183, -47 or -183, clamping
    // to 0..255: 17 - 183 gives black, and 51 - 47 gives the blue 4 of the last texel.
    const RGB a{138, 70, 36}; // left +2
    const RGB b{64, 81, 98};  // right +47
    // Without flip the left two columns use the left base and the right two the right base.
    const RGB expected[4][4] = {
        {a, {144, 76, 42}, {200, 217, 234}, {0, 0, 0}},
        {{134, 66, 32}, {128, 60, 26}, b, b},
        {a, a, b, b},
        {a, a, b, {0, 0, 4}},
    };
    expectBlock(INDIVIDUAL_BLOCK, expected);
}

TEST(ETC1Test, DifferentialModeFlipped)
{
    // Table 2 adds 9, 29, -9 or -29 and table 4 adds 18, 60, -18 or -60; texel (0, 0) is 132 - 29
    // = 103 with blue clamped at 0, and the last texel is 123 + 60 = 183.
    const RGB top{141, 75, 9};      // +9
    const RGB bottom{141, 108, 18}; // +18
    // Flipped, the top two rows take the top base and the bottom two rows the bottom base.
    const RGB expected[4][4] = {
        {{103, 37, 0}, top, top, top},
        {top, top, top, top},
        {bottom, bottom, bottom, bottom},
        {bottom, bottom, bottom, {183, 150, 60}},
    };
    expectBlock(DIFFERENTIAL_BLOCK, expected);
}

TEST(ETC1Test, BlockDecodeListsTexelsRowByRow)
{
    uint8_t rgb[16 * 3];
    gfx::decodeETC1Block(INDIVIDUAL_BLOCK, rgb);
    // Texel (1, 0) and texel (0, 1).
    EXPECT_EQ(144, rgb[3]);
    EXPECT_EQ(134, rgb[12]);
}

TEST(ETC1Test, BothDecodersAgreeOnRandomBlocks)
{
    std::mt19937 random(12345);
    for (int height = 1; height <= 9; ++height)
    {
        for (int width = 1; width <= 9; ++width)
        {
            SCOPED_TRACE(testing::Message() << width << "x" << height);
            // A partial block still takes a whole block, e.g. 9 pixels need three blocks.
            const int blocksAcross = (width + 3) / 4;
            const int blocksDown = (height + 3) / 4;
            const int pitch = blocksAcross * 8 + 3; // rows of blocks need not be packed
            std::vector<uint8_t> src(static_cast<size_t>(pitch) * blocksDown);
            for (uint8_t& byte : src)
                byte = static_cast<uint8_t>(random());

            // Guard bytes after the image catch writes past it.
            std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4 + 16, 0xcd);
            gfx::decodeETC1Image(src.data(), pitch, width, height, rgba.data());
            // Only width × height × 4 bytes may be written, so the 16 guard bytes must keep their
            // 0xcd.
            for (size_t i = rgba.size() - 16; i < rgba.size(); ++i)
                ASSERT_EQ(0xcd, rgba[i]);

            for (int y = 0; y < height; ++y)
            {
                for (int x = 0; x < width; ++x)
                {
                    uint8_t rgb[3];
                    // The texel's block starts at block row y / 4 and block column x / 4, each
                    // block 8 bytes long.
                    gfx::decodeETC1Texel(&src[(y / 4) * pitch + (x / 4) * 8], x % 4, y % 4, rgb);
                    const uint8_t* p = &rgba[(y * width + x) * 4];
                    ASSERT_EQ(rgb[0], p[0]) << x << "," << y;
                    ASSERT_EQ(rgb[1], p[1]) << x << "," << y;
                    ASSERT_EQ(rgb[2], p[2]) << x << "," << y;
                    ASSERT_EQ(255, p[3]);
                }
            }
        }
    }
}

TEST(ETC1Test, ReadPixelTakesThePitchOfARowOfPixels)
{
    struct Case
    {
        const char* name;
        int width, height;
    };
    const Case cases[] = {
        {"whole blocks", 8, 12},
        {"one block across", 4, 8},
        // 3 bytes per row of pixels: the rows of blocks are whole blocks wide.
        {"partial blocks", 6, 5},
        {"partial blocks, odd width", 7, 9},
    };
    std::mt19937 random(11);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SurfaceFormat etc1(SurfaceFormat::ETC1_RGB_4BPP);
        // Random blocks, so that a texel read from the wrong block shows.
        std::vector<uint8_t> src(SurfaceFormat::getDataSize(etc1, c.height, c.width));
        for (uint8_t& b : src)
            b = static_cast<uint8_t>(random());
        // convert takes the pitch of a row of blocks, readPixel that of a row of pixels.
        const int blockPitch = SurfaceFormat::getDataSize(etc1, 1, c.width);
        // Four bits per pixel in whole bytes: widths 8 and 4 give 4 and 2, while 6 and 7 both give
        // 3, though their rows of blocks are two blocks wide.
        const int pixelPitch = c.width * 4 / 8;
        std::vector<uint8_t> dst(c.width * c.height * 4);
        SurfaceFormat::convert(SurfaceFormat(SurfaceFormat::A8B8G8R8), dst.data(), c.width * 4,
                               SurfaceFormat(), nullptr, etc1, src.data(), blockPitch, SurfaceFormat(),
                               nullptr, c.width, c.height);
        for (int y = 0; y < c.height; ++y)
        {
            for (int x = 0; x < c.width; ++x)
            {
                SCOPED_TRACE(testing::Message() << x << "," << y);
                const float4 p =
                    SurfaceFormat::readPixel(src.data(), SurfaceFormat(), etc1, x, y, pixelPitch, nullptr);
                const uint8_t* q = &dst[(y * c.width + x) * 4];
                // Exact float equality, so readPixel must scale by the same 1/255 as this
                // comparison.
                EXPECT_EQ(q[0] / 255.f, p.x);
                EXPECT_EQ(q[1] / 255.f, p.y);
                EXPECT_EQ(q[2] / 255.f, p.z);
                EXPECT_EQ(1.0f, p.w);
            }
        }
    }

    // Texel (4, 4) of an 8 x 8 image is texel (0, 0) of the bottom-right block.
    uint8_t image[32] = {};
    // At a pixel pitch of 4 bytes, the 32 bytes hold 2x2 blocks in row order, putting the
    // bottom-right block at byte 24.
    std::copy(DIFFERENTIAL_BLOCK, DIFFERENTIAL_BLOCK + 8, image + 24);
    const float4 corner = SurfaceFormat::readPixel(
        image, SurfaceFormat(), SurfaceFormat(SurfaceFormat::ETC1_RGB_4BPP), 4, 4, 4, nullptr);
    // Texel (0, 0) of the differential block is the -29 entry, red 103.
    EXPECT_FLOAT_EQ(103 / 255.f, corner.x);
}
