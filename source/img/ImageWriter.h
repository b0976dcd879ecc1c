#pragma once

#include "gfx/SurfaceFormat.h"

namespace io
{
class OutputStream;
}

namespace img
{

/// Encodes a block of pixels into JPEG, PNG or raw bytes on a stream; the
/// renderers' screen captures go through it.
///
/// libjpeg and libpng report errors by longjmp, so every call into them runs
/// in a frame that holds no C++ object. An encoder error ends in
/// io::IOException after the encoder is destroyed; an exception of the
/// stream's `write` is kept while the encoder unwinds and then rethrown
/// unchanged. A stream that writes fewer bytes than asked fails too.
class ImageWriter
{
public:
    /// Writes `width` x `height` pixels of `format`, rows from the top, each
    /// row packed, in the io::FileFormat `fileFormat`: JPG, PNG or RAW (the
    /// bytes unchanged). Any other kind throws io::IOException "Unsupported
    /// ImageWriter file format {0}" and writes nothing.
    static void write(io::OutputStream& stream, int fileFormat, const void* pixels, int width, int height,
                      gfx::SurfaceFormat format);

    /// Baseline JPEG of quality 100, written in 16384-byte blocks.
    static void writeJpeg(io::OutputStream& stream, const void* pixels, int width, int height,
                          gfx::SurfaceFormat format);

    /// An 8-bit RGBA PNG when `format` has alpha, else RGB.
    static void writePng(io::OutputStream& stream, const void* pixels, int width, int height,
                         gfx::SurfaceFormat format);
};

} // namespace img
