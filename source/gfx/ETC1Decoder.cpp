/*
 * Decodes ETC1 blocks. The big-endian upper word holds the base colours, which are either
 * individual 4-bit pairs or a 5-bit base plus a 3-bit delta, as chosen by bit 1. It also holds the
 * two table codewords and, in bit 0, a flip bit that splits the block into left and right or top
 * and bottom halves. The lower word holds each texel's 2-bit index as an MSB half and an LSB half.
 * decodeETC1Texel rebuilds one texel from the raw bits on each call, and decodeETC1Block calls it
 * 16 times. decodeETC1Image works separately, building each block's eight candidate colours once
 * and writing clipped RGBA.
 */
#include "gfx/ETC1Decoder.h"

#include "gfx/PixelBits.h"
#include "lang/ByteOrder.h"

#include <cstddef>

namespace gfx
{

namespace
{

// Intensity modifiers by table codeword, in the order of the pixel index
// (msb, lsb): 00 small positive, 01 large positive, 10 small negative, 11 large negative.
const int MODIFIERS[8][4] = {
    {2, 8, -2, -8},     {5, 17, -5, -17},   {9, 29, -9, -29},     {13, 42, -13, -42},
    {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183},
};

// Repeats the nibble: 0xA becomes 0xAA.
int expand4(uint32_t v)
{
    v &= 15;
    return static_cast<int>((v << 4) | v);
}

// Copies the top three bits into the low ones: 16 becomes 128 | 4 = 132, 31 becomes 255.
int expand5(uint32_t v)
{
    v &= 31;
    return static_cast<int>((v << 3) | (v >> 2));
}

// The 3-bit two's complement delta of the differential mode.
int delta3(uint32_t v)
{
    // For example 5 reads as -3 and 3 stays 3.
    v &= 7;
    return v >= 4 ? static_cast<int>(v) - 8 : static_cast<int>(v);
}

// Base colour of sub-block `sub` (0 or 1), channel by channel, from the block's upper word.
int baseChannel(uint32_t high, int channel, int sub)
{
    // Red's fields sit at bits 24 and up, green's at 16 and blue's at 8.
    const int shift = 24 - 8 * channel;
    // In differential mode the 5-bit base is at shift + 3 and the delta at shift; in individual
    // mode sub-block 0 is the high nibble and sub-block 1 the low one.
    if (high & 2)
    {
        const uint32_t base = high >> (shift + 3);
        // An out-of-range sum wraps within five bits.
        return expand5(sub ? base + static_cast<uint32_t>(delta3(high >> shift)) : base);
    }
    return expand4(high >> (shift + (sub ? 0 : 4)));
}

} // namespace

void decodeETC1Texel(const uint8_t* block, int x, int y, uint8_t* rgb)
{
    const uint32_t high = lang::loadBigEndian32(block);
    const uint32_t low = lang::loadBigEndian32(block + 4);
    const bool flip = (high & 1) != 0;
    const int sub = flip ? (y >= 2 ? 1 : 0) : (x >= 2 ? 1 : 0);
    // Sub-block 0's codeword is in bits 5 to 7 and sub-block 1's in bits 2 to 4.
    const uint32_t codeword = (high >> (sub ? 2 : 5)) & 7;

    // Pixel indices run down the columns.
    const int bit = x * 4 + y;
    // The MSB comes from the upper 16 bits of the low word; for texel (1, 2), bit is 6, so the MSB
    // is bit 22 and the LSB bit 6.
    const int index = static_cast<int>((((low >> (16 + bit)) & 1) << 1) | ((low >> bit) & 1));
    const int modifier = MODIFIERS[codeword][index];

    // All three channels add the same modifier to their own base.
    for (int channel = 0; channel < 3; ++channel)
        rgb[channel] = clampByte(baseChannel(high, channel, sub) + modifier);
}

void decodeETC1Block(const uint8_t* block, uint8_t* rgb)
{
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
            decodeETC1Texel(block, x, y, rgb + 3 * (4 * y + x));
    }
}

void decodeETC1Image(const uint8_t* src, int srcPitch, int width, int height, uint8_t* rgba)
{
    // Partial blocks round up: a width of 10 needs 3 blocks.
    const int blocksAcross = (width + 3) / 4;
    const int blocksDown = (height + 3) / 4;
    for (int by = 0; by < blocksDown; ++by)
    {
        // Rows of blocks are srcPitch bytes apart, and blocks within a row are contiguous 8-byte
        // units.
        const uint8_t* block = src + static_cast<std::ptrdiff_t>(by) * srcPitch;
        for (int bx = 0; bx < blocksAcross; ++bx, block += 8)
        {
            const uint32_t high = lang::loadBigEndian32(block);
            // These halves are the low word's upper and lower 16 bits, so bit k here matches bits
            // 16 + k and k in decodeETC1Texel.
            const uint32_t indexMsb = (static_cast<uint32_t>(block[4]) << 8) | block[5];
            const uint32_t indexLsb = (static_cast<uint32_t>(block[6]) << 8) | block[7];

            // The four candidate colours of each sub-block.
            uint8_t palette[2][4][3];
            int base[2][3];
            if (high & 2)
            {
                const int red = static_cast<int>(high >> 27), green = static_cast<int>((high >> 19) & 31),
                          blue = static_cast<int>((high >> 11) & 31);
                base[0][0] = expand5(red);
                base[0][1] = expand5(green);
                base[0][2] = expand5(blue);
                // The delta is added before expand5, which masks to five bits, so an out-of-range
                // sum wraps just as in baseChannel.
                base[1][0] = expand5(static_cast<uint32_t>(red + delta3(high >> 24)));
                base[1][1] = expand5(static_cast<uint32_t>(green + delta3(high >> 16)));
                base[1][2] = expand5(static_cast<uint32_t>(blue + delta3(high >> 8)));
            }
            else
            {
                base[0][0] = expand4(high >> 28);
                base[1][0] = expand4(high >> 24);
                base[0][1] = expand4(high >> 20);
                base[1][1] = expand4(high >> 16);
                base[0][2] = expand4(high >> 12);
                base[1][2] = expand4(high >> 8);
            }
            // Same codeword fields as decodeETC1Texel: sub-block 0 from bits 5 to 7, sub-block 1
            // from bits 2 to 4.
            const int* modifiers[2] = {MODIFIERS[(high >> 5) & 7], MODIFIERS[(high >> 2) & 7]};
            for (int sub = 0; sub < 2; ++sub)
            {
                for (int i = 0; i < 4; ++i)
                {
                    for (int c = 0; c < 3; ++c)
                        palette[sub][i][c] = clampByte(base[sub][c] + modifiers[sub][i]);
                }
            }

            const bool flip = (high & 1) != 0;
            // Columns come first to match the index order, and each break clips texels past the
            // image's right or bottom edge.
            for (int x = 0; x < 4; ++x)
            {
                const int px = bx * 4 + x;
                if (px >= width)
                    break;
                for (int y = 0; y < 4; ++y)
                {
                    const int py = by * 4 + y;
                    if (py >= height)
                        break;
                    const int k = x * 4 + y;
                    const int index = static_cast<int>((((indexMsb >> k) & 1) << 1) | ((indexLsb >> k) & 1));
                    // y >> 1 is 1 exactly for y >= 2, the same split as decodeETC1Texel.
                    const int sub = flip ? (y >> 1) : (x >> 1);
                    const uint8_t* colour = palette[sub][index];
                    // Output rows are packed tightly at width x 4 bytes, whatever srcPitch is.
                    uint8_t* out = rgba + (static_cast<std::ptrdiff_t>(py) * width + px) * 4;
                    out[0] = colour[0];
                    out[1] = colour[1];
                    out[2] = colour[2];
                    out[3] = 255;
                }
            }
        }
    }
}

} // namespace gfx
