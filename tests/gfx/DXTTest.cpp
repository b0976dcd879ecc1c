/*
 * Exercises the DXT1, DXT3 and DXT5 block decoders on hand-built blocks, then checks that
 * SurfaceFormat::convert and readPixel walk a padded grid of blocks and pack the decoded texels
 * into other pixel layouts. Each decoder writes sixteen texels row by row as 32-bit values with
 * alpha in the top byte, and argb builds values in that layout for comparison. The DXT3 and DXT5
 * blocks are assembled by putting an 8-byte alpha half in front of one of the two shared colour
 * blocks.
 */
#include "gfx/DXTDecoder.h"
#include "gfx/SurfaceFormat.h"

#include <gtest/gtest.h>

#include <vector>

using gfx::SurfaceFormat;

namespace
{

// Packs four channel values, each expected in 0 to 255, into one texel with alpha in the highest
// byte, matching what the decoders write.
uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Colour block: c0 red, c1 blue, rows of indices 0 1 2 3, 3 2 1 0, all 2, all 3.
const uint8_t FOUR_COLOUR_BLOCK[8] = {0x00, 0xf8, 0x1f, 0x00, 0xe4, 0x1b, 0xaa, 0xff};
// c0 = 0x0000 <= c1 = 0xffff: three colours and transparent black.
const uint8_t THREE_COLOUR_BLOCK[8] = {0x00, 0x00, 0xff, 0xff, 0xe4, 0xe4, 0xe4, 0xe4};

} // namespace

TEST(DXTTest, DXT1FourColourMode)
{
    uint32_t texels[16];
    gfx::decodeDXT1Block(FOUR_COLOUR_BLOCK, texels);
    const uint32_t red = argb(255, 255, 0, 0), blue = argb(255, 0, 0, 255);
    // Index 2 is two thirds c0 plus one third c1 and index 3 the reverse: 2 × 255 / 3 gives 170
    // and 255 / 3 gives 85.
    const uint32_t twoThirdsRed = argb(255, 170, 0, 85), oneThirdRed = argb(255, 85, 0, 170);
    const uint32_t expected[16] = {red,          blue,         twoThirdsRed, oneThirdRed,
                                   oneThirdRed,  twoThirdsRed, blue,         red,
                                   twoThirdsRed, twoThirdsRed, twoThirdsRed, twoThirdsRed,
                                   oneThirdRed,  oneThirdRed,  oneThirdRed,  oneThirdRed};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(expected[i], texels[i]) << "texel " << i;
}

TEST(DXTTest, DXT1ThreeColourModeHasTransparentBlack)
{
    uint32_t texels[16];
    gfx::decodeDXT1Block(THREE_COLOUR_BLOCK, texels);
    // Only the first row is checked; its indices 0 to 3 give c0, c1, their midpoint and
    // transparent black.
    EXPECT_EQ(argb(255, 0, 0, 0), texels[0]);
    EXPECT_EQ(argb(255, 255, 255, 255), texels[1]);
    // The midpoint of 0 and 255 is 127.5, which the decoder truncates to 127.
    EXPECT_EQ(argb(255, 127, 127, 127), texels[2]);
    EXPECT_EQ(argb(0, 0, 0, 0), texels[3]);
}

TEST(DXTTest, DXT3ExplicitAlphaReplacesTheColourBlockAlpha)
{
    uint8_t block[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe};
    for (int i = 0; i < 8; ++i)
        block[8 + i] = THREE_COLOUR_BLOCK[i];
    uint32_t texels[16];
    gfx::decodeDXT3Block(block, texels);
    // Each 4-bit alpha i is widened by multiplying by 17, so 15 reaches 255 and texel 3 gets 51.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(static_cast<uint32_t>(i * 17), texels[i] >> 24) << "texel " << i;
    // Index 3 keeps its black colour under the explicit alpha.
    EXPECT_EQ(argb(51, 0, 0, 0), texels[3]);
    EXPECT_EQ(argb(34, 127, 127, 127), texels[2]);
}

TEST(DXTTest, DXT5BothAlphaModes)
{
    struct Case
    {
        const char* name;
        uint8_t a0, a1;
        uint32_t alphas[8];
    };
    // With a0 > a1 the six in-between alphas step by sevenths and round to nearest, e.g. 255 × 6 /
    // 7 = 218.6 gives 219; with a0 <= a1 four steps by fifths follow, then fixed 0 and 255, so
    // equal ends of 100 give four more 100s.
    const Case cases[] = {
        {"eight alphas", 255, 0, {255, 0, 219, 182, 146, 109, 73, 36}},
        {"six alphas with 0 and 255", 0, 255, {0, 255, 51, 102, 153, 204, 0, 255}},
        {"equal ends use the six alpha mode", 100, 100, {100, 100, 100, 100, 100, 100, 0, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Texels 0 to 7 use indices 0 to 7; texels 8 to 15 index 1.
        uint8_t block[16] = {c.a0, c.a1, 0x88, 0xc6, 0xfa, 0x49, 0x92, 0x24};
        for (int i = 0; i < 8; ++i)
            block[8 + i] = FOUR_COLOUR_BLOCK[i];
        uint32_t texels[16];
        gfx::decodeDXT5Block(block, texels);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(i < 8 ? c.alphas[i] : c.alphas[1], texels[i] >> 24) << "texel " << i;
        // The alpha half leaves the colour alone: texel 0 still takes index 0 of the four-colour
        // block, red.
        EXPECT_EQ(0x00ff0000u, texels[0] & 0xffffff);
    }
}

TEST(DXTTest, ConvertDecodesBlocksRowByRow)
{
    // 5x5 DXT1 image: 2x2 blocks, the right column three-colour blocks; the
    // pitch between rows of blocks has 4 bytes of padding.
    std::vector<uint8_t> src(2 * 20, 0xee);
    // The right block of each row starts 8 bytes in; bytes 16 to 19 of each 20-byte row keep the
    // 0xee filler, which the decoder has to skip.
    for (int row = 0; row < 2; ++row)
    {
        for (int i = 0; i < 8; ++i)
        {
            src[row * 20 + i] = FOUR_COLOUR_BLOCK[i];
            src[row * 20 + 8 + i] = THREE_COLOUR_BLOCK[i];
        }
    }
    std::vector<uint8_t> dst(5 * 5 * 4, 0x77);
    // Both pitches are 20: five 4-byte pixels for the destination, two 8-byte blocks plus padding
    // for the source; the 5x5 destination holds only the top-left part of the 8x8 texels the
    // blocks cover.
    SurfaceFormat::convert(SurfaceFormat(SurfaceFormat::A8R8G8B8), dst.data(), 20, SurfaceFormat(), nullptr,
                           SurfaceFormat(SurfaceFormat::DXT1), src.data(), 20, SurfaceFormat(), nullptr, 5,
                           5);
    auto pixel = [&](int x, int y)
    {
        const uint8_t* p = &dst[(y * 5 + x) * 4];
        // A8R8G8B8 is stored with blue in the lowest byte, so the bytes are read back in reverse
        // to rebuild the texel.
        return argb(p[3], p[2], p[1], p[0]);
    };
    EXPECT_EQ(argb(255, 255, 0, 0), pixel(0, 0));
    EXPECT_EQ(argb(255, 0, 0, 255), pixel(1, 0));
    // Texel (0, 1) starts row 1, whose indices 3 2 1 0 begin with the one-third colour.
    EXPECT_EQ(argb(255, 85, 0, 170), pixel(0, 1));
    // Column 4 and row 4 fall into the second block across or down, at texel 0 of that block:
    // black in the three-colour column, red in the four-colour one.
    EXPECT_EQ(argb(255, 0, 0, 0), pixel(4, 0));
    EXPECT_EQ(argb(255, 0, 0, 0), pixel(4, 4));
    EXPECT_EQ(argb(255, 255, 0, 0), pixel(0, 4));

    // readPixel agrees with convert everywhere.
    for (int y = 0; y < 5; ++y)
    {
        for (int x = 0; x < 5; ++x)
        {
            const float4 p = SurfaceFormat::readPixel(src.data(), SurfaceFormat(),
                                                      SurfaceFormat(SurfaceFormat::DXT1), x, y, 20, nullptr);
            const uint32_t expected = pixel(x, y);
            // Only red and alpha are compared, as fractions of 255.
            EXPECT_FLOAT_EQ(((expected >> 16) & 255) / 255.f, p.x) << x << "," << y;
            EXPECT_FLOAT_EQ((expected >> 24) / 255.f, p.w) << x << "," << y;
        }
    }
}

TEST(DXTTest, ConvertToAPackedFormat)
{
    // DXT5 with every alpha index 0 (a0 = 255) over the three-colour block.
    uint8_t block[16] = {0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    for (int i = 0; i < 8; ++i)
        block[8 + i] = THREE_COLOUR_BLOCK[i];
    std::vector<uint8_t> dst(4 * 4 * 2);
    // A4R4G4B4 takes 2 bytes per texel, hence the 8-byte destination pitch; the single block is
    // given a 16-byte source pitch.
    SurfaceFormat::convert(SurfaceFormat(SurfaceFormat::A4R4G4B4), dst.data(), 8, SurfaceFormat(), nullptr,
                           SurfaceFormat(SurfaceFormat::DXT5), block, 16, SurfaceFormat(), nullptr, 4, 4);
    // Black, white, grey 127 and the transparent black made opaque by the alpha block.
    const std::vector<uint8_t> row = {0x00, 0xf0, 0xff, 0xff, 0x77, 0xf7, 0x00, 0xf0};
    // Each channel keeps its top four bits and the word is stored low byte first, so grey 127
    // under alpha 255 becomes 0xf777, written as 0x77 then 0xf7; every row matches because each
    // row of the three-colour block holds indices 0 to 3.
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(row, std::vector<uint8_t>(dst.begin() + y * 8, dst.begin() + y * 8 + 8)) << "row " << y;
}
