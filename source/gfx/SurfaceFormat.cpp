/*
 * Describes each pixel format by a row of bits per pixel and channel masks, and answers format
 * queries from it. The descriptor and name tables are indexed by format id, so their rows follow
 * the enum order. Ids outside the table read as row 0. getMask and hasAlpha read a row, while
 * fromMasks and fromName search the tables for an id. getDataSize works in 64 bits, with block
 * rules for compressed formats, and checks that the result fits an int.
 */
#include "gfx/SurfaceFormat.h"

#include "gfx/GraphicsException.h"
#include "gfx/PixelBits.h"

#include <climits>
#include <cstdint>

namespace gfx
{

namespace
{

struct Descriptor
{
    int bitsPerPixel;
    uint32_t masks[4]; // R, G, B, A
};

// One row per id, in enum order. Block-compressed, float and depth rows have all-zero masks, so
// only their bits per pixel tell them apart.
const Descriptor DESCRIPTORS[SurfaceFormat::SURFACEFORMAT_COUNT] = {
    {0, {0, 0, 0, 0}},                          // UNKNOWN
    {24, {0xff0000, 0xff00, 0xff, 0}},          // R8G8B8
    {24, {0xff, 0xff00, 0xff0000, 0}},          // B8G8R8
    {32, {0xff0000, 0xff00, 0xff, 0xff000000}}, // A8R8G8B8
    {32, {0xff0000, 0xff00, 0xff, 0}},          // X8R8G8B8
    {32, {0xff, 0xff00, 0xff0000, 0}},          // X8B8G8R8
    {32, {0xff, 0xff00, 0xff0000, 0xff000000}}, // A8B8G8R8
    {16, {0xf800, 0x7e0, 0x1f, 0}},             // R5G6B5
    {16, {0x7c00, 0x3e0, 0x1f, 0}},             // R5G5B5
    {32, {0x3f000, 0xfc0, 0x3f, 0}},            // R6G6B6
    {4, {0, 0, 0, 0}},                          // P4
    {8, {0, 0, 0, 0}},                          // P8
    {8, {0xff, 0xff, 0xff, 0}},                 // L8
    {16, {0xff, 0xff, 0xff, 0xff00}},           // A8L8
    {16, {0x7c00, 0x3e0, 0x1f, 0x8000}},        // A1R5G5B5
    {16, {0xf00, 0xf0, 0xf, 0}},                // X4R4G4B4
    {16, {0xf00, 0xf0, 0xf, 0xf000}},           // A4R4G4B4
    {16, {0xf, 0xf0, 0xf00, 0xf000}},           // A4B4G4R4
    {16, {0xf000, 0xf00, 0xf0, 0xf}},           // R4G4B4A4
    {16, {0x1f, 0x3e0, 0x7c00, 0x8000}},        // A1B5G5R5
    {16, {0xf800, 0x7c0, 0x3e, 0x1}},           // R5G5B5A1
    {8, {0xe0, 0x1c, 0x3, 0}},                  // R3G3B2
    {8, {0xe0, 0x18, 0x7, 0}},                  // R3G2B3
    {8, {0, 0, 0, 0xff}},                       // A8
    {16, {0xe0, 0x1c, 0x3, 0xff00}},            // A8R3G3B2
    {16, {0xe0, 0x18, 0x7, 0xff00}},            // A8R3G2B3
    {0, {0, 0, 0, 0}},                          // DXT1
    {0, {0, 0, 0, 0}},                          // DXT3
    {0, {0, 0, 0, 0}},                          // DXT5
    {2, {0, 0, 0, 0}},                          // RGB_PVRTC_GL_2BPP
    {2, {0, 0, 0, 0}},                          // RGBA_PVRTC_GL_2BPP
    {4, {0, 0, 0, 0}},                          // RGB_PVRTC_GL_4BPP
    {4, {0, 0, 0, 0}},                          // RGBA_PVRTC_GL_4BPP
    {4, {0, 0, 0, 0}},                          // ETC1_RGB_4BPP
    {16, {0, 0, 0, 0}},                         // R16F
    {32, {0, 0, 0, 0}},                         // G16R16F
    {64, {0, 0, 0, 0}},                         // A16B16G16R16F
    {32, {0, 0, 0, 0}},                         // R32F
    {64, {0, 0, 0, 0}},                         // G32R32F
    {128, {0, 0, 0, 0}},                        // A32B32G32R32F
    {32, {0, 0, 0, 0}},                         // D32
    {24, {0, 0, 0, 0}},                         // D24
    {16, {0, 0, 0, 0}},                         // D16
    {32, {0, 0, 0, 0}},                         // D24S8
};

// Indexed by id like DESCRIPTORS; fromName compares against these exactly, so case matters.
const char* const NAMES[SurfaceFormat::SURFACEFORMAT_COUNT] = {
    "UNKNOWN",
    "R8G8B8",
    "B8G8R8",
    "A8R8G8B8",
    "X8R8G8B8",
    "X8B8G8R8",
    "A8B8G8R8",
    "R5G6B5",
    "R5G5B5",
    "R6G6B6",
    "P4",
    "P8",
    "L8",
    "A8L8",
    "A1R5G5B5",
    "X4R4G4B4",
    "A4R4G4B4",
    "A4B4G4R4",
    "R4G4B4A4",
    "A1B5G5R5",
    "R5G5B5A1",
    "R3G3B2",
    "R3G2B3",
    "A8",
    "A8R3G3B2",
    "A8R3G2B3",
    "DXT1",
    "DXT3",
    "DXT5",
    "RGB_PVRTC_GL_2BPP",
    "RGBA_PVRTC_GL_2BPP",
    "RGB_PVRTC_GL_4BPP",
    "RGBA_PVRTC_GL_4BPP",
    "ETC1_RGB_4BPP",
    "R16F",
    "G16R16F",
    "A16B16G16R16F",
    "R32F",
    "G32R32F",
    "A32B32G32R32F",
    "D32",
    "D24",
    "D16",
    "D24S8",
};

bool inTable(int id)
{
    return id >= 0 && id < SurfaceFormat::SURFACEFORMAT_COUNT;
}

// An id outside the table falls back to row 0, giving 0 bits per pixel and zero masks.
const Descriptor& descriptor(int id)
{
    return DESCRIPTORS[inTable(id) ? id : 0];
}

// Ceiling division for a non-negative count and a positive block size; for example, blocks(5, 4) =
// (5 + 3) / 4 = 2.
int64_t blocks(int64_t pixels, int64_t blockSize)
{
    return (pixels + blockSize - 1) / blockSize;
}

} // namespace

const char* SurfaceFormat::getName() const
{
    return inTable(type) ? NAMES[type] : "";
}

int SurfaceFormat::getBitsPerPixel() const
{
    return descriptor(type).bitsPerPixel;
}

uint32_t SurfaceFormat::getMask(int channel) const
{
    // A channel outside 0..3 gives 0 rather than reading past the mask array.
    if (channel < 0 || channel > 3)
        return 0;
    return descriptor(type).masks[channel];
}

int SurfaceFormat::getChannelBits(int channel) const
{
    // For example, A8R8G8B8 has an alpha mask of 0xff000000, which gives 8.
    return countSetBits(getMask(channel));
}

bool SurfaceFormat::hasAlpha() const
{
    switch (type)
    {
    // These formats have zero masks but carry alpha, so they are listed by id. Every other format
    // is judged by its alpha mask, so A8L8 gives true and L8 gives false.
    case DXT1:
    case DXT3:
    case DXT5:
    case RGBA_PVRTC_GL_2BPP:
    case RGBA_PVRTC_GL_4BPP:
        return true;
    default:
        return getMask(3) != 0;
    }
}

bool SurfaceFormat::isCompressed() const
{
    // Relies on ids 26 to 33 being contiguous in the enum.
    return type >= DXT1 && type <= ETC1_RGB_4BPP;
}

bool SurfaceFormat::isFloat() const
{
    // Ids 34 to 39; the depth formats after them do not count.
    return type >= R16F && type <= A32B32G32R32F;
}

bool SurfaceFormat::isPalettized() const
{
    return type == P4 || type == P8;
}

int SurfaceFormat::getPaletteSize() const
{
    if (type == P8)
        return 256;
    if (type == P4)
        return 16;
    return 0;
}

SurfaceFormat SurfaceFormat::fromMasks(int bitsPerPixel, uint32_t redMask, uint32_t greenMask,
                                       uint32_t blueMask, uint32_t alphaMask)
{
    // Scanning from the highest id means the last matching row wins. For example, (32, 0, 0, 0, 0)
    // returns D24S8 rather than G16R16F, R32F or D32, and (0, 0, 0, 0, 0) returns DXT5 rather than
    // UNKNOWN.
    for (int id = SURFACEFORMAT_COUNT - 1; id >= 0; --id)
    {
        const Descriptor& d = DESCRIPTORS[id];
        if (d.bitsPerPixel == bitsPerPixel && d.masks[0] == redMask && d.masks[1] == greenMask &&
            d.masks[2] == blueMask && d.masks[3] == alphaMask)
            return SurfaceFormat(id);
    }
    return SurfaceFormat(UNKNOWN);
}

SurfaceFormat SurfaceFormat::fromName(const std::string& name)
{
    // Row 0 is not a format one can ask for by name.
    for (int id = 1; id < SURFACEFORMAT_COUNT; ++id)
    {
        if (name == NAMES[id])
            return SurfaceFormat(id);
    }
    throw GraphicsException(lang::Format("Unknown surface format: {0}", name));
}

int SurfaceFormat::getDataSize(SurfaceFormat format, int rows, int width)
{
    if (rows < 0 || width < 0)
        throw GraphicsException(lang::Format("Invalid surface size: {0} x {1}", width, rows));

    // Widened before multiplying, so large widths and heights cannot overflow ahead of the INT_MAX
    // check.
    const int64_t w = width;
    const int64_t h = rows;
    int64_t size;
    switch (format.type)
    {
    case DXT1:
        // 8 bytes per 4x4 block. For example, a 10 x 6 surface has 3 x 2 blocks, which is 48
        // bytes.
        size = blocks(w, 4) * blocks(h, 4) * 8;
        break;
    case DXT3:
    case DXT5:
        // 16 bytes per 4x4 block.
        size = blocks(w, 4) * blocks(h, 4) * 16;
        break;
    case RGB_PVRTC_GL_2BPP:
    case RGBA_PVRTC_GL_2BPP:
        // Sizes are raised to at least 16 x 8, so a 4 x 4 surface takes 16 * 8 * 2 / 8 = 32 bytes.
        size = (w > 16 ? w : 16) * (h > 8 ? h : 8) * 2 / 8;
        break;
    case RGB_PVRTC_GL_4BPP:
    case RGBA_PVRTC_GL_4BPP:
        // Sizes are raised to at least 8 x 8, so a 4 x 4 surface takes 8 * 8 * 4 / 8 = 32 bytes.
        size = (w > 8 ? w : 8) * (h > 8 ? h : 8) * 4 / 8;
        break;
    case ETC1_RGB_4BPP:
        // Whole 4x4 blocks of 8 bytes, so sizes that are not multiples of 4 fit their data.
        size = blocks(w, 4) * blocks(h, 4) * 8;
        break;
    default:
        // Rows rounded up to whole bytes, so a row of 4-bit pixels keeps its last one.
        size = blocks(w * format.getBitsPerPixel(), 8) * h;
        break;
    }
    // For example, A32B32G32R32F at 65536 x 65536 needs 16 * 2^32 bytes and throws here.
    if (size > INT_MAX)
        throw GraphicsException(lang::Format("Surface too large: {0} x {1}", width, rows));
    return static_cast<int>(size);
}

} // namespace gfx
