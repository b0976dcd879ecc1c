// One libFuzzer target per image file format: FUZZ_FILE_FORMAT is the
// io::FileFormat id the reader is opened with.

#include "gfx/SurfaceFormat.h"
#include "img/ImageReader.h"
#include "io/ByteArrayInputStream.h"
#include "lang/Exception.h"

#include <cstddef>
#include <cstdint>
#include <memory>

#ifndef FUZZ_FILE_FORMAT
#error "FUZZ_FILE_FORMAT must name the io::FileFormat id to fuzz"
#endif

namespace
{

// Levels larger than this are not read: the reader's own limits allow far
// more, and a run should spend its time in the reader, not in memset.
const int MAX_LEVEL_BYTES = 4 << 20;
const int MAX_LEVELS = 64;

// Reads every level, in the file's own format or converted to A8R8G8B8.
// Each destination is exactly as large as the caller is told to make it, so
// any overrun is caught.
void readLevels(const uint8_t* data, size_t size, bool convert)
{
    lang::Ptr<io::InputStream> stream(new io::ByteArrayInputStream(data, static_cast<int>(size)));
    lang::Ptr<img::ImageReader> reader(new img::ImageReader(stream.get(), FUZZ_FILE_FORMAT));
    for (int i = 0; i < reader->getSurfaceCount() && i < MAX_LEVELS; ++i)
    {
        const int w = reader->getWidth();
        const int h = reader->getHeight();
        const gfx::SurfaceFormat format =
            convert ? gfx::SurfaceFormat(gfx::SurfaceFormat::A8R8G8B8) : reader->getFormat();
        const int bytes = gfx::SurfaceFormat::getDataSize(format, h, w);
        if (bytes > MAX_LEVEL_BYTES)
            return;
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
    for (bool convert : {false, true})
    {
        try
        {
            readLevels(data, size, convert);
        }
        catch (const lang::Exception&)
        {
            // Refusing a file is the expected answer to most inputs.
        }
    }
    return 0;
}
