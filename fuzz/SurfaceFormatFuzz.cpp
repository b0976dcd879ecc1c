// libFuzzer target for the surface conversions. The first 8 bytes choose the
// destination, source and palette formats (ids beyond the table included),
// the size, the operation and a pixel; the rest fills the source pixels and
// palettes.

#include "gfx/SurfaceFormat.h"
#include "lang/Exception.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace
{

const int FORMAT_IDS = gfx::SurfaceFormat::SURFACEFORMAT_COUNT + 4;
const int MAX_SIZE = 64;

// A buffer of exactly `size` bytes (so that ASan sees any overrun), filled
// from the input while it lasts.
std::unique_ptr<uint8_t[]> fill(int size, const uint8_t*& data, size_t& left)
{
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[static_cast<size_t>(size)]);
    const size_t n = std::min(left, static_cast<size_t>(size));
    if (n > 0)
        std::memcpy(buffer.get(), data, n);
    std::memset(buffer.get() + n, 0, static_cast<size_t>(size) - n);
    data += n;
    left -= n;
    return buffer;
}

void run(const uint8_t* data, size_t size)
{
    const gfx::SurfaceFormat dst(data[0] % FORMAT_IDS);
    const gfx::SurfaceFormat src(data[1] % FORMAT_IDS);
    const gfx::SurfaceFormat dstPaletteFormat(data[2] % FORMAT_IDS);
    const gfx::SurfaceFormat srcPaletteFormat(data[3] % FORMAT_IDS);
    const int width = 1 + data[4] % MAX_SIZE;
    const int height = 1 + data[5] % MAX_SIZE;
    const int operation = data[6] % 3;
    const int pixel = data[7];
    data += 8;
    size -= 8;

    const int srcPitch = gfx::SurfaceFormat::getDataSize(src, 1, width);
    const int dstPitch = gfx::SurfaceFormat::getDataSize(dst, 1, width);
    std::unique_ptr<uint8_t[]> srcPalette =
        fill(gfx::SurfaceFormat::getDataSize(srcPaletteFormat, 1, 256), data, size);
    std::unique_ptr<uint8_t[]> dstPalette =
        fill(gfx::SurfaceFormat::getDataSize(dstPaletteFormat, 1, 256), data, size);
    std::unique_ptr<uint8_t[]> source = fill(gfx::SurfaceFormat::getDataSize(src, height, width), data, size);
    std::unique_ptr<uint8_t[]> target(
        new uint8_t[static_cast<size_t>(gfx::SurfaceFormat::getDataSize(dst, height, width))]);

    switch (operation)
    {
    case 0:
        gfx::SurfaceFormat::convert(dst, target.get(), dstPitch, dstPaletteFormat, dstPalette.get(), src,
                                    source.get(), srcPitch, srcPaletteFormat, srcPalette.get(), width,
                                    height);
        break;
    case 1:
        // One run over the first row only: rows of 4-bit pixels are padded.
        gfx::SurfaceFormat::copyPixels(dst, target.get(), dstPaletteFormat, dstPalette.get(), src,
                                       source.get(), srcPaletteFormat, srcPalette.get(), width);
        break;
    default:
    {
        // ETC1 pixels are read with the pitch of a row of pixels, rounded up.
        const int pitch = src == gfx::SurfaceFormat::ETC1_RGB_4BPP ? (width * 4 + 7) / 8 : srcPitch;
        gfx::SurfaceFormat::readPixel(source.get(), srcPaletteFormat, src, pixel % width,
                                      (pixel / 4) % height, pitch, srcPalette.get());
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8)
        return 0;
    try
    {
        run(data, size);
    }
    catch (const lang::Exception&)
    {
        // PVRTC sources of other than power-of-two sizes are refused.
    }
    return 0;
}
