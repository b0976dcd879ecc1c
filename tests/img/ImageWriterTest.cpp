/*
 * Tests img::ImageWriter::write for RAW, PNG and JPG. It checks the encoded bytes, decoded back
 * through img::ImageReader, and also the way the writer calls its output stream.
 * RecordingOutputStream logs the length of each write and can throw or write nothing on a chosen
 * write. This lets tests compare write sizes with JpegStreamDestination::BUFFER_SIZE and check
 * that stream failures reach the caller as the expected exception. gradient and noise build
 * A8B8G8R8 input that JPEG compresses well or badly, so small and large outputs are both
 * exercised.
 */
#include "ImageTestSupport.h"

#include "img/ImageWriter.h"
#include "img/JpegStreamDestination.h"
#include "io/ByteArrayOutputStream.h"
#include "io/FileFormat.h"
#include "io/OutputStream.h"

#include <stdexcept>
#include <vector>

using namespace imgtest;
using gfx::SurfaceFormat;

namespace
{

/// A leaf output stream that keeps what it is given, records the size of
/// every write, and can fail: throw on write number `throwOnWrite`, or write
/// nothing (returning 0) from write number `shortOnWrite` on.
class RecordingOutputStream : public io::OutputStream
{
public:
    // Writes are numbered from 1. The length is logged before either failure can happen, so a
    // throwing write is still counted; the exception test relies on writes.size() equalling
    // throwOnWrite.
    int write(const void* data, int length) override
    {
        const int number = static_cast<int>(writes.size()) + 1;
        writes.push_back(length);
        if (number == throwOnWrite)
            throw std::runtime_error("stream broke");
        // From shortOnWrite onward, nothing is kept and 0 is returned. 0 in either field turns
        // that failure off, since no write has number 0.
        if (shortOnWrite > 0 && number >= shortOnWrite)
            return 0;
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        this->bytes.insert(this->bytes.end(), bytes, bytes + length);
        return length;
    }
    std::string toString() const override { return "recording"; }

    Bytes bytes;
    std::vector<int> writes;
    int throwOnWrite = 0;
    int shortOnWrite = 0;
};

/// `width` x `height` A8B8G8R8 pixels (bytes R, G, B, A) of a smooth
/// gradient, which JPEG keeps close.
Bytes gradient(int width, int height)
{
    Bytes pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // x is scaled over 0..255 across the row, so width 32 gives 255 at x = 31. A width of
            // 1 divides by 1 rather than 0.
            pixels.push_back(static_cast<uint8_t>(x * 255 / (width > 1 ? width - 1 : 1)));
            pixels.push_back(static_cast<uint8_t>(y * 255 / (height > 1 ? height - 1 : 1)));
            pixels.push_back(128);
            pixels.push_back(255);
        }
    return pixels;
}

/// Noise, which JPEG cannot squeeze below a few blocks.
Bytes noise(int width, int height)
{
    Bytes pixels(static_cast<size_t>(width) * height * 4);
    // A fixed seed makes the noise the same on every run. Each byte takes bits 16..23 of the
    // linear congruential state.
    uint32_t state = 12345;
    for (uint8_t& b : pixels)
    {
        state = state * 1103515245u + 12345u;
        b = static_cast<uint8_t>(state >> 16);
    }
    return pixels;
}

/// The colour type byte of a PNG's header chunk.
int pngColourType(const Bytes& png)
{
    // A PNG begins with the 8-byte signature, then the header chunk's length and type, width,
    // height and bit depth, which puts the colour type at offset 25. Data too short to have it
    // gives -1.
    return png.size() > 25 ? png[25] : -1;
}

} // namespace

TEST(ImageWriter, RawWritesThePixelsUnchangedInOneWrite)
{
    const Bytes pixels = test::pattern(3 * 2 * 4, 1);
    RecordingOutputStream stream;
    img::ImageWriter::write(stream, io::RAW, pixels.data(), 3, 2, SurfaceFormat::A8B8G8R8);
    // 3 x 2 pixels of 4 bytes make 24 bytes, passed in one call.
    EXPECT_EQ(std::vector<int>{24}, stream.writes);
    EXPECT_EQ(pixels, stream.bytes);
}

TEST(ImageWriter, OtherFileFormatsAreRefusedBeforeWriting)
{
    struct Case
    {
        int fileFormat;
        const char* message;
    };
    // A number outside the known formats is named UNKNOWN in the message.
    const Case cases[] = {
        {io::BMP, "Unsupported ImageWriter file format BMP"},
        {io::TGA, "Unsupported ImageWriter file format TGA"},
        {io::PVR, "Unsupported ImageWriter file format PVR"},
        {io::UNKNOWN, "Unsupported ImageWriter file format UNKNOWN"},
        {99, "Unsupported ImageWriter file format UNKNOWN"},
    };
    const Bytes pixels = test::pattern(4, 1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        RecordingOutputStream stream;
        expectThrows(
            [&]
            { img::ImageWriter::write(stream, c.fileFormat, pixels.data(), 1, 1, SurfaceFormat::A8B8G8R8); },
            Thrown::IO, c.message);
        // The format is rejected before anything reaches the stream.
        EXPECT_TRUE(stream.writes.empty());
    }
}

TEST(ImageWriter, PngOfPixelsWithAlphaIsRGBAWithTheSameBytes)
{
    // Noise gives arbitrary alpha values, so the bytes round-trip exactly only if alpha is written
    // as a real channel.
    const Bytes pixels = noise(5, 3);
    io::ByteArrayOutputStream stream;
    img::ImageWriter::write(stream, io::PNG, pixels.data(), 5, 3, SurfaceFormat::A8B8G8R8);
    const Bytes png = stream.getBytes();
    EXPECT_EQ(PNG_COLOR_TYPE_RGB_ALPHA, pngColourType(png));

    lang::Ptr<img::ImageReader> reader = openImage(png, io::PNG);
    ASSERT_EQ(5, reader->getWidth());
    ASSERT_EQ(3, reader->getHeight());
    EXPECT_EQ(SurfaceFormat::A8B8G8R8, reader->getFormat());
    EXPECT_EQ(pixels, readLevel(*reader, SurfaceFormat::A8B8G8R8));
}

TEST(ImageWriter, PngOfPixelsWithoutAlphaIsRGB)
{
    // R5G6B5 words: red, green, blue, white, black, a mix.
    const uint16_t words[] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x8410};
    Bytes source;
    for (uint16_t w : words)
    {
        // Each 16-bit word is stored low byte first.
        source.push_back(static_cast<uint8_t>(w));
        source.push_back(static_cast<uint8_t>(w >> 8));
    }
    io::ByteArrayOutputStream stream;
    img::ImageWriter::write(stream, io::PNG, source.data(), 3, 2, SurfaceFormat::R5G6B5);
    EXPECT_EQ(PNG_COLOR_TYPE_RGB, pngColourType(stream.getBytes()));

    Bytes expected(3 * 2 * 3);
    // The expected bytes come from copyPixels converting the six R5G6B5 pixels, so the test does
    // not depend on a hand-worked widening of 5 and 6 bits.
    SurfaceFormat::copyPixels(SurfaceFormat::B8G8R8, expected.data(), SurfaceFormat(), nullptr,
                              SurfaceFormat::R5G6B5, source.data(), SurfaceFormat(), nullptr, 6);
    lang::Ptr<img::ImageReader> reader = openImage(stream.getBytes(), io::PNG);
    EXPECT_EQ(SurfaceFormat::B8G8R8, reader->getFormat());
    EXPECT_EQ(expected, readLevel(*reader, SurfaceFormat::B8G8R8));
    // The pure red word 0xF800 lands at byte 0, which shows that B8G8R8 lies in memory as R, G, B.
    EXPECT_EQ(0xFF, expected[0]); // red first: bytes R, G, B
}

TEST(ImageWriter, SmallJpegIsWrittenByTheFinalPartialBlockOnly)
{
    const Bytes pixels = {200, 100, 50, 255};
    RecordingOutputStream stream;
    img::ImageWriter::write(stream, io::JPG, pixels.data(), 1, 1, SurfaceFormat::A8B8G8R8);
    // A 1 x 1 JPEG never fills the buffer, so only the final partial block is written, and it is
    // not empty.
    ASSERT_EQ(1u, stream.writes.size());
    EXPECT_LT(stream.writes[0], img::JpegStreamDestination::BUFFER_SIZE);
    EXPECT_GT(stream.writes[0], 0);

    lang::Ptr<img::ImageReader> reader = openImage(stream.bytes, io::JPG);
    ASSERT_EQ(1, reader->getWidth());
    ASSERT_EQ(1, reader->getHeight());
    const Bytes rgba = readLevel(*reader, SurfaceFormat::A8B8G8R8);
    // JPEG is lossy, so each colour channel may drift by up to 3.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(pixels[c], rgba[c], 3) << "channel " << c;
}

TEST(ImageWriter, LargeJpegIsWrittenInWholeBlocksThenTheRest)
{
    // Noise keeps the JPEG larger than one buffer, so there are at least two writes.
    const Bytes pixels = noise(256, 256);
    RecordingOutputStream stream;
    img::ImageWriter::write(stream, io::JPG, pixels.data(), 256, 256, SurfaceFormat::A8B8G8R8);
    ASSERT_GE(stream.writes.size(), 2u);
    // Every write but the last is exactly one full buffer; the last may be partial.
    for (size_t i = 0; i + 1 < stream.writes.size(); ++i)
        EXPECT_EQ(img::JpegStreamDestination::BUFFER_SIZE, stream.writes[i]);
    EXPECT_LE(stream.writes.back(), img::JpegStreamDestination::BUFFER_SIZE);

    lang::Ptr<img::ImageReader> reader = openImage(stream.bytes, io::JPG);
    EXPECT_EQ(256, reader->getWidth());
    EXPECT_EQ(256, reader->getHeight());
}

TEST(ImageWriter, JpegKeepsTheColoursAndTheRowOrder)
{
    const Bytes pixels = gradient(32, 24);
    io::ByteArrayOutputStream stream;
    img::ImageWriter::write(stream, io::JPG, pixels.data(), 32, 24, SurfaceFormat::A8B8G8R8);
    lang::Ptr<img::ImageReader> reader = openImage(stream.getBytes(), io::JPG);
    const Bytes rgba = readLevel(*reader, SurfaceFormat::A8B8G8R8);
    ASSERT_EQ(pixels.size(), rgba.size());
    // The green byte follows y, so rows stored in reverse order would miss by far more than the
    // tolerance of 6.
    for (size_t i = 0; i < pixels.size(); ++i)
        ASSERT_NEAR(pixels[i], rgba[i], 6) << "byte " << i;
}

TEST(ImageWriter, StreamExceptionReachesTheCallerUnchanged)
{
    struct Case
    {
        const char* name;
        int fileFormat;
        int size;
        int throwOnWrite;
    };
    // The PNG case of 64 x 64 produces enough output to reach a third write. The 256 x 256 JPEG
    // cases throw on a full block.
    const Case cases[] = {
        {"RAW", io::RAW, 4, 1},
        {"PNG, first write", io::PNG, 4, 1},
        {"PNG, a later write", io::PNG, 64, 3},
        {"JPEG, the final block", io::JPG, 4, 1},
        {"JPEG, a full block", io::JPG, 256, 1},
        {"JPEG, a later full block", io::JPG, 256, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Bytes pixels = noise(c.size, c.size);
        RecordingOutputStream stream;
        stream.throwOnWrite = c.throwOnWrite;
        try
        {
            img::ImageWriter::write(stream, c.fileFormat, pixels.data(), c.size, c.size,
                                    SurfaceFormat::A8B8G8R8);
            ADD_FAILURE() << "nothing thrown";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ("stream broke", e.what());
        }
        // The writer makes no further write after the one that threw.
        EXPECT_EQ(static_cast<size_t>(c.throwOnWrite), stream.writes.size());
    }
}

TEST(ImageWriter, ShortStreamWriteIsAnIOException)
{
    struct Case
    {
        const char* name;
        int fileFormat;
        int size;
        int shortOnWrite;
        const char* message;
    };
    // RAW fails on its single 16-byte write (2 x 2 x 4), and PNG on its first 8-byte write. The
    // size of the final JPEG block depends on the encoder, so only the message prefix is checked
    // for it.
    const Case cases[] = {
        {"RAW", io::RAW, 2, 1, "Failed to write 16 bytes to recording"},
        {"PNG", io::PNG, 2, 1, "Failed to write 8 bytes to recording"},
        {"JPEG, the final block", io::JPG, 2, 1, nullptr},
        {"JPEG, a full block", io::JPG, 256, 1, "Failed to write 16384 bytes to recording"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Bytes pixels = noise(c.size, c.size);
        RecordingOutputStream stream;
        stream.shortOnWrite = c.shortOnWrite;
        try
        {
            img::ImageWriter::write(stream, c.fileFormat, pixels.data(), c.size, c.size,
                                    SurfaceFormat::A8B8G8R8);
            ADD_FAILURE() << "nothing thrown";
        }
        catch (const io::IOException& e)
        {
            if (c.message)
                EXPECT_STREQ(c.message, e.what());
            else
                EXPECT_EQ(0, std::string(e.what()).find("Failed to write ")) << e.what();
        }
    }
}

TEST(ImageWriter, EncoderErrorsAreIOExceptions)
{
    struct Case
    {
        const char* name;
        int fileFormat;
        int width;
        int height;
    };
    // Zero and negative sizes and a width beyond libjpeg's limit must all surface as
    // io::IOException.
    const Case cases[] = {
        {"JPEG 0x0", io::JPG, 0, 0},
        {"JPEG 0x5", io::JPG, 0, 5},
        {"JPEG wider than libjpeg allows", io::JPG, 70000, 1},
        {"PNG 0x0", io::PNG, 0, 0},
        {"PNG 3x0", io::PNG, 3, 0},
        {"negative width", io::PNG, -1, 2},
        {"negative height", io::RAW, 2, -1},
    };
    // One 70000-pixel buffer is large enough for every case and is shared by all of them.
    const Bytes pixels = noise(70000, 1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingOutputStream stream;
        EXPECT_THROW(img::ImageWriter::write(stream, c.fileFormat, pixels.data(), c.width, c.height,
                                             SurfaceFormat::A8B8G8R8),
                     io::IOException);
    }
}

TEST(ImageWriter, EncoderErrorNamesTheStream)
{
    io::ByteArrayOutputStream stream;
    try
    {
        // A 0 x 0 JPEG fails in the encoder. The message names the stream and the size, and only
        // that prefix is fixed because the rest is encoder text.
        img::ImageWriter::write(stream, io::JPG, nullptr, 0, 0, SurfaceFormat::A8B8G8R8);
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const io::IOException& e)
    {
        EXPECT_EQ(0, std::string(e.what()).find("Failed to write JPEG to ByteArrayOutputStream (0x0): "))
            << e.what();
    }
}
