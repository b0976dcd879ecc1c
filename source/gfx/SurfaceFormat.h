#pragma once

#include "lang/float4.h"

#include <cstdint>
#include <string>

namespace gfx
{

/// One of the pixel formats of images, textures and screen captures, with
/// its bits per pixel and the masks of its channels over the pixel read as a
/// little-endian integer.
///
/// Float formats store R, G, B, A in that order as half or 32-bit floats;
/// P4 and P8 pixels index a palette held in a format of its own.
class SurfaceFormat
{
public:
    enum SurfaceFormatType : int32_t
    {
        UNKNOWN = 0,
        R8G8B8 = 1,
        B8G8R8 = 2,
        A8R8G8B8 = 3,
        X8R8G8B8 = 4,
        X8B8G8R8 = 5,
        A8B8G8R8 = 6,
        R5G6B5 = 7,
        R5G5B5 = 8,
        R6G6B6 = 9,
        P4 = 10,
        P8 = 11,
        L8 = 12,
        A8L8 = 13,
        A1R5G5B5 = 14,
        X4R4G4B4 = 15,
        A4R4G4B4 = 16,
        A4B4G4R4 = 17,
        R4G4B4A4 = 18,
        A1B5G5R5 = 19,
        R5G5B5A1 = 20,
        R3G3B2 = 21,
        R3G2B3 = 22,
        A8 = 23,
        A8R3G3B2 = 24,
        A8R3G2B3 = 25,
        DXT1 = 26,
        DXT3 = 27,
        DXT5 = 28,
        RGB_PVRTC_GL_2BPP = 29,
        RGBA_PVRTC_GL_2BPP = 30,
        RGB_PVRTC_GL_4BPP = 31,
        RGBA_PVRTC_GL_4BPP = 32,
        ETC1_RGB_4BPP = 33,
        R16F = 34,
        G16R16F = 35,
        A16B16G16R16F = 36,
        R32F = 37,
        G32R32F = 38,
        A32B32G32R32F = 39,
        D32 = 40,
        D24 = 41,
        D16 = 42,
        D24S8 = 43,
        SURFACEFORMAT_COUNT = 44
    };

    SurfaceFormat() : type(UNKNOWN) {}
    SurfaceFormat(SurfaceFormatType type) : type(type) {}
    /// Any id is held; ids outside the table behave as UNKNOWN.
    explicit SurfaceFormat(int id) : type(static_cast<SurfaceFormatType>(id)) {}

    operator SurfaceFormatType() const { return type; }

    /// The table name, "" for an id outside the table.
    const char* getName() const;
    int getBitsPerPixel() const;
    /// Channel 0 R, 1 G, 2 B, 3 A; 0 for block-compressed, float and depth formats.
    uint32_t getMask(int channel) const;
    /// Number of bits of the channel's mask.
    int getChannelBits(int channel) const;
    /// A non-zero alpha mask, or one of DXT1, DXT3, DXT5 and the RGBA PVRTC formats.
    bool hasAlpha() const;
    bool isCompressed() const;
    bool isFloat() const;
    bool isPalettized() const;
    /// 256 for P8, 16 for P4, else 0.
    int getPaletteSize() const;

    /// The highest id whose row has all five values, UNKNOWN when none has.
    static SurfaceFormat fromMasks(int bitsPerPixel, uint32_t redMask, uint32_t greenMask, uint32_t blueMask,
                                   uint32_t alphaMask);
    /// The id named exactly `name`; throws GraphicsException for an unknown
    /// name and for "UNKNOWN".
    static SurfaceFormat fromName(const std::string& name);

    /// Bytes of a surface of `rows` rows of `width` pixels. Uncompressed rows
    /// are rounded up to whole bytes; block formats count whole blocks, so
    /// one row gives the bytes of one row of blocks. Throws GraphicsException
    /// for a negative size or one that does not fit an int.
    static int getDataSize(SurfaceFormat format, int rows, int width);

    /// Converts `count` pixels. A palette is read (source) or searched
    /// (destination) only for P4 and P8, in its own palette format; 4-bit
    /// pixels take the high nibble of a byte first. Writes nothing when either
    /// format is block-compressed, has no pixel size, or a palette is missing
    /// or in an unusable format. Equal formats are copied unchanged.
    static void copyPixels(SurfaceFormat dstFormat, void* dst, SurfaceFormat dstPaletteFormat,
                           const void* dstPalette, SurfaceFormat srcFormat, const void* src,
                           SurfaceFormat srcPaletteFormat, const void* srcPalette, int count);

    /// Converts a whole surface. Pitches are bytes between rows, for block
    /// formats between rows of blocks; PVRTC sources ignore their pitch and
    /// must have power-of-two sizes (GraphicsException otherwise). Writes
    /// nothing into a block-compressed destination.
    static void convert(SurfaceFormat dstFormat, void* dst, int dstPitch, SurfaceFormat dstPaletteFormat,
                        const void* dstPalette, SurfaceFormat srcFormat, const void* src, int srcPitch,
                        SurfaceFormat srcPaletteFormat, const void* srcPalette, int width, int height);

    /// The pixel at (x, y) as (r, g, b, a) in 0..1, through A8R8G8B8. For DXT
    /// the pitch is bytes per row of blocks; for ETC1 bytes per row of pixels
    /// (width x 4 / 8, rounded up when the width is not a multiple of 4);
    /// PVRTC gives (0, 0, 0, 0).
    static float4 readPixel(const void* src, SurfaceFormat srcPaletteFormat, SurfaceFormat format, int x,
                            int y, int pitch, const void* srcPalette);

private:
    SurfaceFormatType type;
};

} // namespace gfx
