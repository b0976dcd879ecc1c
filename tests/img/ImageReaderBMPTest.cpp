/*
 * Tests the BMP path of img::ImageReader, plus a few checks that hold for any format. Each test
 * builds a BMP in memory with test::makeBmp from a BmpFixture and opens it with openImage. It then
 * reads the pixels with readLevel or readImage, or expects an exception with its exact text via
 * expectThrows. The expected bytes show that BMP rows are stored bottom row first but handed out
 * top row first, and that row padding is dropped. A reader hands out its one surface once, so a
 * test that reads twice opens a second reader.
 */
#include "ImageTestSupport.h"

#include "io/FileFormat.h"

using namespace imgtest;
using gfx::SurfaceFormat;
using test::BmpFixture;

namespace
{

// A 2 x 2 24-bit image: stored bottom row first, each row 6 bytes of pixels
// (B, G, R) and 2 of padding.
BmpFixture twoByTwo()
{
    // Stored rows are bottom {1..6} then top {7..12}, each padded from 6 to 8 bytes so that a row
    // fills whole 4-byte words.
    BmpFixture s;
    s.width = 2;
    s.height = 2;
    s.bitsPerPixel = 24;
    s.pixels = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    return s;
}

// Entry i is grey i x step.
std::vector<uint32_t> greyRamp(int count, uint32_t step = 1)
{
    // Multiplying by 0x010101 puts the same value in all three colour bytes; with step 0x11, entry
    // 3 is 0x333333.
    std::vector<uint32_t> palette;
    for (int i = 0; i < count; ++i)
        palette.push_back(static_cast<uint32_t>(i) * step * 0x010101);
    return palette;
}

} // namespace

TEST(ImageReaderBMP, HandsOutTopRowFirstAndDropsRowPadding)
{
    lang::Ptr<img::ImageReader> reader = openImage(test::makeBmp(twoByTwo()), io::BMP);
    EXPECT_EQ(2, reader->getWidth());
    EXPECT_EQ(2, reader->getHeight());
    // A 24-bit file has no palette, so the palette format is UNKNOWN.
    EXPECT_EQ(SurfaceFormat::R8G8B8, reader->getFormat());
    EXPECT_EQ(SurfaceFormat::UNKNOWN, reader->getPaletteFormat());
    EXPECT_EQ(1, reader->getMipLevels());
    EXPECT_EQ(1, reader->getSurfaceCount());

    // The second stored row comes out first and both padding pairs are gone; the colour bytes keep
    // their stored order.
    EXPECT_EQ((Bytes{7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}), readLevel(*reader, SurfaceFormat::R8G8B8));
    // After the only level has been read, the level index has moved on to 1.
    EXPECT_EQ(1, reader->getLevelIndex());
}

TEST(ImageReaderBMP, ConvertsRowsIntoTheAskedFormatAndPitch)
{
    lang::Ptr<img::ImageReader> reader = openImage(test::makeBmp(twoByTwo()), io::BMP);
    // A wider pitch than the row: the bytes between rows stay untouched.
    Bytes out(2 * 12, 0xCD);
    // Pitch 12 is 8 bytes of A8R8G8B8 pixels plus 4 spare bytes. Each pixel gains a 255 alpha
    // byte, and the spare bytes keep 0xCD.
    reader->readSurface(out.data(), 12, 2, 2, SurfaceFormat::A8R8G8B8, nullptr, SurfaceFormat::UNKNOWN);
    const Bytes expected = {7, 8, 9, 255, 10, 11, 12, 255, 0xCD, 0xCD, 0xCD, 0xCD,
                            1, 2, 3, 255, 4,  5,  6,  255, 0xCD, 0xCD, 0xCD, 0xCD};
    EXPECT_EQ(expected, out);
}

TEST(ImageReaderBMP, FourBitRowsAreWholeWordsWithTheHighNibbleFirst)
{
    BmpFixture s;
    s.width = 9;
    s.height = 1;
    s.bitsPerPixel = 4;
    // Palette entries are 0x000000, 0x111111, ... 0xFFFFFF, so index n reads as grey n x 0x11.
    s.palette = greyRamp(16, 0x11);
    // 9 pixels take 5 bytes; the row is stored as 8.
    s.pixels = {0x01, 0x23, 0x45, 0x67, 0x8F, 0xAA, 0xAA, 0xAA};
    ASSERT_EQ(8, test::bmpRowBytes(9, 4));
    lang::Ptr<img::ImageReader> reader = openImage(test::makeBmp(s), io::BMP);
    EXPECT_EQ(SurfaceFormat::P4, reader->getFormat());
    EXPECT_EQ(SurfaceFormat::X8B8G8R8, reader->getPaletteFormat());

    // The packed read copies the fifth byte whole, including the low nibble F that no pixel uses.
    EXPECT_EQ((Bytes{0x01, 0x23, 0x45, 0x67, 0x8F}), readLevel(*reader, SurfaceFormat::P4));

    // A second reader is opened because the first has already handed out its single level.
    reader = openImage(test::makeBmp(s), io::BMP);
    // Converting to L8 looks up each of the 9 indices; the unused nibble yields no pixel.
    EXPECT_EQ((Bytes{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}),
              readLevel(*reader, SurfaceFormat::L8));
}

TEST(ImageReaderBMP, PaletteIsReadAsRedGreenBlueAndTheIndicesCopiedUnchanged)
{
    BmpFixture s;
    s.width = 3;
    s.height = 1;
    s.bitsPerPixel = 8;
    // The integers are written as 0xRRGGBB. The reader's palette holds red, green and blue, then a
    // zero byte. The fourth entry, past coloursUsed, reads as zeros.
    s.palette = {0x102030, 0x405060, 0x708090};
    s.coloursUsed = 3;
    s.pixels = {2, 0, 1, 0};
    lang::Ptr<img::ImageReader> reader = openImage(test::makeBmp(s), io::BMP);
    const uint8_t* palette = reader->getPalette();
    EXPECT_EQ((Bytes{0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 0, 0x70, 0x80, 0x90, 0, 0, 0, 0, 0}),
              Bytes(palette, palette + 16));
    // The indices are copied as stored, and the fourth, padding byte is dropped.
    EXPECT_EQ((Bytes{2, 0, 1}), readLevel(*reader, SurfaceFormat::P8));
}

TEST(ImageReaderBMP, EightBitsWithNoColourCountReadAll256Entries)
{
    BmpFixture s;
    s.width = 4;
    s.height = 1;
    s.bitsPerPixel = 8;
    // A colour count of 0 means a full 256-entry palette. Index 200 reads back as grey 200 only if
    // all entries were loaded.
    s.coloursUsed = 0;
    s.palette = greyRamp(256);
    s.pixels = {0, 200, 255, 17};
    EXPECT_EQ((Bytes{0, 200, 255, 17}), readImage(test::makeBmp(s), io::BMP, SurfaceFormat::L8));
}

TEST(ImageReaderBMP, CoreHeaderHasThreeBytePaletteEntries)
{
    BmpFixture s;
    // A 12-byte header means 3-byte palette entries. If they were read at a 4-byte stride, indices
    // 9 and 250 would not come back as greys 9 and 250.
    s.headerSize = 12;
    s.width = 2;
    s.height = 1;
    s.bitsPerPixel = 8;
    s.palette = greyRamp(256);
    s.pixels = {9, 250, 0, 0};
    lang::Ptr<img::ImageReader> reader = openImage(test::makeBmp(s), io::BMP);
    EXPECT_EQ(SurfaceFormat::P8, reader->getFormat());
    EXPECT_EQ((Bytes{9, 250}), readLevel(*reader, SurfaceFormat::L8));
}

TEST(ImageReaderBMP, PixelFormatFollowsBitsPerPixel)
{
    struct Case
    {
        const char* name;
        int headerSize;
        int bitsPerPixel;
        SurfaceFormat format;
    };
    // Both 40- and 64-byte headers give the same 32-bit format, and the 12-byte header gives the
    // same 24-bit format as the 40-byte one.
    const Case cases[] = {
        {"16 bits", 40, 16, SurfaceFormat::R5G5B5},
        {"24 bits", 40, 24, SurfaceFormat::R8G8B8},
        {"32 bits", 40, 32, SurfaceFormat::X8R8G8B8},
        {"32 bits, 64-byte header", 64, 32, SurfaceFormat::X8R8G8B8},
        {"24 bits, core header", 12, 24, SurfaceFormat::R8G8B8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BmpFixture s;
        s.headerSize = c.headerSize;
        s.width = 3;
        s.height = 2;
        s.bitsPerPixel = c.bitsPerPixel;
        // Two stored rows of a patterned byte sequence. For 3 pixels at 24 bits a row is 9 bytes,
        // padded to 12.
        s.pixels = test::pattern(static_cast<size_t>(test::bmpRowBytes(3, c.bitsPerPixel)) * 2);
        lang::Ptr<img::ImageReader> reader = openImage(test::makeBmp(s), io::BMP);
        EXPECT_EQ(c.format, reader->getFormat());
        const Bytes pixels = readLevel(*reader, c.format);
        // The top row is the second stored row.
        const int rowBytes = test::bmpRowBytes(3, c.bitsPerPixel);
        // The asked format equals the reader's own format, so no conversion happens. The first
        // output byte must then be the first byte of the second stored row.
        EXPECT_EQ(s.pixels[static_cast<size_t>(rowBytes)], pixels[0]);
    }
}

TEST(ImageReaderBMP, SkipsBytesUpToThePixelDataOffset)
{
    BmpFixture s = twoByTwo();
    // Adds 37 bytes between the headers and the pixels; the reader must follow the data offset
    // rather than read straight on.
    s.gap = 37;
    EXPECT_EQ((Bytes{7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}),
              readImage(test::makeBmp(s), io::BMP, SurfaceFormat::R8G8B8));
}

TEST(ImageReaderBMP, MalformedFilesThrowTheirMessage)
{
    struct Case
    {
        const char* name;
        Bytes file;
        std::string message;
    };
    // Each malformed case starts from the valid 2 x 2 file and changes one field.
    auto edit = [](void (*change)(BmpFixture&))
    {
        BmpFixture s = twoByTwo();
        change(s);
        return test::makeBmp(s);
    };
    const std::string header = "BMP " + STREAM + " header corrupted, ";
    Bytes badId = test::makeBmp(twoByTwo());
    // Changes the second byte of the two-byte file id.
    badId[1] = 'A';
    const Case cases[] = {
        {"id", badId, header + "id invalid"},
        {"header size 56", edit([](BmpFixture& s) { s.headerSize = 56; }), header + "header wrong size"},
        {"header size 8", edit([](BmpFixture& s) { s.headerSize = 8; }), header + "header wrong size"},
        {"header size 108", edit([](BmpFixture& s) { s.headerSize = 108; }), header + "header wrong size"},
        {"compression 3", edit([](BmpFixture& s) { s.compression = 3; }), header + "invalid compression (3)"},
        {"planes 2", edit([](BmpFixture& s) { s.planes = 2; }), header + "invalid planes (2)"},
        {"1 bit", edit([](BmpFixture& s) { s.bitsPerPixel = 1; }), header + "invalid bits per pixel (1)"},
        {"core header, 4 bits",
         edit(
             [](BmpFixture& s)
             {
                 s.headerSize = 12;
                 s.bitsPerPixel = 4;
             }),
         header + "invalid bits per pixel (4)"},
        {"300 colours",
         edit(
             [](BmpFixture& s)
             {
                 s.bitsPerPixel = 8;
                 s.coloursUsed = 300;
             }),
         header + "invalid no of used colors (300)"},
        {"top-down rows", edit([](BmpFixture& s) { s.height = -2; }), header + "invalid size (2 x -2)"},
        {"negative width", edit([](BmpFixture& s) { s.width = -2; }), header + "invalid size (-2 x 2)"},
        {"zero width", edit([](BmpFixture& s) { s.width = 0; }), header + "invalid size (0 x 2)"},
        {"too wide", edit([](BmpFixture& s) { s.width = 20000; }), header + "invalid size (20000 x 2)"},
        {"file header cut", Bytes{'B', 'M', 0, 0}, "Failed to read 14 bytes from " + STREAM},
        {"information header cut",
         []
         {
             Bytes file = test::makeBmp(twoByTwo());
             // Keeps 30 bytes: the 14-byte file header and 16 bytes of the 40-byte information
             // header. The failing read of 36 is the part of that header after its 4-byte size
             // field.
             file.resize(30);
             return file;
         }(),
         "Failed to read 36 bytes from " + STREAM},
        {"palette cut",
         []
         {
             BmpFixture s = twoByTwo();
             s.bitsPerPixel = 8;
             Bytes file = test::makeBmp(s);
             // With 8 bits and no colour count, the reader asks for 256 x 4 = 1024 palette bytes,
             // but only 10 follow the headers.
             file.resize(14 + 40 + 10);
             return file;
         }(),
         "Failed to read 1024 bytes from " + STREAM},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        expectThrows([&] { readAll(c.file, io::BMP); }, Thrown::IO, c.message);
    }
}

TEST(ImageReaderBMP, PixelDataCutShortFailsWhileReadingTheSurface)
{
    Bytes file = test::makeBmp(twoByTwo());
    // The headers stay whole, so opening succeeds. The failure comes only when the surface is
    // read, on one 8-byte stored row.
    file.resize(file.size() - 3);
    lang::Ptr<img::ImageReader> reader = openImage(file, io::BMP);
    expectThrows([&] { readLevel(*reader, SurfaceFormat::R8G8B8); }, Thrown::IO,
                 "Failed to read 8 bytes from " + STREAM);
}

TEST(ImageReader, RefusesFileFormatsItDoesNotRead)
{
    // Each id here is refused when the reader is opened, before any pixel is read.
    for (int id : {0, 4, 5, 7, 9, 12, 99, -1})
    {
        SCOPED_TRACE(id);
        expectThrows([&] { openImage(test::makeBmp(twoByTwo()), id); }, Thrown::IO,
                     "Unsupported image file format while reading " + STREAM);
    }
}

TEST(ImageReader, ReadingPastTheLastLevelOrAtAnotherSizeThrows)
{
    lang::Ptr<img::ImageReader> reader = openImage(test::makeBmp(twoByTwo()), io::BMP);
    Bytes out(64);
    // A 1 x 2 surface does not match the 2 x 2 image and throws. The full read that follows still
    // succeeds, so the refused call used up nothing; the read after that has no surface left.
    expectThrows(
        [&] { reader->readSurface(out.data(), 6, 1, 2, SurfaceFormat::R8G8B8, nullptr, SurfaceFormat()); },
        Thrown::GENERAL, "Surface 1 x 2 does not fit the image 2 x 2 of " + STREAM);
    readLevel(*reader, SurfaceFormat::R8G8B8);
    expectThrows([&] { readLevel(*reader, SurfaceFormat::R8G8B8); }, Thrown::GENERAL,
                 "No more surfaces to read in " + STREAM);
}

TEST(ImageReader, ReadFullyThrowsOnAShortRead)
{
    // The stream holds 3 bytes, one short of the 4 asked for.
    lang::Ptr<io::InputStream> stream = streamOf(Bytes{1, 2, 3});
    uint8_t bytes[4];
    expectThrows([&] { img::ImageReader::readFully(stream.get(), bytes, 4); }, Thrown::IO,
                 "Failed to read 4 bytes from " + STREAM);
}

TEST(ImageReader, KeepsTheStreamAliveAndReleasesItWithTheReader)
{
    const Bytes file = test::makeBmp(twoByTwo());
    lang::Ptr<io::InputStream> stream = streamOf(file);
    {
        // While the reader lives, it holds a second reference to the stream.
        lang::Ptr<img::ImageReader> reader(new img::ImageReader(stream.get(), io::BMP));
        EXPECT_EQ(2, stream->getRefCount());
    }
    EXPECT_EQ(1, stream->getRefCount());
    // Whether or not the PNG constructor throws, the reference count must be back to 1 afterwards.
    try
    {
        lang::Ptr<img::ImageReader> reader(new img::ImageReader(stream.get(), io::PNG));
    }
    catch (const io::IOException&)
    {
    }
    EXPECT_EQ(1, stream->getRefCount());
}
