/*
 * Decodes S3TC blocks into 16 A8R8G8B8 texels, row by row. decodeColourBlock expands the two
 * RGB565 endpoints into a four-entry palette and writes every texel with alpha 255, except index 3
 * of the three-colour mode, which is transparent black. DXT3 and DXT5 decode the colour half at
 * byte 8 first, then overwrite each texel's alpha byte through replaceAlpha, so colour must come
 * before alpha.
 */
#include "gfx/DXTDecoder.h"

#include "gfx/PixelBits.h"

namespace gfx
{

namespace
{

uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

void decodeColourBlock(const uint8_t* block, uint32_t* out)
{
    const uint32_t c0 = loadLittleEndian(block, 2);
    const uint32_t c1 = loadLittleEndian(block + 2, 2);

    uint32_t r[4], g[4], b[4], a[4] = {255, 255, 255, 255};
    // Scales 5 bits to 8 by integer division: 31 gives 255, 16 gives 4080 / 31 = 131.
    r[0] = (c0 >> 11) * 255 / 31;
    g[0] = ((c0 >> 5) & 63) * 255 / 63;
    b[0] = (c0 & 31) * 255 / 31;
    r[1] = (c1 >> 11) * 255 / 31;
    g[1] = ((c1 >> 5) & 63) * 255 / 63;
    b[1] = (c1 & 31) * 255 / 31;

    // The raw 16-bit endpoint values pick the mode: c0 > c1 gives four opaque colours, otherwise
    // three plus transparent black.
    if (c0 > c1)
    {
        // The +1 rounds to the nearest third: r0 = 255, r1 = 0 gives 511 / 3 = 170.
        r[2] = (2 * r[0] + r[1] + 1) / 3;
        g[2] = (2 * g[0] + g[1] + 1) / 3;
        b[2] = (2 * b[0] + b[1] + 1) / 3;
        r[3] = (r[0] + 2 * r[1] + 1) / 3;
        g[3] = (g[0] + 2 * g[1] + 1) / 3;
        b[3] = (b[0] + 2 * b[1] + 1) / 3;
    }
    else
    {
        r[2] = (r[0] + r[1]) / 2;
        g[2] = (g[0] + g[1]) / 2;
        b[2] = (b[0] + b[1]) / 2;
        r[3] = g[3] = b[3] = a[3] = 0;
    }

    for (int y = 0; y < 4; ++y)
    {
        // Each of bytes 4 to 7 is one row, with two bits per texel and x = 0 in the lowest bits.
        const uint32_t row = block[4 + y];
        for (int x = 0; x < 4; ++x)
        {
            const int i = (row >> (2 * x)) & 3;
            out[4 * y + x] = argb(a[i], r[i], g[i], b[i]);
        }
    }
}

void replaceAlpha(uint32_t* out, int texel, uint32_t alpha)
{
    out[texel] = (out[texel] & 0x00ffffffu) | (alpha << 24);
}

} // namespace

void decodeDXT1Block(const uint8_t* block, uint32_t* argb)
{
    decodeColourBlock(block, argb);
}

void decodeDXT3Block(const uint8_t* block, uint32_t* argb)
{
    decodeColourBlock(block + 8, argb);
    for (int y = 0; y < 4; ++y)
    {
        // Each row of alpha is one little-endian 16-bit word of 4-bit values; multiplying by 17
        // maps 15 to 255.
        const uint32_t word = loadLittleEndian(block + 2 * y, 2);
        for (int x = 0; x < 4; ++x)
            replaceAlpha(argb, 4 * y + x, ((word >> (4 * x)) & 15) * 17);
    }
}

void decodeDXT5Block(const uint8_t* block, uint32_t* argb)
{
    decodeColourBlock(block + 8, argb);

    const uint32_t a0 = block[0];
    const uint32_t a1 = block[1];
    uint32_t alphas[8] = {a0, a1};
    // a0 > a1 gives six interpolated alphas; for example i = 1 with a0 = 255, a1 = 0 gives 1533 /
    // 7 = 219.
    if (a0 > a1)
    {
        for (uint32_t i = 1; i < 7; ++i)
            alphas[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
    }
    else
    {
        for (uint32_t i = 1; i < 5; ++i)
            alphas[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
        alphas[6] = 0;
        alphas[7] = 255;
    }

    // Bytes 2 to 7 form a 48-bit little-endian field; texel t's 3-bit alpha index sits at bit 3t.
    uint64_t indices = 0;
    for (int i = 0; i < 6; ++i)
        indices |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
    for (int texel = 0; texel < 16; ++texel)
        replaceAlpha(argb, texel, alphas[(indices >> (3 * texel)) & 7]);
}

} // namespace gfx
