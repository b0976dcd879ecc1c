/*
 * Checks how the image readers handle streams that fail, give no length, or return fewer bytes
 * than asked. ThrowingStream serves a file up to a byte limit and then throws; a limit past the
 * file's end lets the reader run to the real end. ShortReadStream hands out the bytes a few at a
 * time. A failure must come back as the reader's IO exception with its message, and short reads
 * must yield the same levels as a whole stream.
 */
#include "ImageTestSupport.h"

#include "io/FileFormat.h"

#include <random>

using namespace imgtest;

namespace
{

// Noise does not compress: a 128 x 128 JPEG of it is far larger than the
// 4096 bytes of one read, so a failure can hit the middle of the scan.
Bytes noisyJpeg()
{
    // A fixed seed keeps the noise, and with it the file sizes and failure points, the same on
    // every run.
    std::mt19937 random(7);
    test::JpegFixture s;
    s.width = 128;
    s.height = 128;
    s.pixels.resize(128 * 128 * 3);
    for (uint8_t& b : s.pixels)
        b = static_cast<uint8_t>(random());
    return test::makeJpeg(s);
}

// The same noise at 64 x 64; the PNG image data case cuts it at half its encoded size.
Bytes noisyPng()
{
    std::mt19937 random(7);
    test::PngFixture s;
    s.width = 64;
    s.height = 64;
    s.pixels.resize(64 * 64 * 3);
    for (uint8_t& b : s.pixels)
        b = static_cast<uint8_t>(random());
    return test::makePng(s);
}

} // namespace

// The stream's exception is caught before it can unwind through libjpeg or
// libpng, and comes back as the reader's own failure.
TEST(ImageReader, StreamFailuresInsideTheDecodersBecomeTheReadersException)
{
    struct Case
    {
        const char* name;
        Bytes file;
        int fileFormat;
        size_t limit;
        std::string message;
    };
    const Bytes jpeg = noisyJpeg();
    const Bytes png = noisyPng();
    // The JPEG scan case stops at 2 x 4096 bytes, which has to fall inside the file.
    ASSERT_GT(jpeg.size(), 2 * 4096u);
    // A limit of 20 stops a PNG past its 8-byte signature, inside the IHDR chunk.
    const Case cases[] = {
        {"JPEG header", jpeg, io::JPG, 100, "JPEG ThrowingStream reading failed"},
        {"JPEG scan", jpeg, io::JPG, 2 * 4096, "JPEG ThrowingStream reading failed"},
        {"PNG header", png, io::PNG, 20, "PNG ThrowingStream reading failed"},
        {"PNG image data", png, io::PNG, png.size() / 2, "PNG ThrowingStream reading failed"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        lang::Ptr<io::InputStream> stream(new ThrowingStream(c.file, c.limit));
        expectThrows([&] { readAll(stream.get(), c.fileFormat); }, Thrown::IO, c.message);
    }
}

TEST(ImageReader, StreamsOfUnknownLengthAreReadToTheirEnd)
{
    struct Case
    {
        const char* name;
        Bytes file;
        int fileFormat;
    };
    test::Pvr3Fixture pvr;
    pvr.width = 8;
    pvr.height = 8;
    pvr.mips = 4;
    // 32 bytes for the 8 x 8 level, then 8 bytes for each of the three smaller levels.
    pvr.data = test::pattern(32 + 8 + 8 + 8);
    const Case cases[] = {
        {"JPEG", noisyJpeg(), io::JPG},
        {"PNG", noisyPng(), io::PNG},
        {"PVR", test::makePvr3(pvr), io::PVR},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The limit lies 4096 bytes past the end, so the stream never throws and each reader has
        // to stop at the data's real end.
        lang::Ptr<io::InputStream> stream(new ThrowingStream(c.file, c.file.size() + 4096));
        readAll(stream.get(), c.fileFormat);
    }
    // Without a length to check first, a short level fails on its read.
    Bytes cut = test::makePvr3(pvr);
    // Dropping the last byte cuts the final 8-byte level short.
    cut.resize(cut.size() - 1);
    lang::Ptr<io::InputStream> stream(new ThrowingStream(cut, cut.size() + 4096));
    expectThrows([&] { readAll(stream.get(), io::PVR); }, Thrown::IO,
                 "Failed to read 8 bytes from ThrowingStream");
}

TEST(ImageReader, ShortReadsAreReadToTheCount)
{
    struct Case
    {
        const char* name;
        Bytes file;
        int fileFormat;
    };
    test::BmpFixture bmp;
    bmp.width = 3;
    bmp.height = 2;
    bmp.bitsPerPixel = 8;
    bmp.coloursUsed = 2;
    bmp.palette = {0x102030, 0x405060};
    bmp.gap = 5;
    // Each 3-pixel row of 8-bit indices is padded to 4 bytes, so two rows take 8 bytes.
    bmp.pixels = {0, 1, 0, 0, 1, 0, 1, 0};
    test::TgaFixture tga;
    tga.imageType = 10;
    tga.width = 4;
    tga.height = 2;
    tga.id = {'i', 'd'};
    // In these run-length packets, 0x81 repeats pixel 1, 2, 3 twice, 0x01 gives two raw pixels,
    // and 0x83 repeats 9, 9, 9 four times: 8 pixels for 4 x 2.
    tga.pixels = {0x81, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9, 0x83, 9, 9, 9};
    test::TgaFixture mapped;
    mapped.colourMapType = 1;
    mapped.imageType = 1;
    // Three 24-bit entries make a 9-byte colour map, which the pixels index as 2, 0, 1.
    mapped.mapLength = 3;
    mapped.mapEntryBits = 24;
    mapped.depth = 8;
    mapped.width = 3;
    mapped.colourMap = test::pattern(9, 40);
    mapped.pixels = {2, 0, 1};
    test::Pvr3Fixture pvr;
    pvr.width = 8;
    pvr.height = 8;
    pvr.mips = 4;
    // With metadata, the reader also has to skip bytes across short reads, not only read them.
    pvr.metadataSize = 11;
    pvr.data = test::pattern(32 + 8 + 8 + 8);
    test::PvrLegacyFixture legacy;
    legacy.data = test::pattern(64);
    const Case cases[] = {
        {"BMP", test::makeBmp(bmp), io::BMP},
        {"TGA run-length", test::makeTga(tga), io::TGA},
        {"TGA colour map", test::makeTga(mapped), io::TGA},
        {"JPEG", noisyJpeg(), io::JPG},
        {"PNG", noisyPng(), io::PNG},
        {"PVR", test::makePvr3(pvr), io::PVR},
        {"legacy PVR", test::makePvrLegacy(legacy), io::PVR},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The same file read from a whole stream gives the reference levels.
        const Bytes whole = readLevels(streamOf(c.file).get(), c.fileFormat);
        lang::Ptr<io::InputStream> trickle(new ShortReadStream(c.file));
        EXPECT_EQ(whole, readLevels(trickle.get(), c.fileFormat));
    }
    // The end of the stream still ends a read short.
    Bytes cut = test::makePvr3(pvr);
    // Cut by one byte, the last 8-byte level cannot be completed, however the bytes are handed
    // out.
    cut.resize(cut.size() - 1);
    lang::Ptr<io::InputStream> trickle(new ShortReadStream(cut));
    expectThrows([&] { readAll(trickle.get(), io::PVR); }, Thrown::IO,
                 "Failed to read 8 bytes from ShortReadStream");
}
