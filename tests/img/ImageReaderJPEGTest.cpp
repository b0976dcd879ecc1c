/*
 * Tests the JPEG path of img::ImageReader on files from test::makeJpeg that hold a four-quadrant
 * colour pattern. Decoding is lossy, so pixels are compared within a tolerance rather than
 * exactly. The tests cover baseline and progressive decoding, conversion into another format, the
 * refusal of one-component files, and partial decoding of a truncated file with a logged warning.
 * They also cover the error text for broken or oversized files and the single-read rule for the
 * one level.
 */
#include "ImageTestSupport.h"

#include "io/FileFormat.h"
#include "lang/Log.h"
#include "support/CapturingLogListener.h"

#include <cstdlib>

using namespace imgtest;
using gfx::SurfaceFormat;
using test::JpegFixture;

namespace
{

JpegFixture quadrantImage(int width, int height, bool progressive = false)
{
    JpegFixture s;
    s.width = width;
    s.height = height;
    s.progressive = progressive;
    // The same quadrant bytes serve as the encoder's input and, through expectQuadrants, as the
    // expected output.
    s.pixels = test::quadrants(width, height);
    return s;
}

// Each pixel of the decoded B8G8R8 image (bytes R, G, B) lies within the
// tolerance of the quadrant pattern; JPEG is lossy, but flat 8 x 8 blocks at
// quality 100 come back within a few levels.
void expectQuadrants(const Bytes& pixels, int width, int height, int rows)
{
    // The sizes must match for the whole image, but only the first rows rows are compared. For
    // width 16 and 8 rows that is 16 x 8 x 3 = 384 bytes.
    const Bytes expected = test::quadrants(width, height);
    ASSERT_EQ(expected.size(), pixels.size());
    for (size_t i = 0; i < static_cast<size_t>(width) * rows * 3; ++i)
        ASSERT_LE(std::abs(int(expected[i]) - int(pixels[i])), 4) << "byte " << i;
}

} // namespace

TEST(ImageReaderJPEG, DecodesRGBToRedGreenBlueBytes)
{
    for (bool progressive : {false, true})
    {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        lang::Ptr<img::ImageReader> reader =
            openImage(test::makeJpeg(quadrantImage(16, 32, progressive)), io::JPG);
        EXPECT_EQ(16, reader->getWidth());
        EXPECT_EQ(32, reader->getHeight());
        EXPECT_EQ(SurfaceFormat::B8G8R8, reader->getFormat());
        EXPECT_EQ(1, reader->getSurfaceCount());
        expectQuadrants(readLevel(*reader, SurfaceFormat::B8G8R8), 16, 32, 32);
    }
}

TEST(ImageReaderJPEG, ConvertsIntoTheAskedFormat)
{
    lang::Ptr<img::ImageReader> reader = openImage(test::makeJpeg(quadrantImage(16, 16)), io::JPG);
    const Bytes argb = readLevel(*reader, SurfaceFormat::A8R8G8B8);
    // Top-left is red: bytes B, G, R, A.
    EXPECT_LE(argb[0], 4);
    EXPECT_LE(argb[1], 4);
    EXPECT_GE(argb[2], 251);
    // An alpha byte of 255 is added to each pixel, since JPEG has no alpha.
    EXPECT_EQ(255, argb[3]);
}

TEST(ImageReaderJPEG, OneComponentIsRefused)
{
    JpegFixture s;
    s.components = 1;
    s.pixels = Bytes(64, 90);
    // A one-component file is refused as soon as it is opened.
    expectThrows([&] { openImage(test::makeJpeg(s), io::JPG); }, Thrown::IO,
                 "Grayscale JPG (" + STREAM + ") is not supported");
}

TEST(ImageReaderJPEG, FileCutInsideThePixelDataDecodesWhatItHas)
{
    // The listener collects log records while it is in scope; take() hands them to the check
    // below.
    test::CapturingLogListener log;
    Bytes file = test::makeJpeg(quadrantImage(16, 64));
    const size_t scan = test::jpegScanOffset(file);
    // An offset of 0 means the scan was not found, and the cut below would be meaningless.
    ASSERT_NE(0u, scan);
    // Keep the header and about half of the entropy-coded data.
    file.resize(scan + (file.size() - scan) / 2);

    lang::Ptr<img::ImageReader> reader = openImage(file, io::JPG);
    const Bytes pixels = readLevel(*reader, SurfaceFormat::B8G8R8);
    // A full-size buffer still comes back, but only the first 8 rows are required to match the
    // pattern.
    expectQuadrants(pixels, 16, 64, 8);

    bool warned = false;
    for (const test::CapturedRecord& r : log.take())
        warned = warned || (r.level == lang::log::WARNING && r.message == "Premature end of JPEG file");
    EXPECT_TRUE(warned);
}

TEST(ImageReaderJPEG, BrokenFilesThrowReadingFailed)
{
    struct Case
    {
        const char* name;
        Bytes file;
    };
    const Bytes good = test::makeJpeg(quadrantImage(16, 16));
    Bytes beforeScan(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(test::jpegScanOffset(good)));
    Bytes headerCut(good.begin(), good.begin() + 20);
    Bytes badMarker = good;
    // Clears the second byte of the start-of-image marker.
    badMarker[1] = 0x00;
    Bytes hugeFrame = good;
    // The start-of-frame height and width fields: 65000 x 65000 pixels.
    for (size_t i = 2; i + 8 < hugeFrame.size(); ++i)
        if (hugeFrame[i] == 0xFF && hugeFrame[i + 1] == 0xC0)
        {
            // Bytes 5 to 8 after the 0xFF 0xC0 marker are height then width, each big-endian;
            // 0xFDE8 is 65000.
            hugeFrame[i + 5] = 0xFD;
            hugeFrame[i + 6] = 0xE8;
            hugeFrame[i + 7] = 0xFD;
            hugeFrame[i + 8] = 0xE8;
            break;
        }
    const Case cases[] = {
        {"empty", {}},
        {"not a JPEG", test::pattern(100)},
        {"bad start marker", badMarker},
        {"cut inside the header", headerCut},
        {"cut before the image data", beforeScan},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // All of these give the same generic message; only the oversized frame below gets its own
        // text.
        expectThrows([&] { readAll(c.file, io::JPG); }, Thrown::IO, "JPEG " + STREAM + " reading failed");
    }
    expectThrows([&] { readAll(hugeFrame, io::JPG); }, Thrown::IO,
                 "Invalid image size 65000 x 65000 in " + STREAM);
}

TEST(ImageReaderJPEG, ReadingTheSingleLevelTwiceThrows)
{
    lang::Ptr<img::ImageReader> reader = openImage(test::makeJpeg(quadrantImage(8, 8)), io::JPG);
    // The one level is read here, so the next read finds nothing left.
    readLevel(*reader, SurfaceFormat::B8G8R8);
    expectThrows([&] { readLevel(*reader, SurfaceFormat::B8G8R8); }, Thrown::GENERAL,
                 "No more surfaces to read in " + STREAM);
}
