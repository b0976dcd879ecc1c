#include "img/PNGDecoder.h"

#include "lang/Log.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <png.h>

namespace img
{

namespace
{

void errorFunction(png_structp png, png_const_charp message)
{
    LANG_LOG_WARNING("libpng: %s", message ? message : "");
    // Back to the setjmp of the running call; returning would let libpng
    // print and then jump anyway.
    png_longjmp(png, 1);
}

void warningFunction(png_structp, png_const_charp) {}

// Keeps stream exceptions out of libpng's frames. Reads until the length is
// complete, since streams may return less before their end.
bool readStream(io::InputStream* stream, png_bytep data, size_t length)
{
    if (length > static_cast<size_t>(INT_MAX))
        return false;
    try
    {
        const int count = static_cast<int>(length);
        int got = 0;
        while (got < count)
        {
            const int n = stream->read(data + got, count - got);
            if (n <= 0 || n > count - got)
                return false;
            got += n;
        }
        return true;
    }
    catch (...)
    {
        return false;
    }
}

} // namespace

// The stream and where its bytes so far end in the chunk sequence.
struct PNGDecoder::Source
{
    io::InputStream* stream;
    uint8_t header[8];
    size_t headerBytes;
    // Data and CRC bytes of the current chunk still to come.
    uint64_t rest;
    char refusal[96];

    explicit Source(io::InputStream* stream) : stream(stream), header(), headerBytes(0), rest(0), refusal() {}

    // Follows the chunks through `length` bytes just read; a refusal when a
    // chunk's length says more than the stream holds after its header.
    const char* pass(const uint8_t* data, size_t length)
    {
        size_t at = 0;
        while (at < length)
        {
            if (rest > 0)
            {
                const size_t step = static_cast<size_t>(std::min<uint64_t>(rest, length - at));
                rest -= step;
                at += step;
                continue;
            }
            header[headerBytes++] = data[at++];
            if (headerBytes < sizeof(header))
                continue;
            headerBytes = 0;
            const uint32_t chunkLength = png_get_uint_32(header);
            rest = static_cast<uint64_t>(chunkLength) + 4;
            int available = -1;
            try
            {
                available = stream->available();
            }
            catch (...)
            {
            }
            // The stream's count is after the whole read; the bytes of this
            // read past the header come after the header too.
            const bool overLong = chunkLength > PNG_UINT_31_MAX;
            if (overLong || (available >= 0 && rest > static_cast<uint64_t>(available) + (length - at)))
            {
                char type[5];
                for (int i = 0; i < 4; ++i)
                    type[i] = std::isalpha(header[4 + i]) ? static_cast<char>(header[4 + i]) : '?';
                type[4] = 0;
                std::snprintf(refusal, sizeof(refusal), "%s chunk of %u bytes %s", type,
                              static_cast<unsigned>(chunkLength),
                              overLong ? "is longer than a PNG chunk may be (2147483647 bytes)"
                                       : "runs past the end of the file");
                return refusal;
            }
        }
        return nullptr;
    }
};

namespace
{

void readData(png_structp png, png_bytep data, size_t length)
{
    PNGDecoder::Source* source = static_cast<PNGDecoder::Source*>(png_get_io_ptr(png));
    if (!readStream(source->stream, data, length))
        png_error(png, "Read error");
    if (const char* refusal = source->pass(data, length))
        png_error(png, refusal);
}

enum Operation
{
    READ_INFO,
    PREPARE,
    READ_IMAGE,
};

// libpng's errors longjmp back here, so this frame holds no C++ object and
// touches no local after setjmp. Returns 1 on success.
int runProtected(png_structp png, png_infop info, Operation operation, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return 0;
    switch (operation)
    {
    case READ_INFO:
        png_read_info(png, info);
        return 1;
    case PREPARE:
    {
        int bitDepth = png_get_bit_depth(png, info);
        if (bitDepth < 8)
            png_set_expand(png);
        if (bitDepth > 8 && png_get_valid(png, info, PNG_INFO_tRNS))
            png_set_expand(png);
        if (bitDepth > 8)
            png_set_strip_16(png);
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        return 1;
    }
    case READ_IMAGE:
        png_read_image(png, rows);
        return 1;
    }
    return 0;
}

} // namespace

PNGDecoder::PNGDecoder(io::InputStream* stream) : source(new Source(stream)), png(nullptr), info(nullptr) {}

PNGDecoder::~PNGDecoder()
{
    if (png)
    {
        png_structp p = static_cast<png_structp>(png);
        png_infop i = static_cast<png_infop>(info);
        png_destroy_read_struct(&p, i ? &i : nullptr, nullptr);
    }
}

bool PNGDecoder::isSignature(const uint8_t* bytes)
{
    return png_sig_cmp(bytes, 0, 8) == 0;
}

bool PNGDecoder::createReadStruct()
{
    png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, errorFunction, warningFunction);
    if (!p)
        return false;
    png = p;
    png_set_read_fn(p, source.get(), readData);
    png_set_sig_bytes(p, 8);
    // Text, profiles, palettes of suggestions and the like never reach the
    // pixels: libpng passes over them in small pieces instead of holding
    // each in a buffer as large as its length says.
    png_set_keep_unknown_chunks(p, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    return true;
}

bool PNGDecoder::createInfoStruct()
{
    png_infop i = png_create_info_struct(static_cast<png_structp>(png));
    if (!i)
        return false;
    info = i;
    return true;
}

bool PNGDecoder::readInfo()
{
    return runProtected(static_cast<png_structp>(png), static_cast<png_infop>(info), READ_INFO, nullptr) == 1;
}

int PNGDecoder::getWidth() const
{
    return static_cast<int>(png_get_image_width(static_cast<png_structp>(png), static_cast<png_infop>(info)));
}

int PNGDecoder::getHeight() const
{
    return static_cast<int>(
        png_get_image_height(static_cast<png_structp>(png), static_cast<png_infop>(info)));
}

bool PNGDecoder::prepare()
{
    return runProtected(static_cast<png_structp>(png), static_cast<png_infop>(info), PREPARE, nullptr) == 1;
}

gfx::SurfaceFormat PNGDecoder::getFormat() const
{
    png_structp p = static_cast<png_structp>(png);
    png_infop i = static_cast<png_infop>(info);
    if (png_get_bit_depth(p, i) != 8)
        return gfx::SurfaceFormat::UNKNOWN;
    switch (png_get_color_type(p, i))
    {
    case PNG_COLOR_TYPE_GRAY:
        return gfx::SurfaceFormat::L8;
    case PNG_COLOR_TYPE_RGB:
        return gfx::SurfaceFormat::B8G8R8;
    case PNG_COLOR_TYPE_PALETTE:
        return gfx::SurfaceFormat::P8;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return gfx::SurfaceFormat::A8L8;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return gfx::SurfaceFormat::A8B8G8R8;
    default:
        return gfx::SurfaceFormat::UNKNOWN;
    }
}

size_t PNGDecoder::getRowBytes() const
{
    return png_get_rowbytes(static_cast<png_structp>(png), static_cast<png_infop>(info));
}

void PNGDecoder::getPalette(uint8_t* palette) const
{
    png_structp p = static_cast<png_structp>(png);
    png_infop i = static_cast<png_infop>(info);
    std::memset(palette, 255, 256 * 4);

    png_colorp colours = nullptr;
    int colourCount = 0;
    if (png_get_PLTE(p, i, &colours, &colourCount) && colours)
    {
        for (int n = 0; n < colourCount && n < 256; ++n)
        {
            palette[n * 4 + 0] = colours[n].blue;
            palette[n * 4 + 1] = colours[n].green;
            palette[n * 4 + 2] = colours[n].red;
            palette[n * 4 + 3] = 255;
        }
    }

    png_bytep alphas = nullptr;
    int alphaCount = 0;
    png_color_16p transparent = nullptr;
    if (png_get_tRNS(p, i, &alphas, &alphaCount, &transparent) && alphas)
    {
        for (int n = 0; n < alphaCount && n < 256; ++n)
            palette[n * 4 + 3] = alphas[n];
    }
}

bool PNGDecoder::readImage(uint8_t** rows)
{
    return runProtected(static_cast<png_structp>(png), static_cast<png_infop>(info), READ_IMAGE, rows) == 1;
}

} // namespace img
