#pragma once

#include "gfx/SurfaceFormat.h"
#include "io/InputStream.h"

#include <cstdint>
#include <memory>

namespace img
{

/// libpng reading of an io::InputStream whose 8 signature bytes were already
/// read. libpng reports its errors by longjmp, so every call into it runs in
/// a frame that holds no C++ object; a failure comes back as `false`, and
/// libpng's message goes to the log.
///
/// Pixels come out at 8 bits per channel: depths below 8 are expanded (a
/// palette to RGB or RGBA), 16-bit channels are cut to 8 bits, and a
/// transparency chunk of a 16-bit image becomes an alpha channel.
///
/// Only the chunks that make the pixels are read; libpng passes over the
/// others without a buffer. A chunk whose length says more than the stream
/// still holds is refused when its header is read, before libpng allocates
/// anything for it.
class PNGDecoder
{
public:
    explicit PNGDecoder(io::InputStream* stream);
    ~PNGDecoder();

    /// True when the 8 bytes are the PNG signature.
    static bool isSignature(const uint8_t* bytes);

    PNGDecoder(const PNGDecoder&) = delete;
    PNGDecoder& operator=(const PNGDecoder&) = delete;

    bool createReadStruct();
    bool createInfoStruct();
    /// Reads the chunks up to the image data.
    bool readInfo();
    int getWidth() const;
    int getHeight() const;
    /// Sets the transforms and updates the information; the format is known after it.
    bool prepare();
    /// L8, B8G8R8, P8, A8L8 or A8B8G8R8; UNKNOWN for anything else.
    gfx::SurfaceFormat getFormat() const;
    /// Bytes of one decoded row.
    size_t getRowBytes() const;
    /// 256 A8R8G8B8 entries: PLTE colours opaque, alpha from the transparency
    /// chunk, entries the file does not name white.
    void getPalette(uint8_t* palette) const;
    /// Decodes all rows (every pass of an interlaced image); `rows` holds a
    /// pointer to each of getHeight rows.
    bool readImage(uint8_t** rows);

    /// The stream as libpng's read callback follows it.
    struct Source;

private:
    std::unique_ptr<Source> source;
    void* png;
    void* info;
};

} // namespace img
