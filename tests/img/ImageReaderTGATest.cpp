/*
 * Checks how img::ImageReader decodes TGA files, using files built by test::makeTga from a
 * TgaFixture in which each case changes a few header fields. Each test compares the reported
 * surface format, the palette and the decoded rows against bytes worked out by hand. twoByTwo is
 * the 2 x 2, 24-bit baseline that most cases start from and then alter. readLevel and readImage
 * from the support header decode a single level, and expectThrows compares the IOException text
 * for files that are malformed. The cases sit in tables, and SCOPED_TRACE names the case that
 * fails.
 */
#include "ImageTestSupport.h"

#include "io/FileFormat.h"

using namespace imgtest;
using gfx::SurfaceFormat;
using test::TgaFixture;

namespace
{

// 2 x 2 true colour, rows as stored: (1, 2, 3) (4, 5, 6), then (7, 8, 9) (10, 11, 12).
TgaFixture twoByTwo()
{
    TgaFixture s;
    s.width = 2;
    s.height = 2;
    s.depth = 24;
    // Twelve consecutive bytes starting at 1, three per pixel for the four pixels that 2 x 2 at
    // depth 24 needs.
    s.pixels = test::pattern(12, 1);
    return s;
}

} // namespace

TEST(ImageReaderTGA, RowsAreFlippedUnlessStoredTopDown)
{
    struct Case
    {
        const char* name;
        int descriptor;
        Bytes expected;
    };
    // With descriptor 0x00 the first stored row is the bottom row, so the output begins with the
    // second stored row (7..12). With 0x20 the stored order is kept.
    const Case cases[] = {
        {"bottom-up", 0x00, {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}},
        {"top-down", 0x20, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TgaFixture s = twoByTwo();
        s.descriptor = c.descriptor;
        lang::Ptr<img::ImageReader> reader = openImage(test::makeTga(s), io::TGA);
        // Row order does not change the reported format; depth 24 is R8G8B8 either way.
        EXPECT_EQ(SurfaceFormat::R8G8B8, reader->getFormat());
        EXPECT_EQ(c.expected, readLevel(*reader, SurfaceFormat::R8G8B8));
    }
}

TEST(ImageReaderTGA, PixelFormatFollowsDepthAndImageType)
{
    struct Case
    {
        const char* name;
        int imageType;
        int depth;
        SurfaceFormat format;
    };
    const Case cases[] = {
        {"colour-mapped", 1, 8, SurfaceFormat::P8},
        {"16 bits", 2, 16, SurfaceFormat::R5G5B5},
        {"24 bits", 2, 24, SurfaceFormat::R8G8B8},
        {"32 bits", 2, 32, SurfaceFormat::A8R8G8B8},
        {"grey", 3, 8, SurfaceFormat::L8},
        {"grey with alpha", 3, 16, SurfaceFormat::A8L8},
        {"grey, run-length", 11, 8, SurfaceFormat::L8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TgaFixture s;
        s.imageType = c.imageType;
        s.depth = c.depth;
        // Pixel data is sized for one pixel. An uncompressed image gets depth / 8 bytes, and a
        // run-length one (type above 8) gets one packet header byte more, so the 8-bit run-length
        // case gets {0, 0}.
        s.pixels = c.imageType > 8 ? Bytes(1 + c.depth / 8, 0) : Bytes(static_cast<size_t>(c.depth / 8), 0);
        lang::Ptr<img::ImageReader> reader = openImage(test::makeTga(s), io::TGA);
        EXPECT_EQ(c.format, reader->getFormat());
    }
}

TEST(ImageReaderTGA, GreyImagesKeepTheirLevels)
{
    TgaFixture s;
    s.imageType = 3;
    s.depth = 8;
    s.width = 3;
    s.descriptor = 0x20;
    s.pixels = {0, 128, 255};
    lang::Ptr<img::ImageReader> reader = openImage(test::makeTga(s), io::TGA);
    // A grey image has no colour map, so no palette format is reported.
    EXPECT_EQ(SurfaceFormat::UNKNOWN, reader->getPaletteFormat());
    // Each grey level is spread to all three colour bytes with alpha 255, so 128 becomes 128, 128,
    // 128, 255. Top-down storage keeps the three pixels in stored order.
    EXPECT_EQ((Bytes{0, 0, 0, 255, 128, 128, 128, 255, 255, 255, 255, 255}),
              readLevel(*reader, SurfaceFormat::A8R8G8B8));
}

TEST(ImageReaderTGA, ColourMapBecomesThePalette)
{
    struct Case
    {
        const char* name;
        int entryBits;
        Bytes colourMap;
        Bytes palette; // the first two entries, R, G, B, A
    };
    // Map entries are stored B, G, R(, A) and come out as R, G, B, A. For 16 and 15 bits the
    // little-endian word is split into 5-bit fields: 0x4210 has 16 in each field, which widens to
    // 132.
    const Case cases[] = {
        {"24-bit entries",
         24,
         {0x30, 0x20, 0x10, 0x60, 0x50, 0x40},
         {0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 0}},
        {"32-bit entries",
         32,
         {0x30, 0x20, 0x10, 0x80, 0x60, 0x50, 0x40, 0x90},
         {0x10, 0x20, 0x30, 0x80, 0x40, 0x50, 0x60, 0x90}},
        // X1R5G5B5: 0x7C00 is red, 0x03E0 green; 0x8000 (the X bit) does not count.
        {"16-bit entries", 16, {0x00, 0xFC, 0xE0, 0x03}, {255, 0, 0, 0, 0, 255, 0, 0}},
        {"15-bit entries", 15, {0x1F, 0x00, 0x10, 0x42}, {0, 0, 255, 0, 132, 132, 132, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TgaFixture s;
        s.colourMapType = 1;
        s.imageType = 1;
        s.mapLength = 2;
        s.mapEntryBits = c.entryBits;
        s.colourMap = c.colourMap;
        s.depth = 8;
        s.width = 2;
        // Pixel 0 uses entry 1 and pixel 1 uses entry 0, so the expected row lists the second
        // entry (palette[4..6]) before the first.
        s.pixels = {1, 0};
        lang::Ptr<img::ImageReader> reader = openImage(test::makeTga(s), io::TGA);
        EXPECT_EQ(SurfaceFormat::P8, reader->getFormat());
        EXPECT_EQ(SurfaceFormat::X8B8G8R8, reader->getPaletteFormat());
        const uint8_t* palette = reader->getPalette();
        // Two entries of four bytes each.
        EXPECT_EQ(c.palette, Bytes(palette, palette + 8));
        // X8B8G8R8 entries convert to opaque pixels, B, G, R, A in memory.
        const Bytes pixels = readLevel(*reader, SurfaceFormat::A8R8G8B8);
        EXPECT_EQ((Bytes{c.palette[6], c.palette[5], c.palette[4], 255, c.palette[2], c.palette[1],
                         c.palette[0], 255}),
                  pixels);
    }
}

TEST(ImageReaderTGA, IdFieldIsSkipped)
{
    TgaFixture s = twoByTwo();
    // The five id bytes follow the header. The result equals the plain bottom-up twoByTwo output,
    // which shows that they were skipped and not taken as pixels.
    s.id = test::pattern(5, 0xA0);
    EXPECT_EQ((Bytes{7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}),
              readImage(test::makeTga(s), io::TGA, SurfaceFormat::R8G8B8));
}

TEST(ImageReaderTGA, RunLengthPacketsEndAtTheRowEnd)
{
    struct Case
    {
        const char* name;
        Bytes packets; // two rows of 3 grey pixels, stored top-down
        Bytes expected;
    };
    // A header with the high bit set repeats one pixel (low 7 bits + 1) times; without it, that
    // many literal pixels follow. In "mixed packets", 0x00 is one literal, 0x81 repeats 2 twice,
    // and 0x82 fills the second row with three 3s.
    const Case cases[] = {
        // A repeat of 5 gives the row its 3 pixels; the next row starts with the next packet.
        {"repeat cut", {0x84, 7, 0x02, 1, 2, 3}, {7, 7, 7, 1, 2, 3}},
        // 5 literal pixels: the 2 past the row are read and dropped.
        {"literal cut", {0x04, 1, 2, 3, 4, 5, 0x82, 9}, {1, 2, 3, 9, 9, 9}},
        {"mixed packets", {0x00, 1, 0x81, 2, 0x82, 3}, {1, 2, 2, 3, 3, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TgaFixture s;
        s.imageType = 11;
        s.depth = 8;
        s.width = 3;
        s.height = 2;
        // Top-down storage keeps both rows in stored order, so the expected bytes read in packet
        // order.
        s.descriptor = 0x20;
        s.pixels = c.packets;
        EXPECT_EQ(c.expected, readImage(test::makeTga(s), io::TGA, SurfaceFormat::L8));
    }
}

TEST(ImageReaderTGA, RunLengthTrueColourPixels)
{
    TgaFixture s;
    s.imageType = 10;
    s.depth = 32;
    s.width = 2;
    s.height = 1;
    // 0x81 repeats the single 4-byte pixel twice, filling the width of 2. The four stored bytes
    // pass through unchanged into A8R8G8B8.
    s.pixels = {0x81, 1, 2, 3, 4};
    EXPECT_EQ((Bytes{1, 2, 3, 4, 1, 2, 3, 4}), readImage(test::makeTga(s), io::TGA, SurfaceFormat::A8R8G8B8));
}

TEST(ImageReaderTGA, MalformedFilesThrowTheirMessage)
{
    struct Case
    {
        const char* name;
        void (*change)(TgaFixture&);
        std::string message;
    };
    // Several unrelated header faults (map type, depth, interleave) all produce this one message.
    const std::string bits = "Invalid bits per pixel in " + STREAM;
    const Case cases[] = {
        {"colour-map type 2", [](TgaFixture& s) { s.colourMapType = 2; }, bits},
        {"12 bits", [](TgaFixture& s) { s.depth = 12; }, bits},
        {"interleaved", [](TgaFixture& s) { s.descriptor = 0x40; }, bits},
        {"0 bits", [](TgaFixture& s) { s.depth = 0; }, bits},
        {"40 bits", [](TgaFixture& s) { s.depth = 40; }, bits},
        {"run-length, 0 bits",
         [](TgaFixture& s)
         {
             s.imageType = 10;
             s.depth = 0;
         },
         "RLE Targa (" + STREAM + ") not supported with 4-bit images"},
        {"map of 300", [](TgaFixture& s) { s.mapLength = 300; }, "Invalid color map length in " + STREAM},
        {"map from index 1",
         [](TgaFixture& s)
         {
             s.mapFirst = 1;
             s.mapLength = 1;
         },
         "Invalid color map length in " + STREAM},
        {"map type 1, no entries", [](TgaFixture& s) { s.colourMapType = 1; },
         "Invalid color map type in " + STREAM},
        {"map of 8-bit entries",
         [](TgaFixture& s)
         {
             s.colourMapType = 1;
             s.mapLength = 2;
             s.mapEntryBits = 8;
             s.colourMap = {1, 2};
         },
         "Invalid color map entry size in " + STREAM},
        {"map cut",
         [](TgaFixture& s)
         {
             s.colourMapType = 1;
             s.mapLength = 256;
             s.mapEntryBits = 24;
             // The expected message counts 256 entries of 3 bytes, 768 bytes, asked for in a
             // single read that the data cannot satisfy.
             s.pixels.clear();
         },
         "Failed to read 768 bytes from " + STREAM},
        {"zero width", [](TgaFixture& s) { s.width = 0; }, "Invalid image size 0 x 2 in " + STREAM},
        {"too high", [](TgaFixture& s) { s.height = 20000; }, "Invalid image size 2 x 20000 in " + STREAM},
        {"rows cut", [](TgaFixture& s) { s.pixels.resize(8); }, "Failed to read 6 bytes from " + STREAM},
        {"packets cut",
         [](TgaFixture& s)
         {
             s.imageType = 10;
             s.pixels = {0x01, 1, 2, 3};
         },
         "Failed to read 6 bytes from " + STREAM},
        {"no packet",
         [](TgaFixture& s)
         {
             s.imageType = 10;
             s.pixels.clear();
         },
         "Failed to read 1 bytes from " + STREAM},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every case starts from the valid baseline and changes only what its lambda sets. In
        // "rows cut", 8 of 12 bytes cover the first 6-byte row, so the second row's 6-byte read
        // fails.
        TgaFixture s = twoByTwo();
        c.change(s);
        expectThrows([&] { readAll(test::makeTga(s), io::TGA); }, Thrown::IO, c.message);
    }
}
