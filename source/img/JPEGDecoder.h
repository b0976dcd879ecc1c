#pragma once

#include "io/InputStream.h"

#include <cstdint>
#include <memory>

namespace img
{

/// libjpeg decompression of an io::InputStream, read 4096 bytes at a time.
/// libjpeg reports its errors by longjmp, so every call into it runs in a
/// frame that holds no C++ object; a failure comes back as `false`, after
/// which the decompression is destroyed and every later call fails too.
/// libjpeg's messages go to the log as warnings.
class JPEGDecoder
{
public:
    explicit JPEGDecoder(io::InputStream* stream);
    ~JPEGDecoder();

    JPEGDecoder(const JPEGDecoder&) = delete;
    JPEGDecoder& operator=(const JPEGDecoder&) = delete;

    /// Reads the header and the stored size of the image.
    bool readHeader();
    int getImageWidth() const;
    int getImageHeight() const;
    /// Starts decompression; the output size is known after it.
    bool start();
    int getOutputWidth() const;
    int getOutputHeight() const;
    int getOutputComponents() const;
    /// Decodes the next scanline: getOutputComponents bytes per pixel.
    bool readScanline(uint8_t* row);
    bool finish();

private:
    struct State;

    void fail();

    std::unique_ptr<State> state;
    bool alive;
};

} // namespace img
