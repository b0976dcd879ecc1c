#pragma once

#include "io/OutputStream.h"

#include <cstddef>
#include <cstdio>
#include <exception>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace img
{

/// The libjpeg destination manager that writes compressed data to an
/// io::OutputStream in blocks of BUFFER_SIZE bytes. A failed or short stream
/// write ends the compression through libjpeg's error handler; the stream's
/// exception is kept in `error` for the caller to rethrow once libjpeg has
/// let go. Installed with `install`; it must outlive the compression.
class JpegStreamDestination
{
public:
    static constexpr int BUFFER_SIZE = 0x4000;

    explicit JpegStreamDestination(io::OutputStream& stream);

    JpegStreamDestination(const JpegStreamDestination&) = delete;
    JpegStreamDestination& operator=(const JpegStreamDestination&) = delete;

    /// Makes this the destination of `info`.
    void install(jpeg_compress_struct* info);

    /// The stream's exception of a failed write, null when none was thrown.
    std::exception_ptr getError() const { return error; }

    // libjpeg's callbacks.
    static void init(j_compress_ptr info);
    static boolean emptyBuffer(j_compress_ptr info);
    static void term(j_compress_ptr info);

private:
    /// Writes `length` bytes; false (with the stream's exception kept) when
    /// the stream throws or writes less.
    bool writeOut(const JOCTET* data, int length) noexcept;

    jpeg_destination_mgr pub; // first, so libjpeg's pointer to it is ours too
    io::OutputStream* stream;
    JOCTET* buffer;
    std::exception_ptr error;
};

} // namespace img
