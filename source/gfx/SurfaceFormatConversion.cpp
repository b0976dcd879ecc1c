// Pixel conversion members of SurfaceFormat (copyPixels, convert, readPixel);
// the table and its queries are in SurfaceFormat.cpp.
#include "gfx/SurfaceFormat.h"

#include "gfx/DXTDecoder.h"
#include "gfx/ETC1Decoder.h"
#include "gfx/Half.h"
#include "gfx/PVRTCDecoder.h"
#include "gfx/PixelBits.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

namespace gfx
{

namespace
{

// How the pixels of one side of a conversion are stored.
struct Layout
{
    // False when describe could not lay the format out; copyRun then converts nothing.
    bool valid = false;
    // Bits of one stored pixel (of the index when palettized).
    int bits = 0;

    // Float formats use only these three fields; masks, shifts and widths stay zero.
    bool isFloat = false;
    bool half = false;
    // Stored components per pixel, each 2 bytes when `half` and 4 otherwise; the rest are filled
    // in when read.
    int floatComponents = 0;

    // Packed pixels, or the palette's entries when palettized.
    int bytes = 0;
    // Per channel c, as given by getMask(c): the mask, the position of its lowest bit and its bit
    // count. An absent channel has all three zero.
    uint32_t masks[4] = {0, 0, 0, 0};
    int shifts[4] = {0, 0, 0, 0};
    int widths[4] = {0, 0, 0, 0};
    // Bits inside the pixel that no mask covers; pack stores them as ones.
    uint32_t unusedBits = 0;

    // Not owned; read from the caller's buffer and indexed by the stored index.
    const uint8_t* palette = nullptr;
    int paletteSize = 0;
};

// Fills a Layout for one side of a conversion. Compressed formats, palettized formats without a
// plain packed palette, and pixel sizes other than 8, 16, 24 or 32 bits leave `valid` false. A
// palettized format keeps the index size in `bits` but takes the masks and byte size from the
// palette format.
Layout describe(SurfaceFormat format, SurfaceFormat paletteFormat, const void* palette)
{
    Layout layout;
    if (format.isCompressed())
        return layout;

    layout.bits = format.getBitsPerPixel();
    if (format.isFloat())
    {
        layout.isFloat = true;
        layout.half = format == SurfaceFormat::R16F || format == SurfaceFormat::G16R16F ||
                      format == SurfaceFormat::A16B16G16R16F;
        // Each component is 16 bits for half formats and 32 otherwise, so 64 bits of halves give 4
        // components.
        layout.floatComponents = layout.bits / (layout.half ? 16 : 32);
        layout.valid = true;
        return layout;
    }

    SurfaceFormat pixelFormat = format;
    if (format.isPalettized())
    {
        // A palette must itself be plain packed pixels; a missing palette or one that is
        // palettized, compressed or float leaves the layout invalid.
        if (palette == nullptr || paletteFormat.isPalettized() || paletteFormat.isCompressed() ||
            paletteFormat.isFloat())
            return layout;
        pixelFormat = paletteFormat;
        layout.palette = static_cast<const uint8_t*>(palette);
        layout.paletteSize = format.getPaletteSize();
    }

    const int pixelBits = pixelFormat.getBitsPerPixel();
    if (pixelBits != 8 && pixelBits != 16 && pixelBits != 24 && pixelBits != 32)
        return layout;
    layout.bytes = pixelBits / 8;
    uint32_t used = 0;
    for (int c = 0; c < 4; ++c)
    {
        layout.masks[c] = pixelFormat.getMask(c);
        layout.widths[c] = countSetBits(layout.masks[c]);
        layout.shifts[c] = layout.masks[c] ? lowestSetBit(layout.masks[c]) : 0;
        used |= layout.masks[c];
    }
    // A 32-bit pixel is special-cased because 1u << 32 is undefined; for 16 bits this gives
    // 0xffff.
    const uint32_t all = pixelBits == 32 ? 0xffffffffu : (1u << pixelBits) - 1;
    layout.unusedBits = all & ~used;
    layout.valid = true;
    return layout;
}

// An n-bit channel widened to 8 bits by repeating its top bits; channels
// below 4 bits are only shifted up. A channel without bits reads as 255, so
// a missing alpha is opaque and a missing colour white.
uint8_t widen(uint32_t v, int n)
{
    // Worked values: n = 5, v = 31 gives 248 | 7 = 255; n = 3, v = 7 gives only 224; n = 10 keeps
    // the top 8 of its bits.
    if (n == 0)
        return 255;
    if (n >= 8)
        return static_cast<uint8_t>(v >> (n - 8));
    uint32_t result = v << (8 - n);
    if (n >= 4)
        result |= v >> (2 * n - 8);
    return static_cast<uint8_t>(result);
}

// Extracts each channel by its mask and shift and widens it to 8 bits, writing rgba in getMask
// channel order.
void unpack(const Layout& layout, uint32_t value, uint8_t* rgba)
{
    for (int c = 0; c < 4; ++c)
        rgba[c] = widen((value & layout.masks[c]) >> layout.shifts[c], layout.widths[c]);
}

// Starts from the unused bits, so bits outside every channel are written as ones.
uint32_t pack(const Layout& layout, const uint8_t* rgba)
{
    uint32_t value = layout.unusedBits;
    for (int c = 0; c < 4; ++c)
    {
        const int n = layout.widths[c];
        if (n == 0)
            continue;
        // Narrow channels keep the top bits of the byte (200 in 5 bits is 25). Wider ones shift it
        // up (200 in 10 bits is 800), leaving the new low bits zero.
        const uint32_t v = n >= 8 ? static_cast<uint32_t>(rgba[c]) << (n - 8) : rgba[c] >> (8 - n);
        value |= (v << layout.shifts[c]) & layout.masks[c];
    }
    return value;
}

uint8_t floatToByte(float v)
{
    // Written so that NaN gives 0.
    if (!(v > 0.f))
        return 0;
    if (v >= 1.f)
        return 255;
    // Rounds to nearest: 0.5 gives floor(128.0) = 128.
    return static_cast<uint8_t>(std::floor(v * 255.f + 0.5f));
}

float readFloat(const uint8_t* p, bool half)
{
    // Both widths are read little-endian from possibly unaligned memory; memcpy reinterprets the
    // 32 bits as a float.
    if (half)
        return halfToFloat(static_cast<uint16_t>(loadLittleEndian(p, 2)));
    const uint32_t bits = loadLittleEndian(p, 4);
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

void writeFloat(uint8_t* p, bool half, float value)
{
    if (half)
    {
        storeLittleEndian(p, 2, floatToHalf(value));
        return;
    }
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    storeLittleEndian(p, 4, bits);
}

// The 4-bit index at `bit`: the high nibble of a byte holds the first pixel.
int readNibble(const uint8_t* base, int64_t bit)
{
    const uint8_t byte = base[bit >> 3];
    return (bit & 7) == 0 ? byte >> 4 : byte & 15;
}

void writeNibble(uint8_t* base, int64_t bit, int value)
{
    // Only the addressed nibble changes; the other pixel sharing the byte is kept.
    uint8_t& byte = base[bit >> 3];
    if ((bit & 7) == 0)
        byte = static_cast<uint8_t>((byte & 0x0f) | (value << 4));
    else
        byte = static_cast<uint8_t>((byte & 0xf0) | (value & 15));
}

// A pixel between reading and writing: eight-bit channels, or floats when
// the source is a float format.
struct Pixel
{
    // Filled by unpack for packed or palettized sources.
    uint8_t c[4];
    // Filled only for float sources; writePixel converts it to bytes when the destination is not
    // float.
    float f[4];
};

void readSourcePixel(const Layout& layout, const uint8_t* src, int64_t bit, Pixel& pixel)
{
    // Whole-byte formats always have a bit offset that is a multiple of 8; only 4-bit indices use
    // the remainder.
    const uint8_t* p = src + (bit >> 3);
    if (layout.isFloat)
    {
        const int size = layout.half ? 2 : 4;
        for (int k = 0; k < 4; ++k)
            pixel.f[k] =
                k < layout.floatComponents ? readFloat(p + k * size, layout.half) : (k == 3 ? 1.f : 0.f);
        return;
    }
    if (layout.palette)
    {
        const int index = layout.bits == 4 ? readNibble(src, bit) : *p;
        // The index selects a palette entry, which is then unpacked as if it were the pixel.
        p = layout.palette + static_cast<ptrdiff_t>(index) * layout.bytes;
    }
    unpack(layout, loadLittleEndian(p, layout.bytes), pixel.c);
}

// Converts a run of pixels one at a time, from a source Layout to a destination Layout. It holds
// references to both, so they must outlive it. For a palettized destination it unpacks every
// palette entry once up front, so each written pixel can be matched against them.
class RunConverter
{
public:
    RunConverter(const Layout& dst, const Layout& src) : dst(dst), src(src)
    {
        if (dst.palette)
        {
            // Four bytes per entry, in the same getMask channel order unpack produces.
            entries.resize(static_cast<size_t>(dst.paletteSize) * 4);
            for (int i = 0; i < dst.paletteSize; ++i)
                unpack(dst, loadLittleEndian(dst.palette + static_cast<ptrdiff_t>(i) * dst.bytes, dst.bytes),
                       &entries[static_cast<size_t>(i) * 4]);
        }
    }

    void run(uint8_t* dstBase, int64_t dstBit, const uint8_t* srcBase, int64_t srcBit, int count) const
    {
        Pixel pixel;
        // Both bit positions advance by their own pixel size, so a 4-bit side moves half a byte
        // per pixel.
        for (int i = 0; i < count; ++i, dstBit += dst.bits, srcBit += src.bits)
        {
            readSourcePixel(src, srcBase, srcBit, pixel);
            writePixel(dstBase, dstBit, pixel);
        }
    }

private:
    void writePixel(uint8_t* base, int64_t bit, Pixel& pixel) const
    {
        uint8_t* p = base + (bit >> 3);
        if (dst.isFloat)
        {
            const int size = dst.half ? 2 : 4;
            for (int k = 0; k < dst.floatComponents; ++k)
                writeFloat(p + k * size, dst.half, src.isFloat ? pixel.f[k] : pixel.c[k] / 255.f);
            return;
        }
        if (src.isFloat)
        {
            for (int k = 0; k < 4; ++k)
                pixel.c[k] = floatToByte(pixel.f[k]);
        }
        if (dst.palette)
        {
            // A palettized destination stores the index of the closest entry rather than the
            // colour.
            const int index = nearestEntry(pixel.c);
            if (dst.bits == 4)
                writeNibble(base, bit, index);
            else
                *p = static_cast<uint8_t>(index);
            return;
        }
        storeLittleEndian(p, dst.bytes, pack(dst, pixel.c));
    }

    // The first entry with the least sum of squared channel differences.
    int nearestEntry(const uint8_t* rgba) const
    {
        int best = 0;
        // Exceeds the largest possible distance, 4 x 255 x 255 = 260100, so entry 0 is taken at
        // the least. An empty palette gives 0.
        int bestDistance = 0x7fffffff;
        for (int i = 0; i < dst.paletteSize; ++i)
        {
            const uint8_t* e = &entries[static_cast<size_t>(i) * 4];
            int distance = 0;
            for (int c = 0; c < 4; ++c)
            {
                const int d = static_cast<int>(e[c]) - rgba[c];
                distance += d * d;
            }
            // The strict comparison keeps the lower index on ties. An exact match ends the search.
            if (distance < bestDistance)
            {
                best = i;
                bestDistance = distance;
                if (distance == 0)
                    break;
            }
        }
        return best;
    }

    const Layout& dst;
    const Layout& src;
    std::vector<uint8_t> entries;
};

// Same-format copy with no layout, so palette indices are copied as they are and palettes are
// never consulted.
void copyUnchanged(SurfaceFormat format, uint8_t* dst, int64_t dstBit, const uint8_t* src, int64_t srcBit,
                   int count)
{
    const int bits = format.getBitsPerPixel();
    if (format == SurfaceFormat::P4)
    {
        // P4 goes nibble by nibble because either offset may start in the middle of a byte.
        for (int i = 0; i < count; ++i, dstBit += 4, srcBit += 4)
            writeNibble(dst, dstBit, readNibble(src, srcBit));
        return;
    }
    // memmove permits overlapping buffers. Whole-byte formats start on byte boundaries, so the bit
    // offsets are divided by 8.
    std::memmove(dst + (dstBit >> 3), src + (srcBit >> 3), static_cast<size_t>(count) * bits / 8);
}

// A run of pixels starting `dstBit` and `srcBit` bits into the buffers.
void copyRun(SurfaceFormat dstFormat, uint8_t* dst, int64_t dstBit, SurfaceFormat dstPaletteFormat,
             const void* dstPalette, SurfaceFormat srcFormat, const uint8_t* src, int64_t srcBit,
             SurfaceFormat srcPaletteFormat, const void* srcPalette, int count)
{
    // Empty runs and null buffers are silently ignored.
    if (count <= 0 || dst == nullptr || src == nullptr)
        return;
    if (dstFormat == srcFormat)
    {
        copyUnchanged(srcFormat, dst, dstBit, src, srcBit, count);
        return;
    }
    const Layout dstLayout = describe(dstFormat, dstPaletteFormat, dstPalette);
    const Layout srcLayout = describe(srcFormat, srcPaletteFormat, srcPalette);
    // Nothing is written when either side cannot be described.
    if (!dstLayout.valid || !srcLayout.valid)
        return;
    RunConverter(dstLayout, srcLayout).run(dst, dstBit, src, srcBit, count);
}

// Converts `height` rows of tightly packed pixels of `tmpFormat` into the destination.
void copyRows(SurfaceFormat dstFormat, uint8_t* dst, int dstPitch, SurfaceFormat dstPaletteFormat,
              const void* dstPalette, SurfaceFormat tmpFormat, const uint8_t* tmp, int width, int height)
{
    // The temporary buffer has no row padding: width times bytes per pixel, e.g. 4 x width for
    // 32-bit pixels.
    const ptrdiff_t tmpPitch = static_cast<ptrdiff_t>(width) * (tmpFormat.getBitsPerPixel() / 8);
    for (int y = 0; y < height; ++y)
        copyRun(dstFormat, dst + static_cast<ptrdiff_t>(y) * dstPitch, 0, dstPaletteFormat, dstPalette,
                tmpFormat, tmp + y * tmpPitch, 0, SurfaceFormat(), nullptr, width);
}

int dxtBlockBytes(SurfaceFormat format)
{
    // DXT1 blocks of 4x4 pixels take 8 bytes; DXT3 and DXT5 take 16.
    return format == SurfaceFormat::DXT1 ? 8 : 16;
}

void decodeDXTBlock(SurfaceFormat format, const uint8_t* block, uint32_t* argb)
{
    if (format == SurfaceFormat::DXT1)
        decodeDXT1Block(block, argb);
    else if (format == SurfaceFormat::DXT3)
        decodeDXT3Block(block, argb);
    else
        decodeDXT5Block(block, argb);
}

} // namespace

void SurfaceFormat::copyPixels(SurfaceFormat dstFormat, void* dst, SurfaceFormat dstPaletteFormat,
                               const void* dstPalette, SurfaceFormat srcFormat, const void* src,
                               SurfaceFormat srcPaletteFormat, const void* srcPalette, int count)
{
    copyRun(dstFormat, static_cast<uint8_t*>(dst), 0, dstPaletteFormat, dstPalette, srcFormat,
            static_cast<const uint8_t*>(src), 0, srcPaletteFormat, srcPalette, count);
}

void SurfaceFormat::convert(SurfaceFormat dstFormat, void* dstData, int dstPitch,
                            SurfaceFormat dstPaletteFormat, const void* dstPalette, SurfaceFormat srcFormat,
                            const void* srcData, int srcPitch, SurfaceFormat srcPaletteFormat,
                            const void* srcPalette, int width, int height)
{
    uint8_t* dst = static_cast<uint8_t*>(dstData);
    const uint8_t* src = static_cast<const uint8_t*>(srcData);
    // Compressed destinations are not supported and write nothing.
    if (width <= 0 || height <= 0 || dst == nullptr || src == nullptr || dstFormat.isCompressed())
        return;

    switch (srcFormat)
    {
    case DXT1:
    case DXT3:
    case DXT5:
    {
        // One row of blocks at a time, decoded to A8R8G8B8.
        const int blockBytes = dxtBlockBytes(srcFormat);
        const int blocksAcross = (width + 3) / 4;
        // Four pixel rows of blocksAcross x 4 pixels at 4 bytes each. A width of 6 gives 2 blocks
        // across and 32-byte rows.
        std::vector<uint8_t> rows(static_cast<size_t>(blocksAcross) * 4 * 4 * 4);
        const int rowPitch = blocksAcross * 4 * 4;
        uint32_t texels[16];
        // srcPitch steps one row of blocks. A height of 6 runs by = 0 and 1.
        for (int by = 0; by * 4 < height; ++by)
        {
            const uint8_t* block = src + static_cast<ptrdiff_t>(by) * srcPitch;
            for (int bx = 0; bx < blocksAcross; ++bx, block += blockBytes)
            {
                decodeDXTBlock(srcFormat, block, texels);
                for (int i = 0; i < 16; ++i)
                    storeLittleEndian(&rows[static_cast<size_t>(i / 4) * rowPitch + (bx * 4 + i % 4) * 4], 4,
                                      texels[i]);
            }
            // The last block row may hold fewer than four image rows. Padding columns past `width`
            // are never copied, since copyRun takes only `width` pixels.
            for (int y = 0; y < 4 && by * 4 + y < height; ++y)
                copyRun(dstFormat, dst + static_cast<ptrdiff_t>(by * 4 + y) * dstPitch, 0, dstPaletteFormat,
                        dstPalette, SurfaceFormat(A8R8G8B8), &rows[static_cast<size_t>(y) * rowPitch], 0,
                        SurfaceFormat(), nullptr, width);
        }
        return;
    }
    case ETC1_RGB_4BPP:
    {
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
        // The whole image is decoded into a tightly packed A8B8G8R8 buffer before conversion.
        decodeETC1Image(src, srcPitch, width, height, rgba.data());
        copyRows(dstFormat, dst, dstPitch, dstPaletteFormat, dstPalette, SurfaceFormat(A8B8G8R8), rgba.data(),
                 width, height);
        return;
    }
    case RGB_PVRTC_GL_2BPP:
    case RGBA_PVRTC_GL_2BPP:
    case RGB_PVRTC_GL_4BPP:
    case RGBA_PVRTC_GL_4BPP:
    {
        // Decoded aside first, so any destination format and pitch is filled correctly.
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
        // Both 2-bit variants decode with the two-bit flag; the 4-bit ones without it.
        const bool twoBits = srcFormat == RGB_PVRTC_GL_2BPP || srcFormat == RGBA_PVRTC_GL_2BPP;
        decodePVRTC(src, width, height, twoBits, rgba.data());
        copyRows(dstFormat, dst, dstPitch, dstPaletteFormat, dstPalette, SurfaceFormat(A8B8G8R8), rgba.data(),
                 width, height);
        return;
    }
    default:
        // Uncompressed sources convert row by row, each row reaching its palette.
        for (int y = 0; y < height; ++y)
            copyRun(dstFormat, dst + static_cast<ptrdiff_t>(y) * dstPitch, 0, dstPaletteFormat, dstPalette,
                    srcFormat, src + static_cast<ptrdiff_t>(y) * srcPitch, 0, srcPaletteFormat, srcPalette,
                    width);
        return;
    }
}

float4 SurfaceFormat::readPixel(const void* srcData, SurfaceFormat srcPaletteFormat, SurfaceFormat format,
                                int x, int y, int pitch, const void* srcPalette)
{
    const uint8_t* src = static_cast<const uint8_t*>(srcData);
    uint8_t argb[4] = {0, 0, 0, 0}; // bytes B, G, R, A

    switch (format)
    {
    case DXT1:
    case DXT3:
    case DXT5:
    {
        uint32_t texels[16];
        // The block holding (x, y) sits at row y / 4 of blocks, block x / 4 across.
        decodeDXTBlock(format,
                       src + static_cast<ptrdiff_t>(y / 4) * pitch +
                           static_cast<ptrdiff_t>(x / 4) * dxtBlockBytes(format),
                       texels);
        // Texel (x % 4, y % 4) of the decoded block; e.g. (5, 2) is texel 9 of the second block.
        storeLittleEndian(argb, 4, texels[(y % 4) * 4 + x % 4]);
        break;
    }
    case ETC1_RGB_4BPP:
    {
        // The pitch is bytes per row of pixels; a row of blocks holds four of
        // them, widened to whole blocks (a width of 6 has 3 bytes per row, 16
        // per row of blocks).
        const ptrdiff_t blockPitch = (static_cast<ptrdiff_t>(pitch) * 2 + 3) / 4 * 8;
        uint8_t rgb[3];
        decodeETC1Texel(src + static_cast<ptrdiff_t>(y / 4) * blockPitch + static_cast<ptrdiff_t>(x / 4) * 8,
                        x % 4, y % 4, rgb);
        // The decoded R, G, B are reversed into the B, G, R byte order of argb; alpha is opaque.
        argb[0] = rgb[2];
        argb[1] = rgb[1];
        argb[2] = rgb[0];
        argb[3] = 255;
        break;
    }
    case RGB_PVRTC_GL_2BPP:
    case RGBA_PVRTC_GL_2BPP:
    case RGB_PVRTC_GL_4BPP:
    case RGBA_PVRTC_GL_4BPP:
        break;
    default:
        // The bit offset picks the right nibble of 4-bit pixels too.
        copyRun(SurfaceFormat(A8R8G8B8), argb, 0, SurfaceFormat(), nullptr, format,
                src + static_cast<ptrdiff_t>(y) * pitch, static_cast<int64_t>(x) * format.getBitsPerPixel(),
                srcPaletteFormat, srcPalette, 1);
        break;
    }
    // Reorders the bytes into (R, G, B, A), each scaled to 0..1.
    return float4(argb[2] / 255.f, argb[1] / 255.f, argb[0] / 255.f, argb[3] / 255.f);
}

} // namespace gfx
