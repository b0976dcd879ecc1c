#pragma once

// Builders of small image files in memory: BMP, TGA and PVR byte by byte, PNG
// and JPEG through libpng and libjpeg. Used by the image reader tests and to
// write the fuzzers' seed corpora. A builder that fails aborts (it is a bug in
// the fixture), so none of them holds a recovery point.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace test
{

using Bytes = std::vector<uint8_t>;

inline void put8(Bytes& b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v));
}

inline void put16(Bytes& b, uint32_t v)
{
    put8(b, v);
    put8(b, v >> 8);
}

inline void put32(Bytes& b, uint32_t v)
{
    put16(b, v);
    put16(b, v >> 16);
}

inline void put64(Bytes& b, uint64_t v)
{
    put32(b, static_cast<uint32_t>(v));
    put32(b, static_cast<uint32_t>(v >> 32));
}

inline void append(Bytes& b, const Bytes& more)
{
    b.insert(b.end(), more.begin(), more.end());
}

/// `count` bytes counting up from `start`, so that misplaced bytes show.
inline Bytes pattern(size_t count, uint8_t start = 0)
{
    Bytes b(count);
    for (size_t i = 0; i < count; ++i)
        b[i] = static_cast<uint8_t>(start + i);
    return b;
}

// ---------------------------------------------------------------- BMP

/// Bytes of one stored BMP row: whole 4-byte units.
inline int bmpRowBytes(int width, int bitsPerPixel)
{
    return (width * bitsPerPixel + 31) / 32 * 4;
}

struct BmpFixture
{
    int headerSize = 40; // 12, 40 or 64 for a readable file
    int32_t width = 1;
    int32_t height = 1;
    int bitsPerPixel = 24;
    uint32_t planes = 1;
    uint32_t compression = 0;
    int32_t coloursUsed = 0;
    /// Entries as 0xRRGGBB, written B, G, R (and a zero byte unless the header is 12 bytes).
    std::vector<uint32_t> palette;
    /// Bytes between the palette and the pixels, counted in the data offset.
    int gap = 0;
    /// The stored rows, last image row first, padding included.
    Bytes pixels;
};

inline Bytes makeBmp(const BmpFixture& s)
{
    const int entryBytes = s.headerSize == 12 ? 3 : 4;
    const uint32_t offset = 14 + s.headerSize + static_cast<uint32_t>(s.palette.size()) * entryBytes + s.gap;
    Bytes b;
    put8(b, 'B');
    put8(b, 'M');
    put32(b, offset + static_cast<uint32_t>(s.pixels.size()));
    put32(b, 0);
    put32(b, offset);
    put32(b, static_cast<uint32_t>(s.headerSize));
    if (s.headerSize == 12)
    {
        put16(b, static_cast<uint32_t>(s.width));
        put16(b, static_cast<uint32_t>(s.height));
        put16(b, s.planes);
        put16(b, static_cast<uint32_t>(s.bitsPerPixel));
    }
    else
    {
        const size_t start = b.size() - 4;
        put32(b, static_cast<uint32_t>(s.width));
        put32(b, static_cast<uint32_t>(s.height));
        put16(b, s.planes);
        put16(b, static_cast<uint32_t>(s.bitsPerPixel));
        put32(b, s.compression);
        put32(b, static_cast<uint32_t>(s.pixels.size()));
        put32(b, 2835);
        put32(b, 2835);
        put32(b, static_cast<uint32_t>(s.coloursUsed));
        put32(b, 0);
        while (b.size() - start < static_cast<size_t>(s.headerSize))
            put8(b, 0);
    }
    for (uint32_t c : s.palette)
    {
        put8(b, c);
        put8(b, c >> 8);
        put8(b, c >> 16);
        if (entryBytes == 4)
            put8(b, 0);
    }
    b.insert(b.end(), static_cast<size_t>(s.gap), 0xEE);
    append(b, s.pixels);
    return b;
}

// ---------------------------------------------------------------- TGA

struct TgaFixture
{
    int colourMapType = 0;
    int imageType = 2; // 1 colour-mapped, 2 true colour, 3 grey; +8 run-length encoded
    int mapFirst = 0;
    int mapLength = 0;
    int mapEntryBits = 0;
    int width = 1;
    int height = 1;
    int depth = 24;
    int descriptor = 0; // bit 5: rows top-down
    Bytes id;
    /// Colour-map entries as stored.
    Bytes colourMap;
    /// Pixel data as stored (rows or run-length packets).
    Bytes pixels;
};

inline Bytes makeTga(const TgaFixture& s)
{
    Bytes b;
    put8(b, static_cast<uint32_t>(s.id.size()));
    put8(b, static_cast<uint32_t>(s.colourMapType));
    put8(b, static_cast<uint32_t>(s.imageType));
    put16(b, static_cast<uint32_t>(s.mapFirst));
    put16(b, static_cast<uint32_t>(s.mapLength));
    put8(b, static_cast<uint32_t>(s.mapEntryBits));
    put16(b, 0);
    put16(b, 0);
    put16(b, static_cast<uint32_t>(s.width));
    put16(b, static_cast<uint32_t>(s.height));
    put8(b, static_cast<uint32_t>(s.depth));
    put8(b, static_cast<uint32_t>(s.descriptor));
    append(b, s.id);
    append(b, s.colourMap);
    append(b, s.pixels);
    return b;
}

// ---------------------------------------------------------------- PVR

const uint32_t PVR3_VERSION = 0x03525650;

/// A version-3 pixel format of up to four channels, e.g. pvr3Channels("rgba", 8, 8, 8, 8).
inline uint64_t pvr3Channels(const char* letters, uint32_t b0, uint32_t b1 = 0, uint32_t b2 = 0,
                             uint32_t b3 = 0)
{
    uint64_t low = 0;
    for (int i = 0; i < 4 && letters[i]; ++i)
        low |= static_cast<uint64_t>(static_cast<uint8_t>(letters[i])) << (8 * i);
    const uint64_t high = b0 | b1 << 8 | b2 << 16 | static_cast<uint64_t>(b3) << 24;
    return high << 32 | low;
}

struct Pvr3Fixture
{
    uint64_t pixelFormat = 7; // DXT1
    uint32_t width = 4;
    uint32_t height = 4;
    uint32_t depth = 1;
    uint32_t surfaces = 1;
    uint32_t faces = 1;
    uint32_t mips = 1;
    uint32_t metadataSize = 0;
    /// Level data as stored: mip level by mip level, each surface by surface and face by face.
    Bytes data;
};

inline Bytes makePvr3(const Pvr3Fixture& s)
{
    Bytes b;
    put32(b, PVR3_VERSION);
    put32(b, 0); // flags
    put64(b, s.pixelFormat);
    put32(b, 0); // colour space
    put32(b, 0); // channel type
    put32(b, s.height);
    put32(b, s.width);
    put32(b, s.depth);
    put32(b, s.surfaces);
    put32(b, s.faces);
    put32(b, s.mips);
    put32(b, s.metadataSize);
    b.insert(b.end(), s.metadataSize, 0x4D);
    append(b, s.data);
    return b;
}

struct PvrLegacyFixture
{
    uint32_t headerSize = 52;
    uint32_t width = 4;
    uint32_t height = 4;
    uint32_t mipCount = 0; // levels below the top one
    uint32_t flags = 0x12; // pixel type in the low byte
    uint32_t bitsPerPixel = 32;
    uint32_t surfaces = 1;
    /// Level data as stored: surface by surface, each with its mip levels.
    Bytes data;
};

inline Bytes makePvrLegacy(const PvrLegacyFixture& s)
{
    Bytes b;
    put32(b, s.headerSize);
    put32(b, s.height);
    put32(b, s.width);
    put32(b, s.mipCount);
    put32(b, s.flags);
    put32(b, static_cast<uint32_t>(s.data.size()));
    put32(b, s.bitsPerPixel);
    put32(b, 0); // red, green, blue and alpha masks
    put32(b, 0);
    put32(b, 0);
    put32(b, 0);
    if (s.headerSize >= 52)
    {
        put32(b, 0x21525650); // "PVR!"
        put32(b, s.surfaces);
    }
    append(b, s.data);
    return b;
}

// ---------------------------------------------------------------- PNG

struct PngFixture
{
    int width = 1;
    int height = 1;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    /// Rows as libpng takes them (16-bit samples big-endian).
    Bytes pixels;
    /// Entries as 0xRRGGBB.
    std::vector<uint32_t> palette;
    /// Palette alphas, or for grey and RGB images the transparent colour's samples.
    std::vector<uint16_t> transparency;
};

inline void pngWrite(png_structp png, png_bytep data, size_t length)
{
    Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

inline void pngFlush(png_structp) {}

inline Bytes makePng(const PngFixture& s)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info)
        std::abort();
    png_set_write_fn(png, &out, pngWrite, pngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height), s.bitDepth,
                 s.colorType, s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colours;
    for (uint32_t c : s.palette)
        colours.push_back(png_color{static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8),
                                    static_cast<png_byte>(c)});
    if (!colours.empty())
        png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    if (!s.transparency.empty())
    {
        if (s.colorType == PNG_COLOR_TYPE_PALETTE)
        {
            std::vector<png_byte> alphas(s.transparency.begin(), s.transparency.end());
            png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
        }
        else
        {
            png_color_16 colour{};
            colour.gray = s.transparency[0];
            colour.red = s.transparency[0];
            colour.green = s.transparency.size() > 1 ? s.transparency[1] : 0;
            colour.blue = s.transparency.size() > 2 ? s.transparency[2] : 0;
            png_set_tRNS(png, info, nullptr, 0, &colour);
        }
    }
    png_write_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    if (s.pixels.size() < rowBytes * static_cast<size_t>(s.height))
        std::abort();
    std::vector<png_bytep> rows;
    for (int y = 0; y < s.height; ++y)
        rows.push_back(const_cast<png_bytep>(s.pixels.data()) + rowBytes * static_cast<size_t>(y));
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

/// Offset of the first chunk of `type` (its length field), or 0 when there is none.
inline size_t pngChunkOffset(const Bytes& file, const char* type)
{
    size_t at = 8;
    while (at + 12 <= file.size())
    {
        const uint32_t length = static_cast<uint32_t>(file[at]) << 24 |
                                static_cast<uint32_t>(file[at + 1]) << 16 |
                                static_cast<uint32_t>(file[at + 2]) << 8 | file[at + 3];
        if (std::memcmp(&file[at + 4], type, 4) == 0)
            return at;
        at += 12 + length;
    }
    return 0;
}

/// A PNG chunk whose length field says `length`, with `data` after it and
/// the CRC of the type and data.
inline Bytes pngChunk(const char* type, const Bytes& data, uint32_t length)
{
    Bytes b;
    for (int shift = 24; shift >= 0; shift -= 8)
        put8(b, length >> shift);
    b.insert(b.end(), type, type + 4);
    append(b, data);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    for (int shift = 24; shift >= 0; shift -= 8)
        put8(b, static_cast<uint32_t>(crc) >> shift);
    return b;
}

inline Bytes pngChunk(const char* type, const Bytes& data)
{
    return pngChunk(type, data, static_cast<uint32_t>(data.size()));
}

/// A 1 x 1 RGB image's signature and header, then a chunk of `type` whose
/// length says `claimed` though none of its data follows, then the end chunk.
inline Bytes pngWithLongChunk(const char* type, uint32_t claimed)
{
    Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    append(b, pngChunk("IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, PNG_COLOR_TYPE_RGB, 0, 0, 0}));
    append(b, pngChunk(type, {}, claimed));
    append(b, pngChunk("IEND", {}));
    return b;
}

// ---------------------------------------------------------------- JPEG

struct JpegFixture
{
    int width = 8;
    int height = 8;
    int components = 3; // 3 for RGB, 1 for grey
    int quality = 100;
    bool progressive = false;
    /// Chroma at half resolution, libjpeg's default; off keeps flat colours exact.
    bool subsampled = false;
    /// Rows of width x components bytes, top row first.
    Bytes pixels;
};

inline Bytes makeJpeg(const JpegFixture& s)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(s.width);
    info.image_height = static_cast<JDIMENSION>(s.height);
    info.input_components = s.components;
    info.in_color_space = s.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, s.quality, TRUE);
    if (!s.subsampled && s.components == 3)
    {
        info.comp_info[0].h_samp_factor = 1;
        info.comp_info[0].v_samp_factor = 1;
    }
    if (s.progressive)
        jpeg_simple_progression(&info);
    if (s.pixels.size() < static_cast<size_t>(s.width) * s.height * s.components)
        std::abort();
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(s.pixels.data()) +
                       static_cast<size_t>(info.next_scanline) * s.width * s.components;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

/// Offset of the first start-of-scan marker (0xFF 0xDA), found by walking the
/// marker segments; 0 when there is none.
inline size_t jpegScanOffset(const Bytes& file)
{
    size_t at = 2;
    while (at + 4 <= file.size() && file[at] == 0xFF)
    {
        if (file[at + 1] == 0xDA)
            return at;
        at += 2 + (static_cast<size_t>(file[at + 2]) << 8 | file[at + 3]);
    }
    return 0;
}

/// An RGB image of `width` x `height` in four flat quadrants: red, green, blue and white.
inline Bytes quadrants(int width, int height)
{
    Bytes b;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            const uint8_t r = (!right && !bottom) || (right && bottom) ? 255 : 0;
            const uint8_t g = (right && !bottom) || (right && bottom) ? 255 : 0;
            const uint8_t bl = (!right && bottom) || (right && bottom) ? 255 : 0;
            b.push_back(r);
            b.push_back(g);
            b.push_back(bl);
        }
    return b;
}

} // namespace test
