/*
 * Expands PVRTC compressed data into 8-bit RGBA. The Decoder constructor reads the 8-byte source
 * blocks through twiddle and unpacks each one's two colours and modulation word into a row-major
 * Block array. decode then visits every pixel. For each pixel it blends colour A and colour B from
 * the four nearest block centres and mixes the two results by the pixel's modulation weight.
 * decodePVRTC checks the size, pads small images up to two blocks each way and copies out the
 * requested corner.
 */
#include "gfx/PVRTCDecoder.h"

#include "gfx/GraphicsException.h"
#include "gfx/PixelBits.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace gfx
{

namespace
{

// A low-resolution colour: red, green and blue of 5 bits, alpha of 4.
struct Colour
{
    // Channels stay at their stored depth, 0 to 31 for colour and 0 to 15 for alpha; decodePixel
    // scales them to 8 bits.
    int r, g, b, a;
};

struct Block
{
    Colour colourA;
    Colour colourB;
    // The block's first four bytes, read little-endian. At 4 bits they hold two bits per pixel. At
    // 2 bits they hold one bit per pixel, or 16 two-bit codes in flagged blocks.
    uint32_t modulation;
    // Colour bit 0: punch-through (4 bits) or interpolated modulation (2 bits).
    bool modeFlag;
    // Interpolated 2-bit blocks: 1 horizontal and vertical, 2 horizontal only, 3 vertical only.
    int interpolation;
};

int expand4To5(uint32_t v)
{
    // Repeats the top bit in the new low bit: 15 becomes 31, 8 becomes 17 and 0 stays 0.
    return static_cast<int>((v << 1) | (v >> 3));
}

int expand3To5(uint32_t v)
{
    // The top two bits fill the new low bits: 7 becomes 31 and 4 becomes 18.
    return static_cast<int>((v << 2) | (v >> 1));
}

// Colour A: bits 1 to 15 of the colour word, opaque when bit 15 is set.
Colour decodeColourA(uint32_t word)
{
    // Opaque has 5-bit red at bits 10-14, green at 5-9 and 4-bit blue at 1-4. Otherwise red and
    // green are 4 bits, blue is 3 bits, and the 3-bit alpha at 12-14 is doubled onto the 4-bit
    // scale, so it tops out at 14.
    if (word & 0x8000)
        return {static_cast<int>((word >> 10) & 31), static_cast<int>((word >> 5) & 31),
                expand4To5((word >> 1) & 15), 15};
    return {expand4To5((word >> 8) & 15), expand4To5((word >> 4) & 15), expand3To5((word >> 1) & 7),
            static_cast<int>(((word >> 12) & 7) << 1)};
}

// Colour B: bits 16 to 31 of the colour word, opaque when bit 31 is set.
Colour decodeColourB(uint32_t word)
{
    // Same layout as colour A sixteen bits higher, except that blue keeps 5 bits when opaque and 4
    // bits when translucent.
    if (word & 0x80000000u)
        return {static_cast<int>((word >> 26) & 31), static_cast<int>((word >> 21) & 31),
                static_cast<int>((word >> 16) & 31), 15};
    return {expand4To5((word >> 24) & 15), expand4To5((word >> 20) & 15), expand4To5((word >> 16) & 15),
            static_cast<int>(((word >> 28) & 7) << 1)};
}

// Morton index of block (x, y): bits of y and x interleaved (y lowest) over
// the smaller dimension, the larger dimension's remaining bits above them.
uint32_t twiddle(uint32_t blocksX, uint32_t blocksY, uint32_t x, uint32_t y)
{
    // The smaller dimension bounds the interleaved part, and the coordinate along the larger one
    // supplies the remaining bits. With equal dimensions rest is y, and its bits above the loop
    // are zero.
    uint32_t minimum = blocksX;
    uint32_t rest = y;
    if (blocksY < blocksX)
    {
        minimum = blocksY;
        rest = x;
    }
    uint32_t result = 0;
    uint32_t bit = 1;
    int shift = 0;
    while (bit < minimum)
    {
        if (y & bit)
            result |= 1u << (2 * shift);
        if (x & bit)
            result |= 2u << (2 * shift);
        bit <<= 1;
        ++shift;
    }
    // With 4 x 2 blocks and block (3, 1), y bit 0 gives 1 and x bit 0 gives 2. The loop stops with
    // shift 1, and x >> 1 = 1 placed at bit 2 makes 7, the last of eight blocks.
    return result | ((rest >> shift) << (2 * shift));
}

class Decoder
{
public:
    // The source is read in twiddled order but stored row-major, so decodePixel finds neighbouring
    // blocks by plain index arithmetic. Each source block is 8 bytes, so src must hold blocksX *
    // blocksY * 8 bytes.
    Decoder(const uint8_t* src, int width, int height, bool twoBits)
        : twoBits(twoBits), width(width), height(height), blockWidth(twoBits ? 8 : 4),
          blocksX(width / blockWidth), blocksY(height / BLOCK_HEIGHT),
          blocks(static_cast<size_t>(blocksX) * blocksY)
    {
        for (int by = 0; by < blocksY; ++by)
        {
            for (int bx = 0; bx < blocksX; ++bx)
            {
                const uint8_t* data = src + static_cast<size_t>(twiddle(blocksX, blocksY, bx, by)) * 8;
                Block& block = blocks[static_cast<size_t>(by) * blocksX + bx];
                const uint32_t colour = loadLittleEndian(data + 4, 4);
                block.colourA = decodeColourA(colour);
                block.colourB = decodeColourB(colour);
                block.modulation = loadLittleEndian(data, 4);
                block.modeFlag = (colour & 1) != 0;
                // Only flagged 2-bit blocks read interpolation; 1, both directions, stays when
                // their bit 0 is clear.
                block.interpolation = 1;
                if (twoBits && block.modeFlag)
                    prepareInterpolated(block);
            }
        }
    }

    void decode(uint8_t* rgba) const
    {
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
                decodePixel(x, y, rgba + (static_cast<size_t>(y) * width + x) * 4);
        }
    }

private:
    static const int BLOCK_HEIGHT = 4;

    // Bit 0 of an interpolated 2-bit block chooses the interpolation; the bits
    // it displaces from the stored values are taken from their neighbours.
    static void prepareInterpolated(Block& block)
    {
        // Bits 0-1 form the code of the block's pixel (0, 0), and bits 20-21 that of pixel 4 in
        // row 2. Each of these codes whose bit serves as a flag gets its low bit set equal to its
        // high bit, so it reads as 0 or 3.
        uint32_t bits = block.modulation;
        if (bits & 1)
        {
            block.interpolation = (bits & (1u << 20)) ? 3 : 2;
            if (bits & (1u << 21))
                bits |= 1u << 20;
            else
                bits &= ~(1u << 20);
        }
        if (bits & 2)
            bits |= 1;
        else
            bits &= ~1u;
        block.modulation = bits;
    }

    const Block& blockAt(int x, int y) const
    {
        // x and y must already lie inside the image.
        return blocks[static_cast<size_t>(y / BLOCK_HEIGHT) * blocksX + x / blockWidth];
    }

    // The 2-bit code stored for pixel (x, y), wrapping around the image.
    int storedCode(int x, int y) const
    {
        // Adding the size first turns -1 into the last column or row; callers step at most one
        // pixel past an edge.
        x = (x + width) % width;
        y = (y + height) % height;
        const Block& block = blockAt(x, y);
        const int lx = x % blockWidth;
        const int ly = y % BLOCK_HEIGHT;
        // Non-flagged 2-bit blocks keep one bit per pixel at ly * 8 + lx. A set bit means code 3,
        // all colour B; a clear bit means code 0.
        if (!block.modeFlag)
            return ((block.modulation >> (ly * 8 + lx)) & 1) ? 3 : 0;
        // Only pixels where x + y is even hold a code, four per row.
        return static_cast<int>((block.modulation >> (2 * (ly * 4 + lx / 2))) & 3);
    }

    // Eighths of colour B; above 10 marks a punch-through pixel.
    int modulation(int x, int y) const
    {
        // In 4-bit punch-through blocks code 2 gives 14, which decodePixel reads as weight 4 with
        // alpha 0.
        static const int WEIGHTS[4] = {0, 3, 5, 8};
        static const int PUNCH_THROUGH_WEIGHTS[4] = {0, 4, 14, 8};

        const Block& block = blockAt(x, y);
        if (!twoBits)
        {
            // At 4 bits every pixel has its own 2-bit code at (y % 4) * 4 + x % 4.
            const int code = static_cast<int>((block.modulation >> (2 * ((y % 4) * 4 + x % 4))) & 3);
            return block.modeFlag ? PUNCH_THROUGH_WEIGHTS[code] : WEIGHTS[code];
        }
        // (x ^ y) & 1 is the parity of x + y, so stored checkerboard pixels are looked up
        // directly, as are all pixels of non-flagged blocks.
        if (!block.modeFlag || ((x ^ y) & 1) == 0)
            return WEIGHTS[storedCode(x, y)];
        switch (block.interpolation)
        {
        case 1:
            // Rounded mean of the four direct neighbours, which may lie in adjacent blocks or
            // across the wrapped edge: weights 3, 5, 8 and 0 give (16 + 2) / 4 = 4.
            return (WEIGHTS[storedCode(x, y - 1)] + WEIGHTS[storedCode(x, y + 1)] +
                    WEIGHTS[storedCode(x - 1, y)] + WEIGHTS[storedCode(x + 1, y)] + 2) /
                   4;
        case 2:
            // Horizontal neighbours only, rounded: 3 and 8 give (11 + 1) / 2 = 6.
            return (WEIGHTS[storedCode(x - 1, y)] + WEIGHTS[storedCode(x + 1, y)] + 1) / 2;
        default:
            return (WEIGHTS[storedCode(x, y - 1)] + WEIGHTS[storedCode(x, y + 1)] + 1) / 2;
        }
    }

    void decodePixel(int x, int y, uint8_t* out) const
    {
        // Block colours sit at block centres; the pixel lies between four of them.
        const int u = x - blockWidth / 2 + blockWidth;
        const int v = y - BLOCK_HEIGHT / 2 + BLOCK_HEIGHT;
        // u and v are shifted by half a block plus a whole block, so the division never sees a
        // negative value. Subtracting that block again, wrapped, gives the block whose centre lies
        // at or before the pixel. At 4 bits x = 0 gives u = 2, left = the last column, right = 0
        // and fx = 2, an even split; x = 2 gives left = 0 and fx = 0.
        const int left = (u / blockWidth + blocksX - 1) % blocksX;
        const int top = (v / BLOCK_HEIGHT + blocksY - 1) % blocksY;
        const int right = (left + 1) % blocksX;
        const int bottom = (top + 1) % blocksY;
        const int fx = u % blockWidth;
        const int fy = v % BLOCK_HEIGHT;

        const Block* corners[4] = {&blocks[static_cast<size_t>(top) * blocksX + left],
                                   &blocks[static_cast<size_t>(top) * blocksX + right],
                                   &blocks[static_cast<size_t>(bottom) * blocksX + left],
                                   &blocks[static_cast<size_t>(bottom) * blocksX + right]};
        // Bilinear weights summing to blockWidth * BLOCK_HEIGHT, which is 16 or 32.
        const int weights[4] = {(blockWidth - fx) * (BLOCK_HEIGHT - fy), fx * (BLOCK_HEIGHT - fy),
                                (blockWidth - fx) * fy, fx * fy};

        int a[4] = {0, 0, 0, 0};
        int b[4] = {0, 0, 0, 0};
        for (int i = 0; i < 4; ++i)
        {
            const Colour& ca = corners[i]->colourA;
            const Colour& cb = corners[i]->colourB;
            a[0] += ca.r * weights[i];
            a[1] += ca.g * weights[i];
            a[2] += ca.b * weights[i];
            a[3] += ca.a * weights[i];
            b[0] += cb.r * weights[i];
            b[1] += cb.g * weights[i];
            b[2] += cb.b * weights[i];
            b[3] += cb.a * weights[i];
        }
        // Sums are 16 (4 bits) or 32 (2 bits) times the colour; scale 5 and 4 bits up to 8.
        const int colourShift = twoBits ? 7 : 6;
        const int alphaShift = twoBits ? 5 : 4;
        for (int c = 0; c < 3; ++c)
        {
            // The sum is 16 or 32 times a channel c, so this computes c / 4 + 8c: at 4 bits, c =
            // 31 gives 496 >> 6 plus 496 >> 1, that is 7 + 248 = 255.
            a[c] = (a[c] >> colourShift) + (a[c] >> (colourShift - 5));
            b[c] = (b[c] >> colourShift) + (b[c] >> (colourShift - 5));
        }
        // Alpha becomes 17 times its 4-bit value, so 15 becomes 255.
        a[3] = (a[3] >> alphaShift) + (a[3] >> (alphaShift - 4));
        b[3] = (b[3] >> alphaShift) + (b[3] >> (alphaShift - 4));

        int weight = modulation(x, y);
        // Only the punch-through table yields more than 10, so subtracting 10 leaves weight 4.
        const bool punchThrough = weight > 10;
        if (punchThrough)
            weight -= 10;
        // Linear mix in eighths: weight 3 between A = 0 and B = 255 gives 765 / 8 = 95.
        for (int c = 0; c < 4; ++c)
            out[c] = static_cast<uint8_t>((a[c] * (8 - weight) + b[c] * weight) / 8);
        if (punchThrough)
            out[3] = 0;
    }

    bool twoBits;
    int width;
    int height;
    // 8 pixels at 2 bits and 4 at 4 bits; with BLOCK_HEIGHT 4, every block has 32 pixels.
    int blockWidth;
    int blocksX;
    int blocksY;
    // Filled once by the constructor; decode only reads it.
    std::vector<Block> blocks;
};

bool isPowerOfTwo(int v)
{
    // v - 1 clears the lowest set bit and sets those below it, so the AND is zero only for a
    // single set bit: 8 & 7 = 0, 6 & 5 = 4. Zero and negatives fail the first test.
    return v > 0 && (v & (v - 1)) == 0;
}

} // namespace

void decodePVRTC(const uint8_t* src, int width, int height, bool twoBitsPerPixel, uint8_t* rgba)
{
    if (!isPowerOfTwo(width) || !isPowerOfTwo(height))
        throw GraphicsException(
            lang::Format("PVRTC surface size must be a power of two: {0} x {1}", width, height));

    // Sizes below the minimum are raised to it, which is two blocks in each direction.
    const int fullWidth = width > (twoBitsPerPixel ? 16 : 8) ? width : (twoBitsPerPixel ? 16 : 8);
    const int fullHeight = height > 8 ? height : 8;
    const Decoder decoder(src, fullWidth, fullHeight, twoBitsPerPixel);
    if (fullWidth == width && fullHeight == height)
    {
        decoder.decode(rgba);
        return;
    }

    // For 4 x 4 at 4 bits, an 8 x 8 decode lands here and four rows of 16 bytes are copied out.
    std::vector<uint8_t> scratch(static_cast<size_t>(fullWidth) * fullHeight * 4);
    decoder.decode(scratch.data());
    for (int y = 0; y < height; ++y)
        std::memcpy(rgba + static_cast<size_t>(y) * width * 4,
                    scratch.data() + static_cast<size_t>(y) * fullWidth * 4, static_cast<size_t>(width) * 4);
}

} // namespace gfx
