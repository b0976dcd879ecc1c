#pragma once

// An image file read back whole as A8B8G8R8 pixels, for tests that check
// what a program or a renderer wrote.

#include "gfx/SurfaceFormat.h"
#include "img/ImageReader.h"
#include "io/FileFormat.h"
#include "io/FileInputStream.h"
#include "lang/Ptr.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace test
{

struct Pixels
{
    int width = 0;
    int height = 0;
    /// R, G, B, A bytes per pixel, top row first.
    std::vector<uint8_t> bytes;

    const uint8_t* at(int x, int y) const { return &bytes[(static_cast<size_t>(y) * width + x) * 4]; }
    /// Whether the pixel's R, G, B are within `tolerance` of 0xRRGGBB.
    bool is(int x, int y, uint32_t rgb, int tolerance) const
    {
        const uint8_t* p = at(x, y);
        for (int channel = 0; channel < 3; ++channel)
        {
            int expected = (rgb >> (16 - 8 * channel)) & 0xFF;
            if (std::abs(expected - p[channel]) > tolerance)
                return false;
        }
        return true;
    }
};

inline Pixels readImage(const std::string& path)
{
    lang::Ptr<io::InputStream> in(new io::FileInputStream(path));
    lang::Ptr<img::ImageReader> reader(new img::ImageReader(in.get(), io::getFileFormat(path)));
    Pixels pixels;
    pixels.width = reader->getWidth();
    pixels.height = reader->getHeight();
    pixels.bytes.resize(static_cast<size_t>(pixels.width) * pixels.height * 4);
    reader->readSurface(pixels.bytes.data(), pixels.width * 4, pixels.width, pixels.height,
                        gfx::SurfaceFormat::A8B8G8R8, nullptr, gfx::SurfaceFormat::UNKNOWN);
    return pixels;
}

} // namespace test
