/*
 * Tests decodePVRTC at 2 and 4 bits per pixel on images built from 8-byte blocks, each a
 * little-endian modulation word followed by a colour word. Uniform images pin down the colour
 * encodings and modulation codes; images whose blocks differ show colour blending between block
 * centres, wrapping at image edges, the twiddled block order and interpolation across blocks.
 * Further cases cover sizes below the minimum, refused sizes and SurfaceFormat::convert into
 * another format.
 */
#include "gfx/GraphicsException.h"
#include "gfx/PVRTCDecoder.h"
#include "gfx/SurfaceFormat.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using gfx::SurfaceFormat;

namespace
{

typedef std::vector<uint8_t> Bytes;

// Stores the word low byte first at offset, which needs 4 bytes free in data.
void putWord(Bytes& data, size_t offset, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        data[offset + i] = static_cast<uint8_t>(word >> (8 * i));
}

// Every block with the same modulation and colour words.
Bytes uniformImage(int blocks, uint32_t modulation, uint32_t colour)
{
    Bytes data(static_cast<size_t>(blocks) * 8);
    for (int i = 0; i < blocks; ++i)
    {
        putWord(data, i * 8, modulation);
        putWord(data, i * 8 + 4, colour);
    }
    return data;
}

// Returns tightly packed RGBA, 4 bytes per pixel in row order.
Bytes decode(const Bytes& data, int width, int height, bool twoBits)
{
    Bytes rgba(static_cast<size_t>(width) * height * 4);
    gfx::decodePVRTC(data.data(), width, height, twoBits, rgba.data());
    return rgba;
}

Bytes pixelAt(const Bytes& rgba, int width, int x, int y)
{
    const size_t i = (static_cast<size_t>(y) * width + x) * 4;
    return Bytes(rgba.begin() + i, rgba.begin() + i + 4);
}

// Opaque colour A (red 5, green 5, blue 4 bits) and B (5, 5, 5) as a colour word.
uint32_t opaqueColours(int ra, int ga, int ba4, int rb, int gb, int bb)
{
    // Bit 15 marks a colour opaque; A's blue has 4 bits at bits 1 to 4, leaving bit 0 of the word
    // free for the mode flag the tests OR in, while B's blue has 5 bits.
    const uint32_t a = 0x8000 | (ra << 10) | (ga << 5) | (ba4 << 1);
    const uint32_t b = 0x8000 | (rb << 10) | (gb << 5) | bb;
    return (b << 16) | a;
}

// Black as colour A, white as colour B.
const uint32_t BLACK_TO_WHITE = 0xffff8000u;

} // namespace

TEST(PVRTCTest, UniformBlocksDecodeToTheirColour)
{
    struct Case
    {
        const char* name;
        uint32_t colour;
        bool twoBits;
        int width, height;
        Bytes expected;
    };
    // Five-bit channels widen as v << 3 | v >> 2, so green 16 gives 132 and B's blue 17 gives 140,
    // matching the expected pixel.
    const uint32_t orange = opaqueColours(31, 16, 8, 31, 16, 17);
    // Translucent A: alpha 5, red 15, green 0, blue 7; translucent B: alpha 5, red 15, green 0, blue 15.
    const uint32_t translucentMagenta = 0x5f0f0000u | 0x5f0eu;
    const Case cases[] = {
        {"opaque 4bpp", orange, false, 8, 8, {255, 132, 140, 255}},
        {"opaque 4bpp larger", orange, false, 32, 16, {255, 132, 140, 255}},
        {"opaque 2bpp", orange, true, 16, 8, {255, 132, 140, 255}},
        {"opaque 2bpp tall", orange, true, 16, 32, {255, 132, 140, 255}},
        {"translucent 4bpp", translucentMagenta, false, 16, 16, {255, 0, 255, 170}},
        {"translucent 2bpp", translucentMagenta, true, 32, 8, {255, 0, 255, 170}},
    };
    std::mt19937 random(7);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A block covers 8x4 pixels at 2 bits per pixel and 4x4 at 4, so 16x8 at 2bpp has 2 blocks
        // and 8x8 at 4bpp has 4.
        const int blocks = (c.width / (c.twoBits ? 8 : 4)) * (c.height / 4);
        // Colour A equals colour B, so the modulation cannot matter.
        Bytes data = uniformImage(blocks, 0, c.colour);
        // Random modulation words show that, with equal colours, no code changes the result.
        for (int i = 0; i < blocks; ++i)
            putWord(data, i * 8, static_cast<uint32_t>(random()));
        const Bytes rgba = decode(data, c.width, c.height, c.twoBits);
        for (int y = 0; y < c.height; ++y)
        {
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(c.expected, pixelAt(rgba, c.width, x, y)) << x << "," << y;
        }
    }
}

TEST(PVRTCTest, FourBitModulation)
{
    struct Case
    {
        const char* name;
        uint32_t modulation;
        bool punchThrough;
        Bytes expected;
    };
    // Code 1 gives 255 × 3 / 8 = 95.6, truncated to 95, and code 2 gives 255 × 5 / 8 = 159.4,
    // truncated to 159.
    const Case cases[] = {
        {"code 0 is colour A", 0x00000000, false, {0, 0, 0, 255}},
        {"code 1 is 3/8 of B", 0x55555555, false, {95, 95, 95, 255}},
        {"code 2 is 5/8 of B", 0xaaaaaaaa, false, {159, 159, 159, 255}},
        {"code 3 is colour B", 0xffffffff, false, {255, 255, 255, 255}},
        {"punch-through code 1 is half", 0x55555555, true, {127, 127, 127, 255}},
        {"punch-through code 2 is half and transparent", 0xaaaaaaaa, true, {127, 127, 127, 0}},
        {"punch-through code 3 is colour B", 0xffffffff, true, {255, 255, 255, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // In a uniform image every colour blend yields black A and white B, so each pixel depends
        // only on its code; bit 0 of the colour word selects punch-through.
        const Bytes rgba =
            decode(uniformImage(4, c.modulation, BLACK_TO_WHITE | (c.punchThrough ? 1 : 0)), 8, 8, false);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(c.expected, pixelAt(rgba, 8, i % 8, i / 8)) << "pixel " << i;
    }
}

TEST(PVRTCTest, FourBitModulationFollowsPixelOrder)
{
    // Code 3 only for pixel (1, 2) of every block: bits 2 * (2 * 4 + 1).
    const Bytes rgba = decode(uniformImage(4, 3u << 18, BLACK_TO_WHITE), 8, 8, false);
    for (int y = 0; y < 8; ++y)
    {
        for (int x = 0; x < 8; ++x)
        {
            const uint8_t expected = (x % 4 == 1 && y % 4 == 2) ? 255 : 0;
            EXPECT_EQ(expected, pixelAt(rgba, 8, x, y)[0]) << x << "," << y;
        }
    }
}

TEST(PVRTCTest, TwoBitModulation)
{
    // Interpolated blocks store codes where x + y is even: code 3 in rows 0
    // and 2, code 0 in rows 1 and 3. Bit 0 picks the interpolation, bit 20
    // the direction when bit 0 is set.
    struct Case
    {
        const char* name;
        uint32_t modulation;
        uint32_t modeFlag;
        uint8_t evenRowsBetween, oddRowsBetween;
    };
    // A missing pixel averages its stored neighbours: horizontally both lie in its own row, so
    // even rows see two 255s; vertically both lie in the rows either side, so even rows see two
    // 0s; using both directions averages two 255s and two 0s to 127.
    const Case cases[] = {
        {"horizontal and vertical", 0x00ff00fe, 1, 127, 127},
        {"horizontal only", 0x00ef00ff, 1, 255, 0},
        {"vertical only", 0x00ff00ff, 1, 0, 255},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Bytes rgba = decode(uniformImage(4, c.modulation, BLACK_TO_WHITE | c.modeFlag), 16, 8, true);
        for (int y = 0; y < 8; ++y)
        {
            for (int x = 0; x < 16; ++x)
            {
                uint8_t expected;
                // x ^ y has bit 0 clear exactly when x + y is even, the stored pixels.
                if (((x ^ y) & 1) == 0)
                    expected = y % 2 == 0 ? 255 : 0;
                else
                    expected = y % 2 == 0 ? c.evenRowsBetween : c.oddRowsBetween;
                EXPECT_EQ(expected, pixelAt(rgba, 16, x, y)[0]) << x << "," << y;
            }
        }
    }
}

TEST(PVRTCTest, TwoBitInterpolationReachesAcrossBlocksAndImageEdges)
{
    // 16x8 at 2bpp, 2x2 blocks in twiddled order (0,0), (0,1), (1,0), (1,1).
    // One half of the blocks stores code 0 everywhere, the other code 3, so a
    // pixel between two stored ones is half-way where its neighbours differ.
    struct Case
    {
        const char* name;
        uint32_t zeros, threes; // modulation words
        bool byColumn;          // blocks differ by column, else by row
    };
    const Case cases[] = {
        {"horizontal, blocks differ by column", 0x00000001, 0xffefffff, true},
        {"vertical, blocks differ by row", 0x00100001, 0xffffffff, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes data(4 * 8);
        for (int i = 0; i < 4; ++i)
        {
            // Twiddled order puts the y bit lowest, so block index i has x = i >> 1 and y = i & 1.
            const int bx = i >> 1, by = i & 1;
            putWord(data, i * 8, (c.byColumn ? bx : by) ? c.threes : c.zeros);
            putWord(data, i * 8 + 4, BLACK_TO_WHITE | 1);
        }
        const Bytes rgba = decode(data, 16, 8, true);
        for (int y = 0; y < 8; ++y)
        {
            for (int x = 0; x < 16; ++x)
            {
                const int along = c.byColumn ? x : y;
                const int blockSize = c.byColumn ? 8 : 4;
                const bool inThrees = along >= blockSize;
                // An interpolated pixel in the first or last column or row of a block has one
                // neighbour in the other half; at the image edge that neighbour comes through the
                // wrap, e.g. (0, 1) horizontally averages x = 15 (255) and x = 1 (0) to 127.
                const bool atSeam = along % blockSize == 0 || along % blockSize == blockSize - 1;
                uint8_t expected = inThrees ? 255 : 0;
                if (((x ^ y) & 1) != 0 && atSeam)
                    expected = 127;
                EXPECT_EQ(expected, pixelAt(rgba, 16, x, y)[0]) << x << "," << y;
            }
        }
    }
}

TEST(PVRTCTest, TwoBitDirectModulationHasOneBitPerPixel)
{
    // Bit y * 8 + x set for x == y.
    const Bytes rgba = decode(uniformImage(4, 0x08040201, BLACK_TO_WHITE), 16, 8, true);
    for (int y = 0; y < 8; ++y)
    {
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ((x % 8) == (y % 4) ? 255 : 0, pixelAt(rgba, 16, x, y)[0]) << x << "," << y;
    }
}

TEST(PVRTCTest, ColoursBlendBetweenBlockCentresAndWrap)
{
    // 8x8 at 4bpp: 2x2 blocks in twiddled order (0,0), (0,1), (1,0), (1,1);
    // colour A only, red 0, 8, 16, 24 in that order.
    Bytes data(4 * 8);
    const int reds[4] = {0, 8, 16, 24};
    for (int i = 0; i < 4; ++i)
        putWord(data, i * 8 + 4, opaqueColours(reds[i], 0, 0, 0, 0, 0));
    // Every modulation word is 0, so each pixel is colour A blended from the nearest block
    // centres, and only A's red varies.
    const Bytes rgba = decode(data, 8, 8, false);

    struct Case
    {
        int x, y;
        uint8_t red;
    };
    const Case cases[] = {
        {2, 2, 0},   // centre of block (0, 0)
        {7, 7, 148}, // weights 9, 3, 3, 1 of blocks (1, 1), (0, 1), (1, 0), (0, 0): 288 -> 4 + 144
        {2, 6, 66},  // centre of block (0, 1): red 8
        {6, 2, 132}, // centre of block (1, 0): red 16
        {6, 6, 198}, // centre of block (1, 1): red 24
        {4, 2, 66},  // halfway between (0, 0) and (1, 0): 16 x 8 = 128 -> 2 + 64
        {0, 0, 99},  // all four blocks, through the wrap: 4 x (0 + 8 + 16 + 24) = 192 -> 3 + 96
        {4, 4, 99},  // the same four inside the image
        {0, 2, 66},  // between (1, 0) and (0, 0) across the left edge
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(c.red, pixelAt(rgba, 8, c.x, c.y)[0]);
        EXPECT_EQ(255, pixelAt(rgba, 8, c.x, c.y)[3]);
    }
}

TEST(PVRTCTest, RectangularImagesTwiddleTheSmallerDimension)
{
    struct Case
    {
        const char* name;
        int width, height;
    };
    const Case cases[] = {{"wide", 16, 8}, {"tall", 8, 16}, {"very wide", 32, 8}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Blocks are 4x4; the reds count blocks in row order and stay below 32, so they fit 5
        // bits.
        const int blocksX = c.width / 4, blocksY = c.height / 4;
        const int minimum = blocksX < blocksY ? blocksX : blocksY;
        Bytes data(static_cast<size_t>(blocksX) * blocksY * 8);
        for (int by = 0; by < blocksY; ++by)
        {
            for (int bx = 0; bx < blocksX; ++bx)
            {
                // Interleave the low bits (y lowest), then the larger dimension's rest.
                uint32_t index = 0;
                int shift = 0;
                // For 4x2 blocks (16x8) the loop runs once: index = by | (bx & 1) << 1, then bx >>
                // 1 moves to bit 2, so block (3, 1) lands at index 7.
                for (int bit = 1; bit < minimum; bit <<= 1, ++shift)
                    index |= ((by & bit) ? 1u : 0u) << (2 * shift) | ((bx & bit) ? 2u : 0u) << (2 * shift);
                index |= static_cast<uint32_t>((blocksX > blocksY ? bx : by) >> shift) << (2 * shift);
                putWord(data, index * 8 + 4, opaqueColours(by * blocksX + bx, 0, 0, 0, 0, 0));
            }
        }
        const Bytes rgba = decode(data, c.width, c.height, false);
        for (int by = 0; by < blocksY; ++by)
        {
            for (int bx = 0; bx < blocksX; ++bx)
            {
                const int red = by * blocksX + bx;
                // At a block centre only that block's colour counts, widened from 5 to 8 bits.
                EXPECT_EQ((red << 3) | (red >> 2), pixelAt(rgba, c.width, bx * 4 + 2, by * 4 + 2)[0])
                    << "block " << bx << "," << by;
            }
        }
    }
}

TEST(PVRTCTest, SmallImagesAreTheTopLeftOfTheMinimumSize)
{
    struct Case
    {
        const char* name;
        bool twoBits;
        int width, height, fullWidth, fullHeight;
    };
    const Case cases[] = {
        {"4bpp 4x4", false, 4, 4, 8, 8},    {"4bpp 1x1", false, 1, 1, 8, 8},
        {"4bpp 16x2", false, 16, 2, 16, 8}, {"2bpp 8x4", true, 8, 4, 16, 8},
        {"2bpp 2x32", true, 2, 32, 16, 32},
    };
    std::mt19937 random(99);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SurfaceFormat format(c.twoBits ? SurfaceFormat::RGBA_PVRTC_GL_2BPP
                                             : SurfaceFormat::RGBA_PVRTC_GL_4BPP);
        // Sizes below the minimum round up per dimension to at least 8x8 at 4bpp or 16x8 at 2bpp:
        // 16x2 becomes 16x8 and 2x32 becomes 16x32.
        const int size = SurfaceFormat::getDataSize(format, c.height, c.width);
        ASSERT_EQ(SurfaceFormat::getDataSize(format, c.fullHeight, c.fullWidth), size);
        Bytes data(size);
        for (uint8_t& b : data)
            b = static_cast<uint8_t>(random());
        // The same random data decoded at full size is the reference for the small image's pixels.
        const Bytes full = decode(data, c.fullWidth, c.fullHeight, c.twoBits);
        // Guard bytes catch writes beyond the small image.
        Bytes small(static_cast<size_t>(c.width) * c.height * 4 + 16, 0xcd);
        gfx::decodePVRTC(data.data(), c.width, c.height, c.twoBits, small.data());
        for (int y = 0; y < c.height; ++y)
        {
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(pixelAt(full, c.fullWidth, x, y), pixelAt(small, c.width, x, y)) << x << "," << y;
        }
        EXPECT_EQ(Bytes(16, 0xcd), Bytes(small.end() - 16, small.end()));
    }
}

TEST(PVRTCTest, SizesThatAreNotPowersOfTwoAreRefused)
{
    // Both buffers exceed what these sizes would need, so a throw cannot be put down to a short
    // buffer.
    const Bytes data(1024);
    Bytes rgba(64 * 64 * 4);
    struct Case
    {
        int width, height;
    };
    // 12 and 24 are not powers of two, and 0 and -8 are not positive.
    for (const Case& c : {Case{12, 8}, Case{8, 24}, Case{0, 8}, Case{8, -8}})
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        EXPECT_THROW(gfx::decodePVRTC(data.data(), c.width, c.height, false, rgba.data()),
                     gfx::GraphicsException);
    }
}

TEST(PVRTCTest, ConvertFillsAnyDestinationFormat)
{
    // Colours A and B are both opaque pure red, so every code gives red.
    const Bytes data = uniformImage(4, 0, opaqueColours(31, 0, 0, 31, 0, 0));
    // A 4x4 R5G6B5 destination of 8-byte rows with guard bytes after it.
    Bytes dst(4 * 8 + 8, 0xcd);
    // R5G6B5 takes 2 bytes per pixel, so each 8-byte destination row holds exactly 4 pixels; the
    // source pitch is passed as 0.
    SurfaceFormat::convert(SurfaceFormat(SurfaceFormat::R5G6B5), dst.data(), 8, SurfaceFormat(), nullptr,
                           SurfaceFormat(SurfaceFormat::RGB_PVRTC_GL_4BPP), data.data(), 0, SurfaceFormat(),
                           nullptr, 4, 4);
    for (int i = 0; i < 16; ++i)
    {
        // Red 31 in the top five bits gives 0xf800, stored low byte first.
        EXPECT_EQ(0x00, dst[i * 2]) << "pixel " << i;
        EXPECT_EQ(0xf8, dst[i * 2 + 1]) << "pixel " << i;
    }
    EXPECT_EQ(Bytes(8, 0xcd), Bytes(dst.end() - 8, dst.end()));

    // A width of 6 is not a power of two, so convert throws GraphicsException just as decodePVRTC
    // does.
    EXPECT_THROW(SurfaceFormat::convert(SurfaceFormat(SurfaceFormat::A8B8G8R8), dst.data(), 24,
                                        SurfaceFormat(), nullptr,
                                        SurfaceFormat(SurfaceFormat::RGB_PVRTC_GL_4BPP), data.data(), 0,
                                        SurfaceFormat(), nullptr, 6, 1),
                 gfx::GraphicsException);
}
