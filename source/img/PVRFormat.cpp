/*
 * Maps the two PVR header encodings of a pixel format to engine surface formats. A version-3 value
 * either carries a predefined id in its low half or a channel layout, which is matched against a
 * small table. Legacy flags are switched on their low byte, and bit 15 picks the alpha variant of
 * PVRTC.
 */
#include "img/PVRFormat.h"

namespace img
{

namespace
{

// Four channel letters, or four bit counts, first channel in the lowest byte.
constexpr uint32_t pack(uint32_t a, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0)
{
    // Each argument fills one byte, so pack(8, 8, 8, 8) is 0x08080808. Channels left out stay 0,
    // which keeps an RGB layout from matching an RGBA one.
    return a | b << 8 | c << 16 | d << 24;
}

constexpr uint64_t channels(uint32_t letters, uint32_t bits)
{
    // Bit counts go in the high 32 bits and letters in the low 32. Every table entry has a nonzero
    // first bit count, so none can look like a predefined id.
    return static_cast<uint64_t>(bits) << 32 | letters;
}

struct ChannelFormat
{
    uint64_t pixelFormat;
    gfx::SurfaceFormat::SurfaceFormatType format;
};

// Matched by equality of the whole 64-bit value, so channel order counts: rgba 8888 gives
// A8B8G8R8, while bgra 8888 gives A8R8G8B8.
const ChannelFormat channelFormats[] = {
    {channels(pack('r', 'g', 'b', 'a'), pack(4, 4, 4, 4)), gfx::SurfaceFormat::R4G4B4A4},
    {channels(pack('r', 'g', 'b', 'a'), pack(8, 8, 8, 8)), gfx::SurfaceFormat::A8B8G8R8},
    {channels(pack('b', 'g', 'r', 'a'), pack(8, 8, 8, 8)), gfx::SurfaceFormat::A8R8G8B8},
    {channels(pack('r', 'g', 'b'), pack(8, 8, 8)), gfx::SurfaceFormat::B8G8R8},
    {channels(pack('r', 'g', 'b'), pack(5, 6, 5)), gfx::SurfaceFormat::R5G6B5},
    {channels(pack('r', 'g', 'b', 'a'), pack(5, 5, 5, 1)), gfx::SurfaceFormat::R5G5B5A1},
    {channels(pack('l'), pack(8)), gfx::SurfaceFormat::L8},
    {channels(pack('a'), pack(8)), gfx::SurfaceFormat::A8},
    {channels(pack('l', 'a'), pack(8, 8)), gfx::SurfaceFormat::A8L8},
};

} // namespace

gfx::SurfaceFormat getPVR3Format(uint64_t pixelFormat)
{
    // A zero high half means there are no channel bit counts, so the value is a predefined id. Ids
    // not listed give UNKNOWN.
    if (pixelFormat >> 32 == 0)
    {
        switch (pixelFormat)
        {
        case 0:
            return gfx::SurfaceFormat::RGB_PVRTC_GL_2BPP;
        case 1:
            return gfx::SurfaceFormat::RGBA_PVRTC_GL_2BPP;
        case 2:
            return gfx::SurfaceFormat::RGB_PVRTC_GL_4BPP;
        case 3:
            return gfx::SurfaceFormat::RGBA_PVRTC_GL_4BPP;
        case 6:
            return gfx::SurfaceFormat::ETC1_RGB_4BPP;
        case 7:
            return gfx::SurfaceFormat::DXT1;
        case 9:
            return gfx::SurfaceFormat::DXT3;
        case 11:
            return gfx::SurfaceFormat::DXT5;
        default:
            return gfx::SurfaceFormat::UNKNOWN;
        }
    }
    // A layout missing from the table, such as bgr with three 8-bit channels, gives UNKNOWN.
    for (const ChannelFormat& c : channelFormats)
        if (c.pixelFormat == pixelFormat)
            return c.format;
    return gfx::SurfaceFormat::UNKNOWN;
}

gfx::SurfaceFormat getPVRLegacyFormat(uint32_t flags)
{
    // Only the two PVRTC types look at this bit; every other type comes from the low byte alone.
    const bool alpha = (flags & 0x8000) != 0;
    switch (flags & 0xFF)
    {
    case 0x10:
        return gfx::SurfaceFormat::R4G4B4A4;
    case 0x11:
        return gfx::SurfaceFormat::R5G5B5A1;
    case 0x12:
        return gfx::SurfaceFormat::A8B8G8R8;
    case 0x13:
        return gfx::SurfaceFormat::R5G6B5;
    case 0x15:
        return gfx::SurfaceFormat::B8G8R8;
    case 0x16:
        return gfx::SurfaceFormat::L8;
    case 0x17:
        return gfx::SurfaceFormat::A8L8;
    case 0x18:
        return alpha ? gfx::SurfaceFormat::RGBA_PVRTC_GL_2BPP : gfx::SurfaceFormat::RGB_PVRTC_GL_2BPP;
    case 0x19:
        return alpha ? gfx::SurfaceFormat::RGBA_PVRTC_GL_4BPP : gfx::SurfaceFormat::RGB_PVRTC_GL_4BPP;
    case 0x1A:
        return gfx::SurfaceFormat::A8R8G8B8;
    case 0x20:
        return gfx::SurfaceFormat::DXT1;
    case 0x22:
        return gfx::SurfaceFormat::DXT3;
    case 0x24:
        return gfx::SurfaceFormat::DXT5;
    case 0x36:
        return gfx::SurfaceFormat::ETC1_RGB_4BPP;
    default:
        return gfx::SurfaceFormat::UNKNOWN;
    }
}

} // namespace img
