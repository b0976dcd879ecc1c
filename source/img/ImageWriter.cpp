/*
 * Encodes a block of pixels for ImageWriter::write, which sends it to writeJpeg, to writePng or
 * out unchanged as RAW. JPEG and PNG first convert the source into packed 8-bit rows. They then
 * drive libjpeg or libpng only through compressJpeg and runPng, the frames that call setjmp and
 * hold no C++ object. A library error longjmps back there and comes out as a 0 return. Callbacks
 * catch stream exceptions and store them in JpegStreamDestination or PngTarget. After the library
 * structures are freed, the public method rethrows that stored exception in preference to an
 * io::IOException built from the library's message.
 */
#include "img/ImageWriter.h"

#include "img/JpegStreamDestination.h"
#include "io/FileFormat.h"
#include "io/IOException.h"
#include "io/OutputStream.h"
#include "lang/Format.h"
#include "lang/Log.h"

#include <climits>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <jerror.h>
#include <png.h>

namespace img
{

namespace
{

const int JPEG_QUALITY = 100;
const size_t MESSAGE_SIZE = 200;

// Rejects only negative sizes; a zero width or height passes here and is left to each encoder.
void checkSize(int width, int height, gfx::SurfaceFormat format)
{
    if (width < 0 || height < 0)
        throw io::IOException(
            lang::Format("Invalid image size {0}x{1} ({2})", width, height, std::string(format.getName())));
}

// --- JPEG -----------------------------------------------------------------

struct JpegErrorManager
{
    jpeg_error_mgr pub; // first, so libjpeg's pointer to it is ours too
    // Target of jpegErrorExit's longjmp, armed by compressJpeg's setjmp before any libjpeg call.
    jmp_buf jump;
    // Formatted text of the fatal error, used in writeJpeg's exception.
    char message[JMSG_LENGTH_MAX];
};

// Replaces the standard output_message so libjpeg's messages reach the log as warnings.
void jpegOutputMessage(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    LANG_LOG_WARNING("%s", text);
}

// The standard manager would exit(): keep the message and jump back to the
// setjmp of compressJpeg instead.
void jpegErrorExit(j_common_ptr info)
{
    // Valid because info->err points at pub, the first member of the JpegErrorManager set up in
    // writeJpeg.
    JpegErrorManager* error = reinterpret_cast<JpegErrorManager*>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->jump, 1);
}

// libjpeg's errors longjmp back here, so this frame holds no C++ object and
// touches no local after setjmp. Returns 1 on success.
int compressJpeg(jpeg_compress_struct* info, JpegErrorManager* error, JpegStreamDestination* destination,
                 const JSAMPLE* rgb, int width, int height)
{
    // Nonzero only when jpegErrorExit jumps back, with the compressor possibly half built;
    // writeJpeg destroys it either way.
    if (setjmp(error->jump))
        return 0;
    jpeg_create_compress(info);
    destination->install(info);
    info->image_width = static_cast<JDIMENSION>(width);
    info->image_height = static_cast<JDIMENSION>(height);
    info->input_components = 3;
    info->in_color_space = JCS_RGB;
    jpeg_set_defaults(info);
    jpeg_set_quality(info, JPEG_QUALITY, TRUE);
    jpeg_start_compress(info, TRUE);
    // next_scanline counts rows already accepted, one per call; with width 640 at scanline 2 the
    // row starts at byte 2 * 640 * 3 = 3840 of rgb.
    while (info->next_scanline < info->image_height)
    {
        // The size_t cast comes first, so the whole product is computed in size_t rather than int.
        JSAMPROW row = const_cast<JSAMPLE*>(rgb) + static_cast<size_t>(info->next_scanline) * width * 3;
        jpeg_write_scanlines(info, &row, 1);
    }
    // Passes the last partial block to the destination's term callback, which can still fail and
    // jump.
    jpeg_finish_compress(info);
    return 1;
}

// --- PNG ------------------------------------------------------------------

struct PngTarget
{
    // Stream that pngWrite writes to; error holds its exception for writePng to rethrow, message
    // holds libpng's error text.
    io::OutputStream* stream;
    std::exception_ptr error;
    char message[MESSAGE_SIZE];
};

void pngError(png_structp png, png_const_charp message)
{
    PngTarget* target = static_cast<PngTarget*>(png_get_error_ptr(png));
    // snprintf truncates to the buffer and always ends the text with a terminator.
    std::snprintf(target->message, sizeof(target->message), "%s", message ? message : "");
    // Back to the setjmp of the running call; returning would let libpng
    // print and then jump anyway.
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp message)
{
    LANG_LOG_WARNING("libpng: %s", message ? message : "");
}

// Keeps stream exceptions out of libpng's frames.
bool writeToStream(PngTarget* target, png_bytep data, size_t length) noexcept
{
    try
    {
        // write takes an int count, so a block above INT_MAX fails instead of being cut short.
        if (length > static_cast<size_t>(INT_MAX))
            throw io::IOException(lang::Format("Failed to write {0} bytes to {1}",
                                               static_cast<double>(length), target->stream->toString()));
        const int count = static_cast<int>(length);
        // A short write fails too: if 5000 bytes are asked and 4000 written, the throw below is
        // caught, stored in target->error, and false is returned.
        if (target->stream->write(data, count) == count)
            return true;
        throw io::IOException(
            lang::Format("Failed to write {0} bytes to {1}", count, target->stream->toString()));
    }
    catch (...)
    {
        target->error = std::current_exception();
    }
    return false;
}

// Called from libpng's frames: no C++ object lives here when png_error jumps.
void pngWrite(png_structp png, png_bytep data, size_t length)
{
    // png_error does not return: it reaches pngError, which longjmps to runPng's setjmp.
    if (!writeToStream(static_cast<PngTarget*>(png_get_io_ptr(png)), data, length))
        png_error(png, "Write error");
}

// Nothing to flush, since pngWrite hands every block straight to the stream.
void pngFlush(png_structp) {}

// Step for runPng; writePng runs the header, then one row per line, then the end.
enum PngOperation
{
    PNG_HEADER,
    PNG_ROW,
    PNG_END,
};

// libpng's errors longjmp back here, so this frame holds no C++ object and
// touches no local after setjmp. Returns 1 on success.
int runPng(png_structp png, png_infop info, PngOperation operation, int width, int height, int colourType,
           png_const_bytep row)
{
    // Nonzero only when pngError jumps back; the structures are then freed by PngWriteStructs in
    // writePng.
    if (setjmp(png_jmpbuf(png)))
        return 0;
    switch (operation)
    {
    case PNG_HEADER:
        // Bit depth 8 and no interlacing, so rows go out top to bottom one call each; libpng
        // checks the header here and rejects a zero width or height.
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // Makes libpng read each pixel's bytes as blue, green, red, then alpha if present.
        png_set_bgr(png);
        png_write_info(png, info);
        return 1;
    case PNG_ROW:
        png_write_row(png, row);
        return 1;
    case PNG_END:
        png_write_end(png, info);
        return 1;
    }
    // Reached only for a value outside the enum, which counts as failure.
    return 0;
}

/// Owns libpng's write and info structures.
struct PngWriteStructs
{
    png_structp png = nullptr;
    png_infop info = nullptr;

    PngWriteStructs() = default;
    PngWriteStructs(const PngWriteStructs&) = delete;
    PngWriteStructs& operator=(const PngWriteStructs&) = delete;
    ~PngWriteStructs()
    {
        // A null info pointer is accepted, so a failed png_create_info_struct still frees the
        // write structure.
        if (png)
            png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

} // namespace

void ImageWriter::write(io::OutputStream& stream, int fileFormat, const void* pixels, int width, int height,
                        gfx::SurfaceFormat format)
{
    switch (fileFormat)
    {
    case io::JPG:
        writeJpeg(stream, pixels, width, height, format);
        return;
    case io::PNG:
        writePng(stream, pixels, width, height, format);
        return;
    case io::RAW:
    {
        checkSize(width, height, format);
        // RAW writes getDataSize(format, height, width) bytes of the pixels unchanged, in a single
        // write.
        const int size = gfx::SurfaceFormat::getDataSize(format, height, width);
        // A short write fails only when there was something to write, so a zero-size image
        // succeeds whatever write returns.
        if (stream.write(pixels, size) != size && size > 0)
            throw io::IOException(lang::Format("Failed to write {0} bytes to {1}", size, stream.toString()));
        return;
    }
    default:
        throw io::IOException(lang::Format("Unsupported ImageWriter file format {0}",
                                           std::string(io::getFileFormatName(fileFormat))));
    }
}

void ImageWriter::writeJpeg(io::OutputStream& stream, const void* pixels, int width, int height,
                            gfx::SurfaceFormat format)
{
    checkSize(width, height, format);
    // Every source is converted into this packed buffer, which compressJpeg hands to libjpeg as
    // 3-component RGB rows.
    const gfx::SurfaceFormat rgbFormat = gfx::SurfaceFormat::B8G8R8;
    std::vector<JSAMPLE> rgb(static_cast<size_t>(gfx::SurfaceFormat::getDataSize(rgbFormat, height, width)));
    // With a zero size the buffer is empty and conversion is skipped; both sides use packed rows
    // and no palette.
    if (!rgb.empty())
        gfx::SurfaceFormat::convert(
            rgbFormat, rgb.data(), gfx::SurfaceFormat::getDataSize(rgbFormat, 1, width), gfx::SurfaceFormat(),
            nullptr, format, pixels, gfx::SurfaceFormat::getDataSize(format, 1, width), gfx::SurfaceFormat(),
            nullptr, width, height);

    // libjpeg keeps pointers into these while it runs.
    std::unique_ptr<jpeg_compress_struct> info(new jpeg_compress_struct());
    std::unique_ptr<JpegErrorManager> error(new JpegErrorManager());
    // Kept in this frame, outside compressJpeg, so it survives the longjmp and still holds any
    // stream exception.
    JpegStreamDestination destination(stream);
    // jpeg_std_error fills pub with defaults; the two hooks below then replace exit() and stderr
    // output.
    info->err = jpeg_std_error(&error->pub);
    error->pub.error_exit = jpegErrorExit;
    error->pub.output_message = jpegOutputMessage;

    const int ok = compressJpeg(info.get(), error.get(), &destination, rgb.data(), width, height);
    // Also frees the destination's buffer (image pool). Safe after a failed
    // create too: the memory manager is then null and nothing happens.
    jpeg_destroy_compress(info.get());
    if (ok)
        return;
    // The stream's own exception wins over libjpeg's generic write-error message and is rethrown
    // unchanged.
    if (destination.getError())
        std::rethrow_exception(destination.getError());
    throw io::IOException(lang::Format("Failed to write JPEG to {0} ({1}x{2}): {3}", stream.toString(), width,
                                       height, std::string(error->message)));
}

void ImageWriter::writePng(io::OutputStream& stream, const void* pixels, int width, int height,
                           gfx::SurfaceFormat format)
{
    checkSize(width, height, format);
    PngTarget target;
    target.stream = &stream;
    // Keeps message a terminated string for the exception at the end, even if pngError never runs.
    target.message[0] = 0;

    PngWriteStructs structs;
    // target serves as both error pointer and, below, io pointer; pngError and pngWrite each fetch
    // it back.
    structs.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &target, pngError, pngWarning);
    // structs owns whatever was created, so these early throws still free it.
    if (!structs.png)
        throw io::IOException(
            lang::Format("png_create_write_struct failed while saving \"{0}\" ({1}x{2}, srcformat {3})",
                         stream.toString(), width, height, std::string(format.getName())));
    structs.info = png_create_info_struct(structs.png);
    if (!structs.info)
        throw io::IOException(
            lang::Format("png_create_info_struct failed while saving \"{0}\" ({1}x{2}, format {3})",
                         stream.toString(), width, height, std::string(format.getName())));
    png_set_write_fn(structs.png, &target, pngWrite, pngFlush);

    const bool alpha = format.hasAlpha();
    const gfx::SurfaceFormat rowFormat = alpha ? gfx::SurfaceFormat::A8R8G8B8 : gfx::SurfaceFormat::R8G8B8;
    const int colourType = alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    std::vector<png_byte> row(static_cast<size_t>(gfx::SurfaceFormat::getDataSize(rowFormat, 1, width)));
    // One packed source row; as a size_t, sourcePitch * y is computed in size_t rather than int.
    const size_t sourcePitch = static_cast<size_t>(gfx::SurfaceFormat::getDataSize(format, 1, width));

    bool ok = runPng(structs.png, structs.info, PNG_HEADER, width, height, colourType, nullptr) == 1;
    const uint8_t* source = static_cast<const uint8_t*>(pixels);
    // ok stops the loop at the first failed row, so no libpng call follows an error.
    for (int y = 0; ok && y < height; ++y)
    {
        gfx::SurfaceFormat::copyPixels(rowFormat, row.data(), gfx::SurfaceFormat(), nullptr, format,
                                       source + sourcePitch * static_cast<size_t>(y), gfx::SurfaceFormat(),
                                       nullptr, width);
        ok = runPng(structs.png, structs.info, PNG_ROW, width, height, colourType, row.data()) == 1;
    }
    if (ok)
        ok = runPng(structs.png, structs.info, PNG_END, width, height, colourType, nullptr) == 1;
    if (ok)
        return;
    if (target.error)
        std::rethrow_exception(target.error);
    throw io::IOException(lang::Format("Failed to write PNG to {0} ({1}x{2}): {3}", stream.toString(), width,
                                       height, std::string(target.message)));
}

} // namespace img
