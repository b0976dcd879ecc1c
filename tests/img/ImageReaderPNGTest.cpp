/*
 * Checks the PNG reader against files built in memory: each test describes an image in a
 * PngFixture, encodes it with makePng, and compares what the reader reports and returns with the
 * fixture's own bytes. The format tests open a reader with openImage and read one level from it.
 * The failure tests run readAll and expect an IO exception with the reader's message. The palette
 * test opens the same file a second time before reading it in a second format.
 */
#include "ImageTestSupport.h"

#include "io/FileFormat.h"

using namespace imgtest;
using gfx::SurfaceFormat;
using test::PngFixture;

namespace
{

// Builds a width x height RGB fixture whose samples count up from 1, so pixel 0 is 1, 2, 3; the
// size_t cast keeps width * height * 3 from being multiplied as int.
PngFixture rgbImage(int width, int height)
{
    PngFixture s;
    s.width = width;
    s.height = height;
    s.colorType = PNG_COLOR_TYPE_RGB;
    s.pixels = test::pattern(static_cast<size_t>(width) * height * 3, 1);
    return s;
}

} // namespace

TEST(ImageReaderPNG, ColourTypeChoosesTheFormat)
{
    struct Case
    {
        const char* name;
        int colorType;
        int channels;
        SurfaceFormat format;
    };
    const Case cases[] = {
        {"grey", PNG_COLOR_TYPE_GRAY, 1, SurfaceFormat::L8},
        {"grey with alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 2, SurfaceFormat::A8L8},
        {"RGB", PNG_COLOR_TYPE_RGB, 3, SurfaceFormat::B8G8R8},
        {"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 4, SurfaceFormat::A8B8G8R8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PngFixture s;
        s.width = 3;
        s.height = 2;
        s.colorType = c.colorType;
        // 3 x 2 pixels times the channel count, for example 24 bytes for RGBA, counting up from
        // 10.
        s.pixels = test::pattern(static_cast<size_t>(3 * 2 * c.channels), 10);
        lang::Ptr<img::ImageReader> reader = openImage(test::makePng(s), io::PNG);
        EXPECT_EQ(3, reader->getWidth());
        EXPECT_EQ(2, reader->getHeight());
        EXPECT_EQ(c.format, reader->getFormat());
        // Only palette images have a palette format, so every direct colour type must report
        // UNKNOWN.
        EXPECT_EQ(SurfaceFormat::UNKNOWN, reader->getPaletteFormat());
        // Each format keeps the file's sample order, so the bytes come back unchanged.
        EXPECT_EQ(s.pixels, readLevel(*reader, c.format));
    }
}

TEST(ImageReaderPNG, ConvertsIntoTheAskedFormatAndPitch)
{
    lang::Ptr<img::ImageReader> reader = openImage(test::makePng(rgbImage(2, 2)), io::PNG);
    // Two rows at a pitch of 10 bytes, filled with 0xCD so that any write past a row's 8 bytes of
    // pixels would show.
    Bytes out(2 * 10, 0xCD);
    reader->readSurface(out.data(), 10, 2, 2, SurfaceFormat::A8R8G8B8, nullptr, SurfaceFormat::UNKNOWN);
    // Pixel 1, 2, 3 (R, G, B) becomes 3, 2, 1, 255, since A8R8G8B8 stores B, G, R, A and an opaque
    // file gets alpha 255; the last two bytes of each row stay 0xCD.
    const Bytes expected = {3, 2, 1, 255, 6,  5,  4,  255, 0xCD, 0xCD,
                            9, 8, 7, 255, 12, 11, 10, 255, 0xCD, 0xCD};
    EXPECT_EQ(expected, out);
}

TEST(ImageReaderPNG, PaletteTakesAlphaFromTheTransparencyChunk)
{
    PngFixture s;
    s.width = 4;
    s.height = 1;
    s.colorType = PNG_COLOR_TYPE_PALETTE;
    s.palette = {0x102030, 0x405060, 0x708090, 0xA0B0C0};
    // Only entries 0 and 1 get alpha from the chunk; entries 2 and 3 have none and come back
    // opaque.
    s.transparency = {0, 128};
    s.pixels = {3, 2, 1, 0};
    lang::Ptr<img::ImageReader> reader = openImage(test::makePng(s), io::PNG);
    EXPECT_EQ(SurfaceFormat::P8, reader->getFormat());
    EXPECT_EQ(SurfaceFormat::A8R8G8B8, reader->getPaletteFormat());

    // A8R8G8B8 entries: bytes B, G, R, A; entries the file does not name are white.
    const uint8_t* palette = reader->getPalette();
    const Bytes expected = {0x30, 0x20, 0x10, 0,    0x60, 0x50, 0x40, 128, 0x90, 0x80,
                            0x70, 255,  0xC0, 0xB0, 0xA0, 255,  255,  255, 255,  255};
    EXPECT_EQ(expected, Bytes(palette, palette + 20));
    // The palette holds 256 four-byte entries, so the last one starts at byte 1020.
    EXPECT_EQ((Bytes{255, 255, 255, 255}), Bytes(palette + 1020, palette + 1024));
    EXPECT_EQ((Bytes{3, 2, 1, 0}), readLevel(*reader, SurfaceFormat::P8));

    // A fresh reader for the second read, which expands the indices 3, 2, 1, 0 to their palette
    // colours.
    reader = openImage(test::makePng(s), io::PNG);
    EXPECT_EQ(
        (Bytes{0xC0, 0xB0, 0xA0, 255, 0x90, 0x80, 0x70, 255, 0x60, 0x50, 0x40, 128, 0x30, 0x20, 0x10, 0}),
        readLevel(*reader, SurfaceFormat::A8R8G8B8));
}

TEST(ImageReaderPNG, LowBitDepthsAreExpanded)
{
    struct Case
    {
        const char* name;
        PngFixture fixture;
        SurfaceFormat format;
        Bytes expected;
    };
    // At 4 bits each byte holds two indices, so 0x10, 0x10 give 1, 0, 1 for width 3, and the last
    // half byte is padding.
    PngFixture palette4;
    palette4.width = 3;
    palette4.colorType = PNG_COLOR_TYPE_PALETTE;
    palette4.bitDepth = 4;
    palette4.palette = {0x112233, 0x445566};
    palette4.pixels = {0x10, 0x10};
    PngFixture palette2Alpha = palette4;
    palette2Alpha.bitDepth = 2;
    // Entry 0 gets alpha 7; 0x44 at 2 bits is 01 00 01 00, so the three pixels are 1, 0, 1 and
    // only the middle one is translucent.
    palette2Alpha.transparency = {7};
    palette2Alpha.pixels = {0x44};
    PngFixture grey1;
    grey1.width = 4;
    grey1.colorType = PNG_COLOR_TYPE_GRAY;
    grey1.bitDepth = 1;
    // 0xA0 is 1010 0000, which gives 255, 0, 255, 0 for four pixels at 1 bit.
    grey1.pixels = {0xA0};
    PngFixture grey16Alpha;
    grey16Alpha.width = 2;
    grey16Alpha.colorType = PNG_COLOR_TYPE_GRAY;
    grey16Alpha.bitDepth = 16;
    // Grey 0x1234 is the transparent value, so the first pixel gets alpha 0 and 0xABCD stays
    // opaque.
    grey16Alpha.transparency = {0x1234};
    grey16Alpha.pixels = {0x12, 0x34, 0xAB, 0xCD};
    const Case cases[] = {
        {"4-bit palette",
         palette4,
         SurfaceFormat::B8G8R8,
         {0x44, 0x55, 0x66, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}},
        {"2-bit palette with transparency",
         palette2Alpha,
         SurfaceFormat::A8B8G8R8,
         {0x44, 0x55, 0x66, 255, 0x11, 0x22, 0x33, 7, 0x44, 0x55, 0x66, 255}},
        {"1-bit grey", grey1, SurfaceFormat::L8, {255, 0, 255, 0}},
        // 16 bits with a transparent colour gain an alpha channel, cut to 8 bits.
        {"16-bit grey with transparency", grey16Alpha, SurfaceFormat::A8L8, {0x12, 0, 0xAB, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        lang::Ptr<img::ImageReader> reader = openImage(test::makePng(c.fixture), io::PNG);
        EXPECT_EQ(c.format, reader->getFormat());
        EXPECT_EQ(c.expected, readLevel(*reader, c.format));
    }
}

TEST(ImageReaderPNG, SixteenBitChannelsKeepTheirHighByte)
{
    PngFixture s;
    s.width = 2;
    s.height = 1;
    s.colorType = PNG_COLOR_TYPE_RGB;
    s.bitDepth = 16;
    // 0x10FF comes out as 0x10: the low byte is dropped rather than rounded, because rounding
    // 0x10FF / 257 would give 0x11.
    s.pixels = {0x10, 0xFF, 0x20, 0x00, 0x30, 0x80, 0xF0, 0x01, 0xE0, 0x02, 0xD0, 0x03};
    lang::Ptr<img::ImageReader> reader = openImage(test::makePng(s), io::PNG);
    EXPECT_EQ(SurfaceFormat::B8G8R8, reader->getFormat());
    EXPECT_EQ((Bytes{0x10, 0x20, 0x30, 0xF0, 0xE0, 0xD0}), readLevel(*reader, SurfaceFormat::B8G8R8));
}

TEST(ImageReaderPNG, InterlacedImageGivesTheSamePixels)
{
    PngFixture s = rgbImage(13, 11);
    // 13 x 11 is not a multiple of the 8 x 8 interlace grid, so several passes have partial rows
    // and columns.
    s.interlaced = true;
    EXPECT_EQ(s.pixels, readImage(test::makePng(s), io::PNG, SurfaceFormat::B8G8R8));
}

TEST(ImageReaderPNG, BrokenFilesThrowTheirMessage)
{
    struct Case
    {
        const char* name;
        Bytes file;
        std::string message;
    };
    const Bytes good = test::makePng(rgbImage(8, 8));
    // An offset points at a chunk's length field: the type follows at +4, the data at +8, and the
    // CRC right after the data; 0 is rejected because the signature fills the first 8 bytes.
    const size_t idat = test::pngChunkOffset(good, "IDAT");
    const size_t ihdr = test::pngChunkOffset(good, "IHDR");
    ASSERT_NE(0u, idat);
    Bytes idatCrc = good;
    // Only the low 16 bits of the big-endian length are read, which holds while this small image's
    // IDAT stays under 64 KiB.
    const size_t idatLength = static_cast<size_t>(good[idat + 2]) << 8 | good[idat + 3];
    idatCrc[idat + 8 + idatLength] ^= 0x55;
    Bytes ihdrCrc = good;
    // IHDR always has 13 data bytes, so +8 +13 is the first byte of its CRC.
    ihdrCrc[ihdr + 8 + 13] ^= 0x01;
    Bytes idatData = good;
    idatData[idat + 8 + idatLength / 2] ^= 0xFF;
    Bytes signature = good;
    signature[3] = 'X';
    // Keeps 12 bytes of IDAT data: 20 past the chunk start, minus its 8 bytes of length and type.
    const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(idat + 20));
    const Bytes noData(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(idat));
    PngFixture wide;
    wide.width = 20000;
    wide.colorType = PNG_COLOR_TYPE_GRAY;
    wide.bitDepth = 1;
    // 20000 pixels at 1 bit take 2500 bytes, so the row itself is small, yet the width is refused.
    wide.pixels = Bytes(2500, 0);

    const std::string failed = "PNG " + STREAM + " reading failed";
    // The five-byte file falls short of the 8-byte signature that the reader asks for first.
    const Case cases[] = {
        {"IDAT CRC", idatCrc, failed},
        {"IHDR CRC", ihdrCrc, failed},
        {"IDAT data", idatData, failed},
        {"cut inside IDAT", cut, failed},
        {"cut before IDAT", noData, failed},
        {"signature", signature, "png_check_sig failed while loading \"" + STREAM + "\". File is not png?"},
        {"shorter than a signature", Bytes(good.begin(), good.begin() + 5),
         "Failed to read 8 bytes from " + STREAM},
        {"too wide", test::makePng(wide), "Invalid image size 20000 x 1 in " + STREAM},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        expectThrows([&] { readAll(c.file, io::PNG); }, Thrown::IO, c.message);
    }
}
