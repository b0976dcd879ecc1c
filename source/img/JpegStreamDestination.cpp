/*
 * Adapts an io::OutputStream to libjpeg's destination interface. install points the compressor at
 * pub. libjpeg then calls init to get a buffer from its image pool, emptyBuffer each time the
 * buffer fills, and term once at the end for the rest. writeOut turns a short write or a stream
 * exception into a stored exception_ptr and a false return. The callback then raises a libjpeg
 * error, and ImageWriter rethrows the stored exception after libjpeg has returned.
 */
#include "img/JpegStreamDestination.h"

#include "io/IOException.h"
#include "lang/Format.h"

#include <jerror.h>

namespace img
{

namespace
{

JpegStreamDestination* destinationOf(j_compress_ptr info)
{
    // Valid only because pub sits at offset 0, which install asserts.
    return reinterpret_cast<JpegStreamDestination*>(info->dest);
}

} // namespace

JpegStreamDestination::JpegStreamDestination(io::OutputStream& stream)
    : pub(), stream(&stream), buffer(nullptr), error()
{
    pub.init_destination = init;
    pub.empty_output_buffer = emptyBuffer;
    pub.term_destination = term;
}

void JpegStreamDestination::install(jpeg_compress_struct* info)
{
    static_assert(offsetof(JpegStreamDestination, pub) == 0, "libjpeg sees the destination through pub");
    info->dest = &pub;
}

void JpegStreamDestination::init(j_compress_ptr info)
{
    JpegStreamDestination* self = destinationOf(info);
    // From the image pool: libjpeg frees it with the compressor.
    self->buffer = static_cast<JOCTET*>(
        (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, BUFFER_SIZE));
    self->pub.next_output_byte = self->buffer;
    self->pub.free_in_buffer = BUFFER_SIZE;
}

// Called from libjpeg's frames: no C++ object lives here when ERREXIT jumps.
boolean JpegStreamDestination::emptyBuffer(j_compress_ptr info)
{
    JpegStreamDestination* self = destinationOf(info);
    // libjpeg calls this only once free_in_buffer reaches 0, so the whole buffer is written; TRUE
    // means no suspension.
    if (!self->writeOut(self->buffer, BUFFER_SIZE))
        ERREXIT(info, JERR_FILE_WRITE);
    self->pub.next_output_byte = self->buffer;
    self->pub.free_in_buffer = BUFFER_SIZE;
    return TRUE;
}

void JpegStreamDestination::term(j_compress_ptr info)
{
    JpegStreamDestination* self = destinationOf(info);
    // Bytes filled since the last emptyBuffer: with 100 bytes used, length is 100 and one write of
    // 100 follows.
    const int length = BUFFER_SIZE - static_cast<int>(self->pub.free_in_buffer);
    if (length > 0 && !self->writeOut(self->buffer, length))
        ERREXIT(info, JERR_FILE_WRITE);
}

bool JpegStreamDestination::writeOut(const JOCTET* data, int length) noexcept
{
    try
    {
        if (stream->write(data, length) == length)
            return true;
        // A short write becomes an io::IOException stored in error, thrown later by the writer.
        error = std::make_exception_ptr(
            io::IOException(lang::Format("Failed to write {0} bytes to {1}", length, stream->toString())));
    }
    catch (...)
    {
        error = std::current_exception();
    }
    return false;
}

} // namespace img
