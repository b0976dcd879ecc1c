/*
 * Checks screen capture. Each test draws a known picture into a fixture-made context, captures it
 * into a stream or a file, decodes the bytes back into A8B8G8R8 pixels and compares sample points
 * with the colours drawn. drawTwoColours clears the whole window in one colour, then clears only
 * the top TOP_ROWS rows in another by narrowing the render state's scissor. A capture stored
 * bottom row first would therefore show the two colours swapped. decode returns RAW bytes as they
 * are and reads PNG and JPEG through img::ImageReader. expectPixel then indexes the result by row
 * and column, with a per-channel tolerance that absorbs JPEG loss.
 */
#include "GLTestSupport.h"

#include "img/ImageReader.h"
#include "io/ByteArrayInputStream.h"
#include "io/ByteArrayOutputStream.h"
#include "io/FileFormat.h"
#include "io/IOException.h"
#include "support/TempFolder.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using gltest::GLFixture;

namespace
{

using Bytes = std::vector<uint8_t>;

// Colours are A8R8G8B8 words, but the decoded pixels are A8B8G8R8 bytes. expectPixel therefore
// compares byte 0 with bits 16..23, byte 1 with bits 8..15 and byte 2 with bits 0..7, and never
// checks alpha.
const uint32_t BOTTOM_COLOUR = 0xFF2060A0u; // A8R8G8B8
const uint32_t TOP_COLOUR = 0xFFE0A010u;
// Rows 0..15 from the top get TOP_COLOUR, and row 16 is the first BOTTOM_COLOUR row; the RAW case
// checks exactly that edge.
const int TOP_ROWS = 16;

/// `bytes` decoded as `fileFormat` (RAW: A8B8G8R8 of the context's size)
/// into A8B8G8R8 pixels, top row first.
Bytes decode(const Bytes& bytes, int fileFormat, int& width, int& height)
{
    // RAW bytes pass through without being read, so width and height keep whatever the caller
    // preset, which is why every caller sets them to WIDTH and HEIGHT first.
    if (fileFormat == io::RAW)
        return bytes;
    lang::Ptr<io::InputStream> stream(
        new io::ByteArrayInputStream(bytes.data(), static_cast<int>(bytes.size())));
    lang::Ptr<img::ImageReader> reader(new img::ImageReader(stream.get(), fileFormat));
    width = reader->getWidth();
    height = reader->getHeight();
    // Four bytes per pixel, tightly packed to match the width * 4 pitch given to readSurface; a 10
    // x 4 image takes 160 bytes.
    Bytes pixels(static_cast<size_t>(width) * height * 4);
    reader->readSurface(pixels.data(), width * 4, width, height, gfx::SurfaceFormat::A8B8G8R8, nullptr,
                        gfx::SurfaceFormat());
    return pixels;
}

/// Checks the pixel centre (x, y) against an A8R8G8B8 colour, each channel
/// within `tolerance`.
void expectPixel(const Bytes& pixels, int width, int x, int y, uint32_t colour, int tolerance)
{
    SCOPED_TRACE("pixel " + std::to_string(x) + "," + std::to_string(y));
    // Row-major offset from the top row: with width 100, pixel (5, 16) starts at (16 * 100 + 5) *
    // 4 = 6420.
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
    EXPECT_NEAR(static_cast<int>((colour >> 16) & 0xFF), p[0], tolerance);
    EXPECT_NEAR(static_cast<int>((colour >> 8) & 0xFF), p[1], tolerance);
    EXPECT_NEAR(static_cast<int>(colour & 0xFF), p[2], tolerance);
}

/// The whole window in one colour, then the top rows in another through
/// the render state's scissor rectangle.
void drawTwoColours(gfx::Context& context)
{
    context.clear(BOTTOM_COLOUR, true, true, false);
    gfx::RenderState& state = context.getRenderState();
    // The old scissor is kept and put back, so anything drawn later in the same context sees the
    // render state unchanged.
    const gfx::Rect all = state.scissor;
    // The second clear is expected to honour this rectangle, so only rows 0..TOP_ROWS-1, counted
    // from the top, change colour.
    state.scissor = gfx::Rect(0, 0, context.getWidth(), TOP_ROWS);
    context.clear(TOP_COLOUR, true, false, false);
    state.scissor = all;
}

} // namespace

using GLCapture = GLFixture;

TEST_F(GLCapture, ScissoredClearShowsTopRowFirstInEveryFormat)
{
    struct Case
    {
        const char* name;
        int fileFormat;
        int tolerance; // per channel
    };
    const Case cases[] = {
        {"PNG", io::PNG, 0},
        {"JPEG", io::JPG, 8},
        {"RAW", io::RAW, 0},
    };
    lang::Ptr<gfx::Context> context = create();
    ASSERT_TRUE(context);
    drawTwoColours(*context);
    // Before present: the back buffer is undefined after a swap.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        io::ByteArrayOutputStream stream;
        // All three formats capture the same back buffer, because nothing is drawn between
        // iterations.
        context->captureScreen(&stream, c.fileFormat);
        int width = WIDTH;
        int height = HEIGHT;
        const Bytes pixels = decode(stream.getBytes(), c.fileFormat, width, height);
        ASSERT_EQ(WIDTH, width);
        ASSERT_EQ(HEIGHT, height);
        ASSERT_EQ(static_cast<size_t>(WIDTH) * HEIGHT * 4, pixels.size());
        // Left edge, middle and right edge of row 2 and of row HEIGHT - 3, both well inside their
        // bands, so JPEG smearing at the boundary cannot affect them.
        for (int x : {0, WIDTH / 2, WIDTH - 1})
        {
            expectPixel(pixels, width, x, 2, TOP_COLOUR, c.tolerance);
            expectPixel(pixels, width, x, HEIGHT - 3, BOTTOM_COLOUR, c.tolerance);
        }
        // Only the lossless RAW capture is checked right at the band edge, with zero tolerance.
        if (c.fileFormat == io::RAW)
        {
            // The last row before the edge and the first after it.
            expectPixel(pixels, width, 5, TOP_ROWS - 1, TOP_COLOUR, 0);
            expectPixel(pixels, width, 5, TOP_ROWS, BOTTOM_COLOUR, 0);
        }
    }
    // Presented only after every capture has been read.
    context->present();
}

TEST_F(GLCapture, FileFormTakesTheKindFromTheExtension)
{
    test::TempFolder folder;
    lang::Ptr<gfx::Context> context = create();
    ASSERT_TRUE(context);
    drawTwoColours(*context);

    struct Case
    {
        const char* file;
        int fileFormat;
        int tolerance;
    };
    const Case cases[] = {
        {"shot.png", io::PNG, 0},
        {"shot.JPEG", io::JPG, 8},
        {"shot.raw", io::RAW, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        // The file form takes no format argument; the cases expect it to follow the extension, and
        // shot.JPEG shows that upper case works.
        context->captureScreen(folder.file(c.file));
        const std::string content = test::readFile(folder.file(c.file));
        const Bytes bytes(content.begin(), content.end());
        int width = WIDTH;
        int height = HEIGHT;
        const Bytes pixels = decode(bytes, c.fileFormat, width, height);
        ASSERT_EQ(static_cast<size_t>(WIDTH) * HEIGHT * 4, pixels.size());
        expectPixel(pixels, width, WIDTH / 2, 3, TOP_COLOUR, c.tolerance);
        expectPixel(pixels, width, WIDTH / 2, HEIGHT - 4, BOTTOM_COLOUR, c.tolerance);
    }
    // An extension with no writer and a path into a folder that does not exist both raise
    // IOException.
    EXPECT_THROW(context->captureScreen(folder.file("shot.bmp")), io::IOException);
    EXPECT_THROW(context->captureScreen(folder.file("missing/shot.png")), io::IOException);
}

TEST_F(GLCapture, SecondContextClearsWithTheColoursAndScissorOfItsOwn)
{
    {
        lang::Ptr<gfx::Context> first = create();
        ASSERT_TRUE(first);
        drawTwoColours(*first);
    }
    // Same colours and rectangles again: with a stale record the new OpenGL
    // context would get neither the clear colours nor the scissor box.
    lang::Ptr<gfx::Context> second = create();
    ASSERT_TRUE(second);
    drawTwoColours(*second);
    io::ByteArrayOutputStream stream;
    second->captureScreen(&stream, io::RAW);
    // RAW bytes are the pixels themselves at WIDTH x HEIGHT, so no decode step is needed.
    const Bytes& pixels = stream.getBytes();
    ASSERT_EQ(static_cast<size_t>(WIDTH) * HEIGHT * 4, pixels.size());
    expectPixel(pixels, WIDTH, WIDTH / 2, 2, TOP_COLOUR, 0);
    expectPixel(pixels, WIDTH, WIDTH / 2, HEIGHT - 3, BOTTOM_COLOUR, 0);
}
