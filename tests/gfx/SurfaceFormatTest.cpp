/*
 * Exercises SurfaceFormat's per-format table and the conversions built on it. Lookups by id, by
 * name and by masks are checked against literal rows. getDataSize is checked for block, palette
 * and plain layouts, and for sizes it must refuse. copyPixels, convert and readPixel are driven
 * with small byte images built by the helpers below; the expected bytes pin down the bit
 * replication, clamping, palette matching and nibble order the conversions keep. The PixelBits
 * helpers are checked at the end.
 */
#include "gfx/SurfaceFormat.h"
#include "gfx/GraphicsException.h"
#include "gfx/PixelBits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using gfx::SurfaceFormat;

namespace
{

// Byte images for sources, destinations and palettes; data() gives the raw pointers that the
// conversion functions take.
typedef std::vector<uint8_t> Bytes;

// Writes each float's bytes in host order; memcpy copies the bits without type punning.
Bytes floatBytes(std::initializer_list<float> values)
{
    Bytes bytes;
    for (float v : values)
    {
        uint8_t b[4];
        std::memcpy(b, &v, 4);
        bytes.insert(bytes.end(), b, b + 4);
    }
    return bytes;
}

// Writes each 16-bit half-float pattern low byte first, so 0x3c00 (1.0) becomes 00 3c.
Bytes halfBytes(std::initializer_list<uint16_t> values)
{
    Bytes bytes;
    for (uint16_t v : values)
    {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    return bytes;
}

// A8R8G8B8 pixels are bytes B, G, R, A.
Bytes argb(uint8_t a, uint8_t r, uint8_t g, uint8_t b)
{
    return Bytes{b, g, r, a};
}

// Joins pixels, padding and palette entries into one image, in the order given.
Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

} // namespace

TEST(SurfaceFormatTest, QueriesFollowTheTable)
{
    struct Case
    {
        SurfaceFormat::SurfaceFormatType format;
        const char* name;
        int bits;
        // Bits for red, green, blue and alpha, in that order. A8L8 reports its luminance width for
        // each of red, green and blue.
        int channelBits[4];
        bool alpha, compressed, isFloat, palettized;
        // Entries a palettized format indexes: 16 for P4, 256 for P8, 0 otherwise.
        int paletteSize;
    };
    // Compressed formats report 0 bits per pixel for DXT but 2 or 4 for PVRTC and ETC1. R6G6B6
    // takes 32 bits for 18 bits of colour, and D24S8 reports no colour channels.
    const Case cases[] = {
        {SurfaceFormat::UNKNOWN, "UNKNOWN", 0, {0, 0, 0, 0}, false, false, false, false, 0},
        {SurfaceFormat::R5G6B5, "R5G6B5", 16, {5, 6, 5, 0}, false, false, false, false, 0},
        {SurfaceFormat::A1R5G5B5, "A1R5G5B5", 16, {5, 5, 5, 1}, true, false, false, false, 0},
        {SurfaceFormat::R6G6B6, "R6G6B6", 32, {6, 6, 6, 0}, false, false, false, false, 0},
        {SurfaceFormat::A8L8, "A8L8", 16, {8, 8, 8, 8}, true, false, false, false, 0},
        {SurfaceFormat::A8, "A8", 8, {0, 0, 0, 8}, true, false, false, false, 0},
        {SurfaceFormat::P4, "P4", 4, {0, 0, 0, 0}, false, false, false, true, 16},
        {SurfaceFormat::P8, "P8", 8, {0, 0, 0, 0}, false, false, false, true, 256},
        {SurfaceFormat::DXT1, "DXT1", 0, {0, 0, 0, 0}, true, true, false, false, 0},
        {SurfaceFormat::DXT5, "DXT5", 0, {0, 0, 0, 0}, true, true, false, false, 0},
        {SurfaceFormat::RGB_PVRTC_GL_2BPP,
         "RGB_PVRTC_GL_2BPP",
         2,
         {0, 0, 0, 0},
         false,
         true,
         false,
         false,
         0},
        {SurfaceFormat::RGBA_PVRTC_GL_2BPP,
         "RGBA_PVRTC_GL_2BPP",
         2,
         {0, 0, 0, 0},
         true,
         true,
         false,
         false,
         0},
        {SurfaceFormat::RGBA_PVRTC_GL_4BPP,
         "RGBA_PVRTC_GL_4BPP",
         4,
         {0, 0, 0, 0},
         true,
         true,
         false,
         false,
         0},
        {SurfaceFormat::ETC1_RGB_4BPP, "ETC1_RGB_4BPP", 4, {0, 0, 0, 0}, false, true, false, false, 0},
        {SurfaceFormat::R16F, "R16F", 16, {0, 0, 0, 0}, false, false, true, false, 0},
        {SurfaceFormat::A32B32G32R32F, "A32B32G32R32F", 128, {0, 0, 0, 0}, false, false, true, false, 0},
        {SurfaceFormat::D24S8, "D24S8", 32, {0, 0, 0, 0}, false, false, false, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SurfaceFormat f(c.format);
        EXPECT_STREQ(c.name, f.getName());
        EXPECT_EQ(c.bits, f.getBitsPerPixel());
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_EQ(c.channelBits[ch], f.getChannelBits(ch)) << "channel " << ch;
        EXPECT_EQ(c.alpha, f.hasAlpha());
        EXPECT_EQ(c.compressed, f.isCompressed());
        EXPECT_EQ(c.isFloat, f.isFloat());
        EXPECT_EQ(c.palettized, f.isPalettized());
        EXPECT_EQ(c.paletteSize, f.getPaletteSize());
    }
}

TEST(SurfaceFormatTest, IdsOutsideTheTableActAsUnknown)
{
    // These ids behave like an empty row: empty name, 0 bits, no masks and no alpha. UNKNOWN
    // itself, by contrast, is named "UNKNOWN".
    for (int id : {-1, 44, 1000})
    {
        SCOPED_TRACE(id);
        const SurfaceFormat f(id);
        EXPECT_STREQ("", f.getName());
        EXPECT_EQ(0, f.getBitsPerPixel());
        EXPECT_EQ(0u, f.getMask(0));
        EXPECT_FALSE(f.hasAlpha());
    }
    // Channel index 4 lies past alpha and yields an empty mask, even for a valid format.
    EXPECT_EQ(0u, SurfaceFormat(SurfaceFormat::A8R8G8B8).getMask(4));
}

TEST(SurfaceFormatTest, FromMasksPicksTheHighestMatchingRow)
{
    struct Case
    {
        const char* name;
        int bits;
        // Masks for red, green, blue and alpha; 0 means the channel is absent.
        uint32_t r, g, b, a;
        SurfaceFormat::SurfaceFormatType expected;
    };
    // When several rows share bits and masks, the one with the largest id wins. Zero bits with
    // all-zero masks picks DXT5, and 16 bits with no masks picks D16 over R16F. An alpha mask of
    // 0x1 beside R5G6B5's colour masks matches no row, and neither do R5G6B5's masks at 24 bits.
    const Case cases[] = {
        {"R5G6B5", 16, 0xf800, 0x7e0, 0x1f, 0, SurfaceFormat::R5G6B5},
        {"A8R8G8B8", 32, 0xff0000, 0xff00, 0xff, 0xff000000, SurfaceFormat::A8R8G8B8},
        {"X8R8G8B8", 32, 0xff0000, 0xff00, 0xff, 0, SurfaceFormat::X8R8G8B8},
        {"no row", 16, 0xf800, 0x7e0, 0x1f, 0x1, SurfaceFormat::UNKNOWN},
        {"wrong size", 24, 0xf800, 0x7e0, 0x1f, 0, SurfaceFormat::UNKNOWN},
        {"all zero rows", 0, 0, 0, 0, 0, SurfaceFormat::DXT5},
        {"depth and R16F share a row", 16, 0, 0, 0, 0, SurfaceFormat::D16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, SurfaceFormat::fromMasks(c.bits, c.r, c.g, c.b, c.a));
    }
}

TEST(SurfaceFormatTest, FromMasksFindsARowWithTheSameDescriptorForEveryFormat)
{
    for (int id = 0; id < SurfaceFormat::SURFACEFORMAT_COUNT; ++id)
    {
        const SurfaceFormat f(id);
        SCOPED_TRACE(f.getName());
        // Feeds each format's own bit count and masks back in, UNKNOWN included.
        const SurfaceFormat found = SurfaceFormat::fromMasks(f.getBitsPerPixel(), f.getMask(0), f.getMask(1),
                                                             f.getMask(2), f.getMask(3));
        // Because the highest matching row wins, the result may be a later format with the same
        // descriptor but never an earlier one.
        EXPECT_GE(static_cast<int>(found), id);
        EXPECT_EQ(f.getBitsPerPixel(), found.getBitsPerPixel());
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_EQ(f.getMask(ch), found.getMask(ch));
    }
}

TEST(SurfaceFormatTest, FromNameFindsEveryNamedFormat)
{
    // Starts at 1 because fromName refuses UNKNOWN's name.
    for (int id = 1; id < SurfaceFormat::SURFACEFORMAT_COUNT; ++id)
    {
        const SurfaceFormat f(id);
        SCOPED_TRACE(f.getName());
        EXPECT_EQ(id, static_cast<int>(SurfaceFormat::fromName(f.getName())));
    }
}

TEST(SurfaceFormatTest, FromNameRejectsUnknownNames)
{
    // Matching is exact and case-sensitive, so a lower-case name, a trailing space, the empty
    // string and "UNKNOWN" are all refused.
    for (const char* name : {"UNKNOWN", "r5g6b5", "R5G6B5 ", "", "NOPE"})
    {
        SCOPED_TRACE(name);
        try
        {
            SurfaceFormat::fromName(name);
            FAIL() << "no exception";
        }
        catch (const gfx::GraphicsException& e)
        {
            // The message ends with the rejected name verbatim, even when that name is empty.
            EXPECT_EQ(std::string("Unknown surface format: ") + name, e.what());
        }
    }
}

TEST(SurfaceFormatTest, DataSize)
{
    struct Case
    {
        const char* name;
        SurfaceFormat::SurfaceFormatType format;
        int rows, width;
        int expected;
    };
    // Block formats round each dimension up to whole blocks. DXT1 at 5x5 needs 2x2 blocks of 8
    // bytes, which is 32 bytes; DXT3 and DXT5 use 16-byte blocks. ETC1 uses 8-byte 4x4 blocks, so
    // 1x8 is two blocks, 16 bytes. PVRTC at 4x4 still takes 32 bytes at either rate, while 32x16
    // at 2 bits is 128. P4 rows round up to whole bytes, so 3 pixels take 2 bytes and 3 rows take
    // 6.
    const Case cases[] = {
        {"DXT1 5x5 takes four blocks", SurfaceFormat::DXT1, 5, 5, 32},
        {"DXT1 one row of blocks", SurfaceFormat::DXT1, 1, 9, 24},
        {"DXT5 4x4", SurfaceFormat::DXT5, 4, 4, 16},
        {"DXT3 8x4", SurfaceFormat::DXT3, 8, 4, 32},
        {"PVRTC 2bpp below the minimum", SurfaceFormat::RGB_PVRTC_GL_2BPP, 4, 4, 32},
        {"PVRTC 2bpp 32x16", SurfaceFormat::RGBA_PVRTC_GL_2BPP, 16, 32, 128},
        {"PVRTC 4bpp below the minimum", SurfaceFormat::RGBA_PVRTC_GL_4BPP, 4, 4, 32},
        {"PVRTC 4bpp 16x16", SurfaceFormat::RGB_PVRTC_GL_4BPP, 16, 16, 128},
        {"ETC1 2x2 is one block", SurfaceFormat::ETC1_RGB_4BPP, 2, 2, 8},
        {"ETC1 6x6 is four blocks", SurfaceFormat::ETC1_RGB_4BPP, 6, 6, 32},
        {"ETC1 one row of blocks", SurfaceFormat::ETC1_RGB_4BPP, 1, 8, 16},
        {"P4 rows round up to whole bytes", SurfaceFormat::P4, 1, 3, 2},
        {"P4 3x3", SurfaceFormat::P4, 3, 3, 6},
        {"P8", SurfaceFormat::P8, 3, 5, 15},
        {"R8G8B8 pitch", SurfaceFormat::R8G8B8, 1, 7, 21},
        {"A32B32G32R32F", SurfaceFormat::A32B32G32R32F, 2, 3, 96},
        {"empty", SurfaceFormat::A8R8G8B8, 0, 100, 0},
        {"largest that fits", SurfaceFormat::A8, 1, 2147483647, 2147483647},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // getDataSize takes rows before width.
        EXPECT_EQ(c.expected, SurfaceFormat::getDataSize(c.format, c.rows, c.width));
    }
}

TEST(SurfaceFormatTest, DataSizeRejectsSizesThatDoNotFit)
{
    struct Case
    {
        const char* name;
        SurfaceFormat::SurfaceFormatType format;
        int rows, width;
    };
    // Each size throws rather than wrapping. 65535 squared times 4 bytes exceeds the int range, as
    // do 65536 squared times 16 for float pixels, a row of 2^30 four-byte pixels, and 2^18 by 2^18
    // DXT5 blocks of 16 bytes. Negative dimensions are refused too.
    const Case cases[] = {
        {"32-bit product overflows", SurfaceFormat::A8R8G8B8, 65535, 65535},
        {"float pixels", SurfaceFormat::A32B32G32R32F, 65536, 65536},
        {"one row too wide", SurfaceFormat::A8R8G8B8, 1, 1 << 30},
        {"DXT", SurfaceFormat::DXT5, 1 << 20, 1 << 20},
        {"negative width", SurfaceFormat::A8, 1, -1},
        {"negative rows", SurfaceFormat::A8, -4, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(SurfaceFormat::getDataSize(c.format, c.rows, c.width), gfx::GraphicsException);
    }
}

TEST(SurfaceFormatTest, CopyPixelsConvertsBetweenFormats)
{
    // A NaN channel converts to 0, as the "NaN becomes 0" case checks for red.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Palette of A8R8G8B8 entries: black, red, dark red, red again, white.
    const Bytes palette = concat({argb(255, 0, 0, 0), argb(255, 255, 0, 0), argb(255, 100, 0, 0),
                                  argb(255, 255, 0, 0), argb(255, 255, 255, 255)});
    // Padded with zeros to the 16 and 256 entries of P4 and P8. Entries from index 5 onward are
    // transparent black, and the alpha-matching case relies on that.
    Bytes palette16 = palette;
    palette16.resize(16 * 4, 0);
    Bytes palette256 = palette;
    palette256.resize(256 * 4, 0);
    // Palette of R5G6B5 entries: 0 black, 1 pure green.
    Bytes greenPalette = {0x00, 0x00, 0xe0, 0x07};
    // Padded to 256 two-byte entries.
    greenPalette.resize(256 * 2, 0);

    struct Case
    {
        const char* name;
        // Float sources clamp each channel to 0..1 and round, so 1.5, -0.2 and 0.5 give 255, 0 and
        // 128; half floats 0x3c00 and 0x3800 read as 1.0 and 0.5. Between float formats, values
        // pass unclamped, so -2.5 and 7.0 survive, and channels the destination lacks are dropped.
        SurfaceFormat::SurfaceFormatType src;
        // Equal formats copy the data unchanged. For P4 this copies whole nibbles, so 3 pixels
        // turn 00 0f into ab cf and keep the low nibble past the third pixel.
        Bytes srcBytes;
        SurfaceFormat::SurfaceFormatType srcPaletteFormat;
        // Source entries are read in srcPaletteFormat, so P8 index 1 through the R5G6B5 palette
        // (0x07e0) gives pure green. P4 reads the high nibble first, so bytes 24 10 give indices
        // 2, 4 and 1. A null palette, an R32F palette format, a compressed side or an UNKNOWN
        // source all leave the destination untouched.
        const Bytes* srcPalette;
        // Packing keeps each channel's top bits. Red 0x08, green 0x80 and blue 0xff give R5G6B5
        // fields 1, 32 and 31, which is 0x0c1f, stored as 1f 0c. X bits are set, as in X8R8G8B8
        // and R5G5B5. L8 takes red, green and blue ORed together, so 4|2|1 gives 7.
        SurfaceFormat::SurfaceFormatType dst;
        SurfaceFormat::SurfaceFormatType dstPaletteFormat;
        // Writing P4 or P8 picks the nearest entry, alpha included, and takes the first of equal
        // matches. Red 120 with green 10 is nearest the dark red at index 2, and pure red picks
        // index 1 over 3. Transparent black picks index 5 over opaque black at 0. P4 writes the
        // high nibble first and keeps the unwritten low nibble, so 3 pixels turn ff ff into 40 2f.
        const Bytes* dstPalette;
        // Counted in pixels, not bytes; P4 packs two pixels per byte.
        int count;
        Bytes initial; // destination before the call, also gives its size
        // Compared with the whole destination, so bytes past the written pixels must keep their
        // initial values.
        Bytes expected;
    };
    const SurfaceFormat::SurfaceFormatType none = SurfaceFormat::UNKNOWN;
    // Expansion copies each field's top bits into its low bits. R5G6B5 bytes 10 84 read as 0x8410,
    // so red 10000 becomes 10000100 (132) and green 100000 becomes 10000010 (130). Four-bit fields
    // times 17 equal that copying, so A4R4G4B4 0xf4a5 gives 255, 68, 170 and 85. Fields under four
    // bits are only shifted, so R3G3B2's 111 gives 224 and its 11 gives 192. A missing alpha
    // becomes opaque, A8 gets white colour, and luminance goes to red, green and blue alike.
    const Case cases[] = {
        // Bit replication into eight bits.
        {"R5G6B5 red bits",
         SurfaceFormat::R5G6B5,
         {0x00, 0xf8},
         none,
         nullptr,
         SurfaceFormat::A8R8G8B8,
         none,
         nullptr,
         1,
         Bytes(4),
         argb(255, 255, 0, 0)},
        {"R5G6B5 top bit of each channel",
         SurfaceFormat::R5G6B5,
         {0x10, 0x84},
         none,
         nullptr,
         SurfaceFormat::A8R8G8B8,
         none,
         nullptr,
         1,
         Bytes(4),
         argb(255, 132, 130, 132)},
        {"A1R5G5B5 alpha bit gives 128",
         SurfaceFormat::A1R5G5B5,
         {0x00, 0x80},
         none,
         nullptr,
         SurfaceFormat::A8R8G8B8,
         none,
         nullptr,
         1,
         Bytes(4),
         argb(128, 0, 0, 0)},
        {"A4R4G4B4 nibbles times 17",
         SurfaceFormat::A4R4G4B4,
         {0xa5, 0xf4},
         none,
         nullptr,
         SurfaceFormat::A8R8G8B8,
         none,
         nullptr,
         1,
         Bytes(4),
         argb(255, 68, 170, 85)},
        {"R4G4B4A4",
         SurfaceFormat::R4G4B4A4,
         {0x21, 0x43},
         none,
         nullptr,
         SurfaceFormat::A8R8G8B8,
         none,
         nullptr,
         1,
         Bytes(4),
         argb(17, 68, 51, 34)},
        {"R3G3B2 narrow channels only shift",
         SurfaceFormat::R3G3B2,
         {0xff},
         none,
         nullptr,
         SurfaceFormat::A8R8G8B8,
         none,
         nullptr,
         1,
         Bytes(4),
         argb(255, 224, 224, 192)},
        {"R6G6B6",
         SurfaceFormat::R6G6B6,
         {0x3f, 0x0c, 0x02, 0x00},
         none,
         nullptr,
         SurfaceFormat::A8R8G8B8,
         none,
         nullptr,
         1,
         Bytes(4),
         argb(255, 130, 195, 255)},
        // Missing channels.
        {"A8 gives white",
         SurfaceFormat::A8,
         {64},
         none,
         nullptr,
         SurfaceFormat::A8R8G8B8,
         none,
         nullptr,
         1,
         Bytes(4),
         argb(64, 255, 255, 255)},
        {"R8G8B8 gets opaque alpha",
         SurfaceFormat::R8G8B8,
         {1, 2, 3},
         none,
         nullptr,
         SurfaceFormat::A8R8G8B8,
         none,
         nullptr,
         1,
         Bytes(4),
         Bytes{1, 2, 3, 255}},
        {"L8 repeats luminance",
         SurfaceFormat::L8,
         {0x80},
         none,
         nullptr,
         SurfaceFormat::A8R8G8B8,
         none,
         nullptr,
         1,
         Bytes(4),
         argb(255, 0x80, 0x80, 0x80)},
        {"B8G8R8 to R8G8B8 swaps",
         SurfaceFormat::B8G8R8,
         {1, 2, 3},
         none,
         nullptr,
         SurfaceFormat::R8G8B8,
         none,
         nullptr,
         1,
         Bytes(3),
         Bytes{3, 2, 1}},
        // Packing.
        {"X bits are set", SurfaceFormat::A8R8G8B8, argb(128, 255, 0, 0), none, nullptr,
         SurfaceFormat::X8R8G8B8, none, nullptr, 1, Bytes(4), Bytes{0, 0, 255, 255}},
        {"R5G5B5 top bit is set", SurfaceFormat::A8R8G8B8, argb(0, 0, 0, 0), none, nullptr,
         SurfaceFormat::R5G5B5, none, nullptr, 1, Bytes(2), Bytes{0x00, 0x80}},
        {"packing keeps the top bits", SurfaceFormat::A8R8G8B8, argb(0, 0x08, 0x80, 0xff), none, nullptr,
         SurfaceFormat::R5G6B5, none, nullptr, 1, Bytes(2), Bytes{0x1f, 0x0c}},
        {"to L8 ORs the colour channels", SurfaceFormat::A8R8G8B8, argb(255, 4, 2, 1), none, nullptr,
         SurfaceFormat::L8, none, nullptr, 1, Bytes(1), Bytes{7}},
        {"a run of two", SurfaceFormat::A8R8G8B8, concat({argb(255, 255, 0, 0), argb(0, 0, 0, 255)}), none,
         nullptr, SurfaceFormat::A1R5G5B5, none, nullptr, 2, Bytes(4), Bytes{0x00, 0xfc, 0x1f, 0x00}},
        // Floats.
        {"float clamps and rounds", SurfaceFormat::A32B32G32R32F, floatBytes({1.5f, -0.2f, 0.5f, 1.0f}), none,
         nullptr, SurfaceFormat::A8B8G8R8, none, nullptr, 1, Bytes(4), Bytes{255, 0, 128, 255}},
        {"R32F fills green and blue with 0", SurfaceFormat::R32F, floatBytes({0.25f}), none, nullptr,
         SurfaceFormat::A8R8G8B8, none, nullptr, 1, Bytes(4), argb(255, 64, 0, 0)},
        {"NaN becomes 0", SurfaceFormat::G32R32F, floatBytes({nan, 1.0f}), none, nullptr,
         SurfaceFormat::A8R8G8B8, none, nullptr, 1, Bytes(4), argb(255, 0, 255, 0)},
        {"half floats widen", SurfaceFormat::A16B16G16R16F, halfBytes({0x3c00, 0x3800, 0x0000, 0xbc00}), none,
         nullptr, SurfaceFormat::A8B8G8R8, none, nullptr, 1, Bytes(4), Bytes{255, 128, 0, 0}},
        {"bytes to floats", SurfaceFormat::A8R8G8B8, argb(0, 255, 51, 0), none, nullptr,
         SurfaceFormat::A32B32G32R32F, none, nullptr, 1, Bytes(16), floatBytes({1.0f, 0.2f, 0.0f, 0.0f})},
        {"missing alpha is opaque in floats too",
         SurfaceFormat::R8G8B8,
         {0, 0, 255},
         none,
         nullptr,
         SurfaceFormat::A16B16G16R16F,
         none,
         nullptr,
         1,
         Bytes(8),
         halfBytes({0x3c00, 0x0000, 0x0000, 0x3c00})},
        {"float to float keeps the value", SurfaceFormat::A32B32G32R32F,
         floatBytes({-2.5f, 7.0f, 0.1f, 3.0f}), none, nullptr, SurfaceFormat::G32R32F, none, nullptr, 1,
         Bytes(8), floatBytes({-2.5f, 7.0f})},
        {"float to half", SurfaceFormat::R32F, floatBytes({-2.0f}), none, nullptr,
         SurfaceFormat::A16B16G16R16F, none, nullptr, 1, Bytes(8),
         halfBytes({0xc000, 0x0000, 0x0000, 0x3c00})},
        {"half to narrower float leaves the rest", SurfaceFormat::A16B16G16R16F,
         halfBytes({0x4000, 0x3c00, 0x3c00, 0x3c00}), none, nullptr, SurfaceFormat::R32F, none, nullptr, 1,
         Bytes(4), floatBytes({2.0f})},
        // Palettes.
        {"P8 through an A8R8G8B8 palette",
         SurfaceFormat::P8,
         {2, 4},
         SurfaceFormat::A8R8G8B8,
         &palette256,
         SurfaceFormat::A8R8G8B8,
         none,
         nullptr,
         2,
         Bytes(8),
         concat({argb(255, 100, 0, 0), argb(255, 255, 255, 255)})},
        {"P8 through an R5G6B5 palette",
         SurfaceFormat::P8,
         {1},
         SurfaceFormat::R5G6B5,
         &greenPalette,
         SurfaceFormat::A8R8G8B8,
         none,
         nullptr,
         1,
         Bytes(4),
         argb(255, 0, 255, 0)},
        {"P4 reads the high nibble first",
         SurfaceFormat::P4,
         {0x24, 0x10},
         SurfaceFormat::A8R8G8B8,
         &palette16,
         SurfaceFormat::A8R8G8B8,
         none,
         nullptr,
         3,
         Bytes(12),
         concat({argb(255, 100, 0, 0), argb(255, 255, 255, 255), argb(255, 255, 0, 0)})},
        {"nearest palette entry", SurfaceFormat::A8R8G8B8, argb(255, 120, 10, 0), none, nullptr,
         SurfaceFormat::P8, SurfaceFormat::A8R8G8B8, &palette256, 1, Bytes(1), Bytes{2}},
        {"first of equal matches", SurfaceFormat::A8R8G8B8, argb(255, 255, 0, 0), none, nullptr,
         SurfaceFormat::P8, SurfaceFormat::A8R8G8B8, &palette256, 1, Bytes(1), Bytes{1}},
        {"alpha counts in the match", SurfaceFormat::A8R8G8B8, argb(0, 0, 0, 0), none, nullptr,
         SurfaceFormat::P8, SurfaceFormat::A8R8G8B8, &palette256, 1, Bytes(1), Bytes{5}},
        {"P4 writes the high nibble first and keeps the other", SurfaceFormat::A8R8G8B8,
         concat({argb(255, 255, 255, 255), argb(255, 0, 0, 0), argb(255, 90, 0, 0)}), none, nullptr,
         SurfaceFormat::P4, SurfaceFormat::A8R8G8B8, &palette16, 3, Bytes{0xff, 0xff}, Bytes{0x40, 0x2f}},
        {"palette to palette",
         SurfaceFormat::P8,
         {4, 0},
         SurfaceFormat::A8R8G8B8,
         &palette256,
         SurfaceFormat::P4,
         SurfaceFormat::A8R8G8B8,
         &palette16,
         2,
         Bytes{0x00},
         Bytes{0x40}},
        {"float to palette", SurfaceFormat::A32B32G32R32F, floatBytes({0.4f, 0.0f, 0.0f, 1.0f}), none,
         nullptr, SurfaceFormat::P8, SurfaceFormat::A8R8G8B8, &palette256, 1, Bytes(1), Bytes{2}},
        // Unchanged copies.
        {"equal formats copy bytes",
         SurfaceFormat::R8G8B8,
         {1, 2, 3, 4, 5, 6},
         none,
         nullptr,
         SurfaceFormat::R8G8B8,
         none,
         nullptr,
         2,
         Bytes(6),
         Bytes{1, 2, 3, 4, 5, 6}},
        {"equal P4 copies whole nibbles",
         SurfaceFormat::P4,
         {0xab, 0xcd},
         none,
         nullptr,
         SurfaceFormat::P4,
         none,
         nullptr,
         3,
         Bytes{0x00, 0x0f},
         Bytes{0xab, 0xcf}},
        // Nothing written.
        {"into DXT1", SurfaceFormat::A8R8G8B8, argb(1, 2, 3, 4), none, nullptr, SurfaceFormat::DXT1, none,
         nullptr, 1, Bytes(8, 0x5a), Bytes(8, 0x5a)},
        {"from ETC1", SurfaceFormat::ETC1_RGB_4BPP, Bytes(8, 1), none, nullptr, SurfaceFormat::A8R8G8B8, none,
         nullptr, 1, Bytes(4, 0x5a), Bytes(4, 0x5a)},
        {"source palette missing",
         SurfaceFormat::P8,
         {1},
         SurfaceFormat::A8R8G8B8,
         nullptr,
         SurfaceFormat::A8R8G8B8,
         none,
         nullptr,
         1,
         Bytes(4, 0x5a),
         Bytes(4, 0x5a)},
        {"destination palette missing", SurfaceFormat::A8R8G8B8, argb(1, 2, 3, 4), none, nullptr,
         SurfaceFormat::P8, SurfaceFormat::A8R8G8B8, nullptr, 1, Bytes(1, 0x5a), Bytes(1, 0x5a)},
        {"palette of floats",
         SurfaceFormat::P8,
         {0},
         SurfaceFormat::R32F,
         &palette256,
         SurfaceFormat::A8R8G8B8,
         none,
         nullptr,
         1,
         Bytes(4, 0x5a),
         Bytes(4, 0x5a)},
        {"unknown source",
         SurfaceFormat::UNKNOWN,
         {1, 2, 3, 4},
         none,
         nullptr,
         SurfaceFormat::A8R8G8B8,
         none,
         nullptr,
         1,
         Bytes(4, 0x5a),
         Bytes(4, 0x5a)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from its own copy of initial, so untouched bytes can be checked.
        Bytes dst = c.initial;
        // Arguments run destination format, pixels, palette format and palette, then the same four
        // for the source, then the pixel count.
        SurfaceFormat::copyPixels(SurfaceFormat(c.dst), dst.data(), SurfaceFormat(c.dstPaletteFormat),
                                  c.dstPalette ? c.dstPalette->data() : nullptr, SurfaceFormat(c.src),
                                  c.srcBytes.data(), SurfaceFormat(c.srcPaletteFormat),
                                  c.srcPalette ? c.srcPalette->data() : nullptr, c.count);
        EXPECT_EQ(c.expected, dst);
    }
}

TEST(SurfaceFormatTest, EveryPackedFormatKeepsEightBitColoursItCanHold)
{
    // Channels of 4 bits and more replicate their top bits, so 0 and 255
    // survive a round trip; a missing alpha comes back opaque.
    const Bytes original = argb(0xff, 0x00, 0xff, 0x00);
    for (int id = 1; id < SurfaceFormat::SURFACEFORMAT_COUNT; ++id)
    {
        const SurfaceFormat f(id);
        // Channels of 1 to 3 bits are only shifted on expansion, so 255 would not come back, and
        // such formats are skipped.
        bool narrow = false;
        for (int ch = 0; ch < 4; ++ch)
            narrow = narrow || (f.getChannelBits(ch) > 0 && f.getChannelBits(ch) < 4);
        // A zero red mask marks formats without a packed red field, such as DXT5 and R16F. Equal
        // red and green masks mean one field serves both, which cannot hold red 0 beside green
        // 255.
        if (narrow || f.getMask(0) == 0 || f.getMask(1) == f.getMask(0))
            continue;
        SCOPED_TRACE(f.getName());
        Bytes packed(4), back(4);
        // Packs the opaque green pixel into f; the next call unpacks it back into A8R8G8B8 for
        // comparison.
        SurfaceFormat::copyPixels(f, packed.data(), SurfaceFormat(), nullptr,
                                  SurfaceFormat(SurfaceFormat::A8R8G8B8), original.data(), SurfaceFormat(),
                                  nullptr, 1);
        SurfaceFormat::copyPixels(SurfaceFormat(SurfaceFormat::A8R8G8B8), back.data(), SurfaceFormat(),
                                  nullptr, f, packed.data(), SurfaceFormat(), nullptr, 1);
        EXPECT_EQ(original, back);
    }
}

TEST(SurfaceFormatTest, P4RoundTripKeepsPixelOrder)
{
    // Entry i is opaque red i*16, so all 16 entries differ and the nearest match on the way back
    // is exact.
    Bytes palette;
    for (int i = 0; i < 16; ++i)
    {
        const Bytes entry = argb(255, static_cast<uint8_t>(i * 16), 0, 0);
        palette.insert(palette.end(), entry.begin(), entry.end());
    }
    // Holds seven nibbles, 0 to 6. The eighth, the low nibble of the last byte, is 0 and matches
    // back's initial zero, which the P4 write keeps.
    const Bytes indices = {0x01, 0x23, 0x45, 0x60};
    Bytes rgba(7 * 4), back(4, 0);
    SurfaceFormat::copyPixels(SurfaceFormat(SurfaceFormat::A8R8G8B8), rgba.data(), SurfaceFormat(), nullptr,
                              SurfaceFormat(SurfaceFormat::P4), indices.data(),
                              SurfaceFormat(SurfaceFormat::A8R8G8B8), palette.data(), 7);
    SurfaceFormat::copyPixels(
        SurfaceFormat(SurfaceFormat::P4), back.data(), SurfaceFormat(SurfaceFormat::A8R8G8B8), palette.data(),
        SurfaceFormat(SurfaceFormat::A8R8G8B8), rgba.data(), SurfaceFormat(), nullptr, 7);
    EXPECT_EQ(indices, back);
}

TEST(SurfaceFormatTest, ConvertHonoursBothPitches)
{
    // 2x2 R5G6B5 with 2 padding bytes per row, into A8R8G8B8 rows of 12 bytes.
    const Bytes src = {0x00, 0xf8, 0xe0, 0x07, 0xee, 0xee, 0x1f, 0x00, 0xff, 0xff, 0xee, 0xee};
    Bytes dst(24, 0x77);
    // Destination pitch 12 and source pitch 6 precede the palette arguments, and the trailing 2, 2
    // are width and height. Source pixels f800, 07e0, 001f and ffff give red, green, blue and
    // white, the ee source padding is skipped, and each destination row's padding keeps its 0x77.
    SurfaceFormat::convert(SurfaceFormat(SurfaceFormat::A8R8G8B8), dst.data(), 12, SurfaceFormat(), nullptr,
                           SurfaceFormat(SurfaceFormat::R5G6B5), src.data(), 6, SurfaceFormat(), nullptr, 2,
                           2);
    const Bytes pad(4, 0x77);
    EXPECT_EQ(concat({argb(255, 255, 0, 0), argb(255, 0, 255, 0), pad, argb(255, 0, 0, 255),
                      argb(255, 255, 255, 255), pad}),
              dst);
}

TEST(SurfaceFormatTest, ConvertIntoP4StartsEachRowAtAByte)
{
    // Only entry 1 is white and every other entry is transparent black, so opaque black is equally
    // far from them all and maps to index 0, the first.
    Bytes palette(16 * 4, 0);
    const Bytes white = argb(255, 255, 255, 255);
    std::memcpy(&palette[4], white.data(), 4);
    // 3x2 image: white, black, white / black, white, black.
    const Bytes src =
        concat({white, argb(255, 0, 0, 0), white, argb(255, 0, 0, 0), white, argb(255, 0, 0, 0)});
    // The low nibble of each row's second byte starts as f, so the expected bytes show that it is
    // kept.
    Bytes dst = {0x00, 0x0f, 0x00, 0x0f};
    // Width 3 fills three nibbles per row. With pitch 2 the second row starts at byte 2 rather
    // than in the fourth nibble, giving 10 1f and 01 0f.
    SurfaceFormat::convert(SurfaceFormat(SurfaceFormat::P4), dst.data(), 2,
                           SurfaceFormat(SurfaceFormat::A8R8G8B8), palette.data(),
                           SurfaceFormat(SurfaceFormat::A8R8G8B8), src.data(), 12, SurfaceFormat(), nullptr,
                           3, 2);
    EXPECT_EQ((Bytes{0x10, 0x1f, 0x01, 0x0f}), dst);
}

TEST(SurfaceFormatTest, ConvertWritesNothingIntoCompressedFormats)
{
    const Bytes src(64, 0x33);
    Bytes dst(8, 0x5a);
    // A 4x4 A8R8G8B8 source with pitch 16 goes into one DXT1 block, and the destination keeps its
    // 0x5a fill.
    SurfaceFormat::convert(SurfaceFormat(SurfaceFormat::DXT1), dst.data(), 8, SurfaceFormat(), nullptr,
                           SurfaceFormat(SurfaceFormat::A8R8G8B8), src.data(), 16, SurfaceFormat(), nullptr,
                           4, 4);
    EXPECT_EQ(Bytes(8, 0x5a), dst);
}

TEST(SurfaceFormatTest, ReadPixelGivesChannelsFromZeroToOne)
{
    // 2x2 A8R8G8B8 surface with a pitch of 12.
    const Bytes surface = concat({argb(255, 0, 0, 0), argb(51, 255, 102, 0), Bytes(4), argb(0, 0, 0, 0),
                                  argb(255, 0, 0, 255), Bytes(4)});
    // Arguments are data, palette format, format, x, y, pitch and palette. Pixel (1, 0) is
    // argb(51, 255, 102, 0), which reads as red 1, green 0.4, blue 0 and alpha 51/255 = 0.2 in x,
    // y, z and w.
    const float4 p = SurfaceFormat::readPixel(surface.data(), SurfaceFormat(),
                                              SurfaceFormat(SurfaceFormat::A8R8G8B8), 1, 0, 12, nullptr);
    EXPECT_FLOAT_EQ(1.0f, p.x);
    EXPECT_FLOAT_EQ(0.4f, p.y);
    EXPECT_FLOAT_EQ(0.0f, p.z);
    EXPECT_FLOAT_EQ(0.2f, p.w);
    // Pixel (1, 1) starts at byte 12 + 4, the opaque blue pixel.
    const float4 q = SurfaceFormat::readPixel(surface.data(), SurfaceFormat(),
                                              SurfaceFormat(SurfaceFormat::A8R8G8B8), 1, 1, 12, nullptr);
    EXPECT_FLOAT_EQ(1.0f, q.z);
    EXPECT_FLOAT_EQ(1.0f, q.w);
}

TEST(SurfaceFormatTest, ReadPixelPicksTheRightNibbleOfP4)
{
    // Entry i has red i*17, so index n reads back as n/15.
    Bytes palette(16 * 4, 0);
    for (int i = 0; i < 16; ++i)
        palette[i * 4 + 2] = static_cast<uint8_t>(i * 17); // red channel
    const Bytes surface = {0x3c, 0x00, 0x5a, 0x00};        // two rows of pitch 2
    struct Case
    {
        int x, y;
        float red;
    };
    // Byte x/2 of the row holds the pixel, with even x in the high nibble. In 3c, (0,0) is 3 and
    // (1,0) is 12; (2,0) is the high nibble of 00, giving 0. The second row starts at byte 2, so
    // 5a gives 5 and 10.
    const Case cases[] = {
        {0, 0, 3 / 15.f}, {1, 0, 12 / 15.f}, {2, 0, 0.f}, {0, 1, 5 / 15.f}, {1, 1, 10 / 15.f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        const float4 p =
            SurfaceFormat::readPixel(surface.data(), SurfaceFormat(SurfaceFormat::A8R8G8B8),
                                     SurfaceFormat(SurfaceFormat::P4), c.x, c.y, 2, palette.data());
        EXPECT_FLOAT_EQ(c.red, p.x);
    }
}

TEST(SurfaceFormatTest, ReadPixelOfPVRTCIsZero)
{
    const Bytes data(32, 0xff);
    // Even with every byte set, a PVRTC pixel reads back as zero in all four channels.
    const float4 p = SurfaceFormat::readPixel(
        data.data(), SurfaceFormat(), SurfaceFormat(SurfaceFormat::RGBA_PVRTC_GL_4BPP), 1, 1, 4, nullptr);
    EXPECT_EQ(0.f, p.x);
    EXPECT_EQ(0.f, p.y);
    EXPECT_EQ(0.f, p.z);
    EXPECT_EQ(0.f, p.w);
}

TEST(PixelBitsTest, BitHelpers)
{
    // An empty mask reports 32, one past the top bit index. 0x7e0, R5G6B5's green mask, starts at
    // bit 5 and holds 6 bits.
    EXPECT_EQ(32, gfx::lowestSetBit(0));
    EXPECT_EQ(0, gfx::lowestSetBit(1));
    EXPECT_EQ(5, gfx::lowestSetBit(0x7e0));
    EXPECT_EQ(31, gfx::lowestSetBit(0x80000000u));
    EXPECT_EQ(0, gfx::countSetBits(0));
    EXPECT_EQ(6, gfx::countSetBits(0x7e0));
    EXPECT_EQ(32, gfx::countSetBits(0xffffffffu));
    // clampByte limits an int to 0..255, so 256 gives 255 and any negative value gives 0.
    EXPECT_EQ(0, gfx::clampByte(-1));
    EXPECT_EQ(0, gfx::clampByte(-1000));
    EXPECT_EQ(128, gfx::clampByte(128));
    EXPECT_EQ(255, gfx::clampByte(256));
}
