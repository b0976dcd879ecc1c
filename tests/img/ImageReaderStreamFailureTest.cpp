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
    std::mt19937 random(7);
    test::JpegFixture s;
    s.width = 128;
    s.height = 128;
    s.pixels.resize(128 * 128 * 3);
    for (uint8_t& b : s.pixels)
        b = static_cast<uint8_t>(random());
    return test::makeJpeg(s);
}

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
    ASSERT_GT(jpeg.size(), 2 * 4096u);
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
    pvr.data = test::pattern(32 + 8 + 8 + 8);
    const Case cases[] = {
        {"JPEG", noisyJpeg(), io::JPG},
        {"PNG", noisyPng(), io::PNG},
        {"PVR", test::makePvr3(pvr), io::PVR},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        lang::Ptr<io::InputStream> stream(new ThrowingStream(c.file, c.file.size() + 4096));
        readAll(stream.get(), c.fileFormat);
    }
    // Without a length to check first, a short level fails on its read.
    Bytes cut = test::makePvr3(pvr);
    cut.resize(cut.size() - 1);
    lang::Ptr<io::InputStream> stream(new ThrowingStream(cut, cut.size() + 4096));
    expectThrows([&] { readAll(stream.get(), io::PVR); }, Thrown::IO,
                 "Failed to read 8 bytes from ThrowingStream");
}
