// One libFuzzer target per image file format: FUZZ_FILE_FORMAT is the
// io::FileFormat id the reader is opened with.

#include "gfx/SurfaceFormat.h"
#include "img/ImageReader.h"
#include "img/JPEGDecoder.h"
#include "io/ByteArrayInputStream.h"
#include "io/FileFormat.h"
#include "lang/Exception.h"

#include <cstddef>
#include <cstdint>
#include <memory>

#ifndef FUZZ_FILE_FORMAT
#error "FUZZ_FILE_FORMAT must name the io::FileFormat id to fuzz"
#endif

namespace
{

// Levels of more pixels than this are not read: the reader's own limits
// allow far more, while every decoding path is reached on small images and a
// large one spends a run's time on rows that the input mostly lacks. The
// conversion goes a pixel at a time through instrumented code and has its
// own target, so converted levels are smaller still.
const long long MAX_LEVEL_PIXELS = 1 << 16;
const long long MAX_CONVERTED_PIXELS = 1 << 10;
const int MAX_LEVELS = 64;

// libjpeg sizes its buffers by the image and, for a progressive file,
// decodes every scan when the reader opens the file: a JPEG whose header
// asks for more than this is skipped before that, unless the reader refuses
// its size anyway. Sampling factors make blocks of at most 32 x 32 pixels,
// so every decoding path fits well inside.
const long long MAX_JPEG_PIXELS = 1 << 14;
const long long MAX_JPEG_SIDE = 1024;
bool isLargeJPEG(const uint8_t* data, size_t size)
{
    io::ByteArrayInputStream stream(data, static_cast<int>(size));
    img::JPEGDecoder header(&stream);
    if (!header.readHeader())
        return false;
    const long long w = header.getImageWidth();
    const long long h = header.getImageHeight();
    return img::ImageReader::withinLimits(w, h, 24) &&
           (w * h > MAX_JPEG_PIXELS || w > MAX_JPEG_SIDE || h > MAX_JPEG_SIDE);
}

// Reads every level, in the file's own format or converted to A8R8G8B8.
// Each destination is exactly as large as the caller is told to make it, so
// any overrun is caught. `small` tells whether the file opened with a first
// level small enough to be converted.
void readLevels(const uint8_t* data, size_t size, bool convert, bool& small)
{
    lang::Ptr<io::InputStream> stream(new io::ByteArrayInputStream(data, static_cast<int>(size)));
    lang::Ptr<img::ImageReader> reader(new img::ImageReader(stream.get(), FUZZ_FILE_FORMAT));
    small = static_cast<long long>(reader->getWidth()) * reader->getHeight() <= MAX_CONVERTED_PIXELS;
    for (int i = 0; i < reader->getSurfaceCount() && i < MAX_LEVELS; ++i)
    {
        const int w = reader->getWidth();
        const int h = reader->getHeight();
        if (static_cast<long long>(w) * h > (convert ? MAX_CONVERTED_PIXELS : MAX_LEVEL_PIXELS))
            return;
        const gfx::SurfaceFormat format =
            convert ? gfx::SurfaceFormat(gfx::SurfaceFormat::A8R8G8B8) : reader->getFormat();
        const int bytes = gfx::SurfaceFormat::getDataSize(format, h, w);
        std::unique_ptr<uint8_t[]> out(new uint8_t[static_cast<size_t>(bytes)]);
        reader->readSurface(out.get(), gfx::SurfaceFormat::getDataSize(format, 1, w), w, h, format, nullptr,
                            gfx::SurfaceFormat::UNKNOWN);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 24))
        return 0;
    if (FUZZ_FILE_FORMAT == io::JPG && isLargeJPEG(data, size))
        return 0;
    // A file that the reader refuses, or whose first level is too large, is
    // not opened a second time to be converted.
    bool small = false;
    for (bool convert : {false, true})
    {
        if (convert && !small)
            break;
        try
        {
            readLevels(data, size, convert, small);
        }
        catch (const lang::Exception&)
        {
            // Refusing a file is the expected answer to most inputs.
        }
    }
    return 0;
}
