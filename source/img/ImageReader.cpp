// The BMP, TGA and PVR headers are parsed here, beside readSurface, since all
// fill the reader's own fields; libjpeg and libpng, with their longjmp error
// handling, live in JPEGDecoder and PNGDecoder.

#include "img/ImageReader.h"

#include "gfx/PixelBits.h"
#include "img/JPEGDecoder.h"
#include "img/PNGDecoder.h"
#include "img/PVRFormat.h"
#include "io/FileFormat.h"
#include "io/IOException.h"
#include "lang/Exception.h"
#include "lang/Format.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>

namespace img
{

namespace
{

// A first 32-bit word equal to this selects the version 3 header; any other value is taken as the
// legacy header's size.
const uint32_t PVR3_VERSION = 0x03525650;
// Mip chains past 1 x 1 only repeat 1 x 1 levels; more than this is no image.
const uint32_t MAX_PVR_MIP_LEVELS = 32;
// Cap on surfaces x faces x mip levels, which keeps the level vector small and the level counts
// within int.
const uint64_t MAX_PVR_LEVELS = 4096;

// Little-endian readers over raw header bytes; readU64 puts the word at p in the low half and the
// one at p + 4 in the high half.
uint32_t readU16(const uint8_t* p)
{
    return gfx::loadLittleEndian(p, 2);
}

uint32_t readU32(const uint8_t* p)
{
    return gfx::loadLittleEndian(p, 4);
}

// Reinterprets the 32 bits as signed, so a stored value with the top bit set becomes negative,
// which the BMP size check then rejects.
int32_t readI32(const uint8_t* p)
{
    return static_cast<int32_t>(readU32(p));
}

uint64_t readU64(const uint8_t* p)
{
    return static_cast<uint64_t>(readU32(p)) | static_cast<uint64_t>(readU32(p + 4)) << 32;
}

// 5 bits widened to 8 by repeating the top bits, as the surface conversions do.
uint8_t expand5(uint32_t v)
{
    // Example: 31 gives 248 | 7 = 255 and 16 gives 128 | 4 = 132, so 0 and full scale map to 0 and
    // 255.
    return static_cast<uint8_t>(v << 3 | v >> 2);
}

} // namespace

// BMP, TGA and JPEG have only their headers read here, which leaves the stream at the first row
// for readSurface; PNG and PVR are decoded in full into levels now. Any header failure throws from
// the constructor.
ImageReader::ImageReader(io::InputStream* stream, int fileFormat)
    : stream(stream), width(0), height(0), bitsPerPixel(0), rowBytes(0), mipLevels(1), surfaceCount(1),
      levelIndex(0), palette(), format(gfx::SurfaceFormat::UNKNOWN),
      paletteFormat(gfx::SurfaceFormat::UNKNOWN), fileFormat(fileFormat), bottomUp(false), runLength(false),
      cubeMap(false)
{
    switch (fileFormat)
    {
    case io::BMP:
        readBMPHeader();
        break;
    case io::TGA:
        readTGAHeader();
        break;
    case io::JPG:
        readJPEGHeader();
        break;
    case io::PNG:
        readPNG();
        break;
    case io::PVR:
        readPVR();
        break;
    default:
        throw io::IOException(lang::Format("Unsupported image file format while reading {0}", describe()));
    }
}

ImageReader::~ImageReader() {}

std::string ImageReader::describe() const
{
    // Used only in messages; a null stream gives an empty name.
    return stream ? stream->toString() : std::string();
}

// Each read continues at offset got, so partial reads add up. A result of 0 or less, or one larger
// than was asked, ends the loop, and any shortfall throws, as does a null stream with a nonzero
// count.
void ImageReader::readFully(io::InputStream* stream, void* bytes, int count)
{
    // Decrypting and piped streams may return less than asked before their
    // end: read until the count is complete or nothing more comes.
    int got = 0;
    while (stream && got < count)
    {
        const int n = stream->read(static_cast<uint8_t*>(bytes) + got, count - got);
        if (n <= 0 || n > count - got)
            break;
        got += n;
    }
    if (got != count)
        throw io::IOException(lang::Format("Failed to read {0} bytes from {1}", count,
                                           stream ? stream->toString() : std::string()));
}

void ImageReader::skipBytes(int64_t count)
{
    while (count > 0)
    {
        // Steps are capped at 2^30 bytes so each fits in an int. A skip of 0 or less ends quietly,
        // so a short stream is found by the next read, not here.
        const int step = static_cast<int>(std::min<int64_t>(count, 1 << 30));
        const int skipped = stream->skip(step);
        if (skipped <= 0)
            return;
        count -= skipped;
    }
}

bool ImageReader::withinLimits(int64_t w, int64_t h, int bits)
{
    // Row bytes round up to whole bytes before multiplying by height: 100 pixels at 4 bits give
    // (400 + 7) / 8 = 50 bytes per row. With bits 0 the data term is 0, so only the dimensions are
    // checked.
    return w > 0 && h > 0 && w <= MAX_DIMENSION && h <= MAX_DIMENSION && (w * bits + 7) / 8 * h <= MAX_DATA_SIZE;
}

void ImageReader::checkSize(int64_t w, int64_t h, int bits) const
{
    if (!withinLimits(w, h, bits))
        throw io::IOException(lang::Format("Invalid image size {0} x {1} in {2}", w, h, describe()));
}

// Fills count entries of palette, four bytes each; entries past count keep whatever they held.
void ImageReader::readPalette(int count, int entryBytes)
{
    uint8_t entries[256 * 4];
    assert(count >= 0 && count <= 256 && entryBytes >= 2 && entryBytes <= 4);
    readFully(stream.get(), entries, count * entryBytes);
    for (int i = 0; i < count; ++i)
    {
        const uint8_t* in = entries + i * entryBytes;
        uint8_t* out = palette + i * 4;
        if (entryBytes == 2)
        {
            // Two-byte entries hold 5-bit fields at bits 10, 5 and 0, widened to 8 bits: 0x7FFF
            // gives 255, 255, 255, with the fourth byte 0.
            const uint32_t v = readU16(in);
            out[0] = expand5(v >> 10 & 31);
            out[1] = expand5(v >> 5 & 31);
            out[2] = expand5(v & 31);
            out[3] = 0;
            continue;
        }
        // Three- and four-byte entries have their first three bytes stored in reverse order; only
        // four-byte entries carry a fourth byte, the others get 0.
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = entryBytes == 4 ? in[3] : 0;
    }
}

void ImageReader::readBMPHeader()
{
    const std::string name = describe();
    uint8_t fileHeader[14];
    // The 14-byte file header holds a two-byte id, checked next, and the data offset at byte 10.
    readFully(stream.get(), fileHeader, sizeof(fileHeader));
    if (fileHeader[0] != 'B' || fileHeader[1] != 'M')
        throw io::IOException(lang::Format("BMP {0} header corrupted, id invalid", name));
    const uint32_t dataOffset = readU32(fileHeader + 10);

    uint8_t info[64];
    // The info header's first four bytes give its size and are read alone so the rest lands in the
    // same 64-byte buffer; only 12, 40 and 64 are taken, so headerSize - 4 never exceeds 60.
    readFully(stream.get(), info, 4);
    const uint32_t headerSize = readU32(info);
    if (headerSize != 12 && headerSize != 40 && headerSize != 64)
        throw io::IOException(lang::Format("BMP {0} header corrupted, header wrong size", name));
    readFully(stream.get(), info + 4, static_cast<int>(headerSize) - 4);

    int colours = 0;
    int entryBytes = 4;
    int32_t fullWidth;
    int32_t fullHeight;
    // A 12-byte header has 16-bit width and height, three-byte palette entries and, at 8 bits,
    // always 256 of them.
    if (headerSize == 12)
    {
        fullWidth = static_cast<int32_t>(readU16(info + 4));
        fullHeight = static_cast<int32_t>(readU16(info + 6));
        bitsPerPixel = static_cast<int>(readU16(info + 10));
        if (bitsPerPixel != 8 && bitsPerPixel != 24)
            throw io::IOException(
                lang::Format("BMP {0} header corrupted, invalid bits per pixel ({1})", name, bitsPerPixel));
        entryBytes = 3;
        if (bitsPerPixel == 8)
            colours = 256;
    }
    else
    {
        // Larger headers have signed 32-bit dimensions. Only uncompressed single-plane data is
        // taken; at 4 or 8 bits the palette has coloursUsed entries, or 1 << bits when that is 0
        // or negative: 16 at 4 bits, 256 at 8.
        fullWidth = readI32(info + 4);
        fullHeight = readI32(info + 8);
        const uint32_t planes = readU16(info + 12);
        bitsPerPixel = static_cast<int>(readU16(info + 14));
        const uint32_t compression = readU32(info + 16);
        const int32_t coloursUsed = readI32(info + 32);
        if (bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 &&
            bitsPerPixel != 32)
            throw io::IOException(
                lang::Format("BMP {0} header corrupted, invalid bits per pixel ({1})", name, bitsPerPixel));
        if (planes != 1)
            throw io::IOException(
                lang::Format("BMP {0} header corrupted, invalid planes ({1})", name, planes));
        if (compression != 0)
            throw io::IOException(
                lang::Format("BMP {0} header corrupted, invalid compression ({1})", name, compression));
        if (bitsPerPixel <= 8)
        {
            colours = coloursUsed > 0 ? coloursUsed : 1 << bitsPerPixel;
            if (colours > 256)
                throw io::IOException(
                    lang::Format("BMP {0} header corrupted, invalid no of used colors ({1})", name, colours));
        }
    }
    // A negative height marks rows stored top-down, which this reader does not
    // take: cutting it to 16 bits would make it about 65,534 rows.
    if (fullWidth < 0 || fullHeight < 0 ||
        !withinLimits(fullWidth & 0xFFFF, fullHeight & 0xFFFF, bitsPerPixel))
        throw io::IOException(
            lang::Format("BMP {0} header corrupted, invalid size ({1} x {2})", name, fullWidth, fullHeight));
    width = fullWidth & 0xFFFF;
    height = fullHeight & 0xFFFF;

    if (colours > 0)
        readPalette(colours, entryBytes);
    // Bytes read so far; any gap up to the data offset is skipped. Example: a 40-byte header at 8
    // bits with 256 colours has consumed 14 + 40 + 1024 = 1078; an offset at or before that skips
    // nothing.
    const int64_t consumed =
        14 + static_cast<int64_t>(headerSize) + static_cast<int64_t>(colours) * entryBytes;
    if (dataOffset > consumed)
        skipBytes(dataOffset - consumed);

    // Every BMP is read as bottom-up, so readRows writes the first row read to the last
    // destination row.
    bottomUp = true;
    // Rows are padded to a multiple of four bytes: 3 pixels at 24 bits give (72 + 31) / 32 x 4 =
    // 12 bytes, of which readRows copies 9.
    rowBytes = static_cast<int>((static_cast<int64_t>(width) * bitsPerPixel + 31) / 32 * 4);
    switch (bitsPerPixel)
    {
    case 4:
        format = gfx::SurfaceFormat::P4;
        paletteFormat = gfx::SurfaceFormat::X8B8G8R8;
        break;
    case 8:
        format = gfx::SurfaceFormat::P8;
        paletteFormat = gfx::SurfaceFormat::X8B8G8R8;
        break;
    case 16:
        format = gfx::SurfaceFormat::R5G5B5;
        break;
    case 24:
        format = gfx::SurfaceFormat::R8G8B8;
        break;
    default:
        format = gfx::SurfaceFormat::X8R8G8B8;
        break;
    }
    row.resize(static_cast<size_t>(rowBytes));
}

void ImageReader::readTGAHeader()
{
    const std::string name = describe();
    uint8_t header[18];
    // Fixed 18-byte header: id length, colour-map type and image type in the first three bytes,
    // 16-bit first index and map length at 3 and 5, entry bits at 7, 16-bit width and height at 12
    // and 14, depth at 16, descriptor at 17.
    readFully(stream.get(), header, sizeof(header));
    const int idLength = header[0];
    const int colourMapType = header[1];
    const int imageType = header[2];
    const uint32_t firstIndex = readU16(header + 3);
    const uint32_t mapLength = readU16(header + 5);
    const int entryBits = header[7];
    const int w = static_cast<int>(readU16(header + 12));
    const int h = static_cast<int>(readU16(header + 14));
    const int depth = header[16];
    const int descriptor = header[17];

    // Rejects a map type above 1, a depth that is not whole bytes, and a descriptor with either of
    // its top two bits set.
    if (colourMapType > 1 || depth % 8 != 0 || (descriptor & 0xC0) != 0)
        throw io::IOException(lang::Format("Invalid bits per pixel in {0}", name));
    // Image types above 8 are decoded packet by packet in readRunLengthRow.
    runLength = imageType > 8;
    if (runLength && depth < 8)
        throw io::IOException(lang::Format("RLE Targa ({0}) not supported with 4-bit images", name));
    // No surface format has pixels of 0 or more than 32 bits.
    if (depth == 0 || depth > 32)
        throw io::IOException(lang::Format("Invalid bits per pixel in {0}", name));

    // The image id follows the header and is skipped unread.
    skipBytes(idLength);

    // Only maps that start at index 0 and have at most 256 entries fit the palette.
    if (mapLength > 256 || firstIndex != 0)
        throw io::IOException(lang::Format("Invalid color map length in {0}", name));
    if (colourMapType != 0 && mapLength == 0)
        throw io::IOException(lang::Format("Invalid color map type in {0}", name));
    if (colourMapType != 0)
    {
        // 15- and 16-bit entries are X1R5G5B5; other sizes are no colour.
        int entryBytes;
        if (entryBits == 15 || entryBits == 16)
            entryBytes = 2;
        else if (entryBits == 24 || entryBits == 32)
            entryBytes = entryBits / 8;
        else
            throw io::IOException(lang::Format("Invalid color map entry size in {0}", name));
        readPalette(static_cast<int>(mapLength), entryBytes);
    }

    checkSize(w, h, depth);
    width = w;
    height = h;
    bitsPerPixel = depth;
    // Rows have no padding: 10 pixels at 24 bits are 30 bytes.
    rowBytes = width * depth / 8;
    // Descriptor bit 0x20 clear means rows run from the bottom up, flipped in readRows as for BMP.
    bottomUp = (descriptor & 0x20) == 0;

    // Grey images (types 3 and 11) carry their levels, not palette indices.
    const bool grey = imageType == 3 || imageType == 11;
    // depth here is a nonzero multiple of 8 up to 32, so the default case is 32 bits only.
    switch (depth)
    {
    case 8:
        if (grey)
        {
            format = gfx::SurfaceFormat::L8;
        }
        else
        {
            format = gfx::SurfaceFormat::P8;
            paletteFormat = gfx::SurfaceFormat::X8B8G8R8;
        }
        break;
    case 16:
        format = grey ? gfx::SurfaceFormat::A8L8 : gfx::SurfaceFormat::R5G5B5;
        break;
    case 24:
        format = gfx::SurfaceFormat::R8G8B8;
        break;
    default:
        format = gfx::SurfaceFormat::A8R8G8B8;
        break;
    }
    row.resize(static_cast<size_t>(rowBytes));
}

void ImageReader::readJPEGHeader()
{
    const std::string name = describe();
    // The decoder is kept in jpeg so readRow can pull scanlines from it later.
    jpeg.reset(new JPEGDecoder(stream.get()));
    if (!jpeg->readHeader())
        throw io::IOException(lang::Format("JPEG {0} reading failed", name));
    // The size is checked on the header's dimensions before decompression starts and again on the
    // output dimensions, which the decoder reports separately.
    checkSize(jpeg->getImageWidth(), jpeg->getImageHeight(), 24);
    if (!jpeg->start())
        throw io::IOException(lang::Format("JPEG {0} reading failed", name));

    // Only three-component output is taken, giving 24 bits per pixel and rows of 3 x width bytes.
    const int components = jpeg->getOutputComponents();
    if (components != 3)
        throw io::IOException(lang::Format("Grayscale JPG ({0}) is not supported", name));
    width = jpeg->getOutputWidth();
    height = jpeg->getOutputHeight();
    checkSize(width, height, 24);
    bitsPerPixel = 8 * components;
    rowBytes = components * width;
    format = gfx::SurfaceFormat::B8G8R8;
    bottomUp = false;
    row.resize(static_cast<size_t>(rowBytes));
}

void ImageReader::readPNG()
{
    const std::string name = describe();
    uint8_t signature[8];
    // The 8-byte signature is read here, before the decoder is made over the same stream.
    readFully(stream.get(), signature, sizeof(signature));
    if (!PNGDecoder::isSignature(signature))
        throw io::IOException(
            lang::Format("png_check_sig failed while loading \"{0}\". File is not png?", name));

    PNGDecoder png(stream.get());
    if (!png.createReadStruct())
        throw io::IOException(lang::Format("png_create_read_struct failed while loading \"{0}\"", name));
    if (!png.createInfoStruct())
        throw io::IOException(lang::Format("png_create_info_struct failed while loading \"{0}\"", name));
    if (!png.readInfo())
        throw io::IOException(lang::Format("PNG {0} reading failed", name));
    // This check at 8 bits limits the dimensions before prepare; the one after it uses the decoded
    // format's real bits per pixel.
    checkSize(png.getWidth(), png.getHeight(), 8);
    if (!png.prepare())
        throw io::IOException(lang::Format("PNG {0} reading failed", name));

    const gfx::SurfaceFormat decoded = png.getFormat();
    if (decoded == gfx::SurfaceFormat::UNKNOWN)
        throw io::IOException(lang::Format("PNG {0} reading failed", name));
    const int w = png.getWidth();
    const int h = png.getHeight();
    checkSize(w, h, decoded.getBitsPerPixel());
    // The decoder's row size must equal the packed row of the decoded format, since the row
    // pointers below are laid out at that pitch with no slack.
    const int pitch = gfx::SurfaceFormat::getDataSize(decoded, 1, w);
    if (png.getRowBytes() != static_cast<size_t>(pitch))
        throw io::IOException(lang::Format("PNG {0} reading failed", name));

    // The whole image is decoded now into one level, with one pointer per row into its contiguous
    // data.
    Level level;
    level.width = w;
    level.height = h;
    level.data.resize(static_cast<size_t>(pitch) * static_cast<size_t>(h));
    std::vector<uint8_t*> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        rows[static_cast<size_t>(y)] =
            level.data.data() + static_cast<size_t>(y) * static_cast<size_t>(pitch);
    if (!png.readImage(rows.data()))
        throw io::IOException(lang::Format("PNG {0} reading failed", name));

    format = decoded;
    if (format == gfx::SurfaceFormat::P8)
    {
        png.getPalette(palette);
        paletteFormat = gfx::SurfaceFormat::A8R8G8B8;
    }
    width = w;
    height = h;
    bitsPerPixel = format.getBitsPerPixel();
    rowBytes = pitch;
    // One level, so surfaceCount stays 1 and readSurface serves it once.
    levels.push_back(std::move(level));
}

void ImageReader::readPVR()
{
    uint8_t first[4];
    readFully(stream.get(), first, sizeof(first));
    const uint32_t value = readU32(first);
    if (value == PVR3_VERSION)
        readPVR3Header();
    else
        readPVRLegacyHeader(value);
}

void ImageReader::readPVR3Header()
{
    const std::string name = describe();
    uint8_t header[48];
    // The 48 bytes after the version word: a 64-bit pixel format at 4, then height, width, depth,
    // surface, face and mip counts and metadata size as 32-bit words from 20 to 44.
    readFully(stream.get(), header, sizeof(header));
    const uint64_t pixelFormat = readU64(header + 4);
    const uint32_t h = readU32(header + 20);
    const uint32_t w = readU32(header + 24);
    const uint32_t depth = readU32(header + 28);
    const uint32_t surfaces = readU32(header + 32);
    const uint32_t faces = readU32(header + 36);
    const uint32_t mips = readU32(header + 40);
    const uint32_t metadataSize = readU32(header + 44);
    skipBytes(metadataSize);

    format = getPVR3Format(pixelFormat);
    if (format == gfx::SurfaceFormat::UNKNOWN)
    {
        // A format with a zero high word is reported as a number, any other as 16 hex digits, high
        // word first.
        if (pixelFormat >> 32 == 0)
            throw lang::Exception(lang::Format(
                "Unsupported surface format {0} while reading PVR texture: {1}", pixelFormat, name));
        char hex[17];
        std::snprintf(hex, sizeof(hex), "%08x%08x", static_cast<unsigned>(pixelFormat >> 32),
                      static_cast<unsigned>(pixelFormat & 0xFFFFFFFF));
        throw lang::Exception(
            lang::Format("Unsupported surface format {0} while reading PVR texture: {1}", hex, name));
    }
    // With bits 0 only the dimensions are limited here; the data size is checked over all levels
    // in readPVRLevels.
    checkSize(w, h, 0);
    // Slices of a volume texture would all land in one level: no such textures here.
    if (depth != 1)
        throw io::IOException(lang::Format("Unsupported PVR volume texture in {0}", name));
    // Two 32-bit counts multiply without overflow in 64 bits; the third only after that check.
    if (surfaces == 0 || faces == 0 || mips == 0 || mips > MAX_PVR_MIP_LEVELS ||
        static_cast<uint64_t>(surfaces) * faces > MAX_PVR_LEVELS ||
        static_cast<uint64_t>(surfaces) * faces * mips > MAX_PVR_LEVELS)
        throw io::IOException(lang::Format("Invalid PVR level count in {0}", name));

    width = static_cast<int>(w);
    height = static_cast<int>(h);
    mipLevels = static_cast<int>(mips);
    // Only a face count of exactly 6 marks a cube map; faces are read as separate groups either
    // way.
    cubeMap = faces == 6;
    // Version 3 stores level data mip level by mip level, hence mipMajor.
    readPVRLevels(static_cast<int>(surfaces), static_cast<int>(faces), true);
}

void ImageReader::readPVRLegacyHeader(uint32_t headerSize)
{
    const std::string name = describe();
    // 44 bytes before the tag and surface count were added, 52 after.
    if (headerSize != 44 && headerSize != 52)
        throw io::IOException(lang::Format("PVR {0} header corrupted, header wrong size", name));
    // A 52-byte header fills all 48 bytes after the size word, a 44-byte one the first 40, and the
    // surface count is read only for 52.
    uint8_t header[48] = {};
    readFully(stream.get(), header, static_cast<int>(headerSize) - 4);
    const uint32_t h = readU32(header + 0);
    const uint32_t w = readU32(header + 4);
    const uint32_t mipCount = readU32(header + 8);
    const uint32_t flags = readU32(header + 12);
    uint32_t surfaces = headerSize == 52 ? readU32(header + 44) : 1;
    // Old writers leave the count 0 for a single surface.
    if (surfaces == 0)
        surfaces = 1;

    format = getPVRLegacyFormat(flags);
    if (format == gfx::SurfaceFormat::UNKNOWN)
        throw lang::Exception(lang::Format("Unsupported surface format {0} while reading PVR texture: {1}",
                                           flags & 0xFF, name));
    checkSize(w, h, 0);
    // mipCount counts levels beyond the first, so it must stay under 32 to give at most 32 levels;
    // 8 gives 9.
    if (mipCount >= MAX_PVR_MIP_LEVELS || static_cast<uint64_t>(surfaces) * (mipCount + 1) > MAX_PVR_LEVELS)
        throw io::IOException(lang::Format("Invalid PVR level count in {0}", name));

    width = static_cast<int>(w);
    height = static_cast<int>(h);
    mipLevels = static_cast<int>(mipCount) + 1;
    cubeMap = (flags & 0x1000) != 0;
    // Legacy files are read as one face group per surface, surface by surface.
    readPVRLevels(static_cast<int>(surfaces), 1, false);
}

void ImageReader::readPVRLevels(int surfaces, int faces, bool mipMajor)
{
    const std::string name = describe();
    // surfaceCount is the total number of levels, so readSurface can be called that many times.
    surfaceCount = surfaces * faces * mipLevels;
    levels.resize(static_cast<size_t>(surfaceCount));

    int64_t total = 0;
    // This pass only sizes the levels and sums their bytes, so the total is checked before any
    // pixel data is allocated. Each mip halves the base with a floor of 1: width 256 at mip 2 is
    // 64, width 3 at mip 2 is 1.
    for (int i = 0; i < surfaceCount; ++i)
    {
        const int mip = i % mipLevels;
        Level& level = levels[static_cast<size_t>(i)];
        level.width = std::max(1, width >> mip);
        level.height = std::max(1, height >> mip);
        total += gfx::SurfaceFormat::getDataSize(format, level.height, level.width);
    }
    if (total > MAX_DATA_SIZE)
        throw io::IOException(lang::Format("Invalid image size {0} x {1} in {2}", width, height, name));

    // Levels are stored by surface, face and mip level; the file holds them
    // mip level by mip level (version 3) or surface by surface (legacy).
    const int groups = surfaces * faces;
    // Example: 1 surface, 6 faces and 3 mips read mip-major put mip 0 of faces 0 to 5 at indices
    // 0, 3, 6, 9, 12 and 15, then mip 1 at 1, 4, and so on up to 16.
    const int outer = mipMajor ? mipLevels : groups;
    const int inner = mipMajor ? groups : mipLevels;
    for (int o = 0; o < outer; ++o)
    {
        for (int n = 0; n < inner; ++n)
        {
            const int mip = mipMajor ? o : n;
            const int group = mipMajor ? n : o;
            Level& level = levels[static_cast<size_t>(group * mipLevels + mip)];
            const int size = gfx::SurfaceFormat::getDataSize(format, level.height, level.width);
            // A header that promises more than the stream holds fails before the allocation.
            const int available = stream->available();
            // A negative count is taken as unknown and skips this check.
            if (available >= 0 && available < size)
                throw io::IOException(lang::Format("Failed to read {0} bytes from {1}", size, name));
            level.data.resize(static_cast<size_t>(size));
            readFully(stream.get(), level.data.data(), size);
        }
    }
    bitsPerPixel = format.getBitsPerPixel();
    // bitsPerPixel and rowBytes describe the base level, not each mip.
    rowBytes = gfx::SurfaceFormat::getDataSize(format, 1, width);
}

void ImageReader::readRunLengthRow(uint8_t* out)
{
    // pixelBytes is 1 to 4, since the TGA depth is a nonzero multiple of 8 up to 32, so a packet
    // of up to 128 pixels fits the 512-byte buffer.
    const int pixelBytes = bitsPerPixel / 8;
    uint8_t packet[128 * 4];
    int x = 0;
    while (x < width)
    {
        uint8_t header;
        readFully(stream.get(), &header, 1);
        // The low seven bits give 1 to 128 pixels; the top bit picks one repeated pixel over a run
        // of literal ones. Example: 0x83 repeats the next pixel 4 times, 0x05 reads 6 literal
        // pixels.
        const int count = (header & 0x7F) + 1;
        // Packets end at the row's end: the rest of a repeat is dropped, and
        // literal pixels past it are read and dropped.
        const int used = std::min(count, width - x);
        if (header & 0x80)
        {
            readFully(stream.get(), packet, pixelBytes);
            for (int i = 0; i < used; ++i)
                std::memcpy(out + static_cast<size_t>(x + i) * pixelBytes, packet,
                            static_cast<size_t>(pixelBytes));
        }
        else
        {
            // All count literal pixels are read to keep the stream in step, though only used of
            // them are copied.
            readFully(stream.get(), packet, count * pixelBytes);
            std::memcpy(out + static_cast<size_t>(x) * pixelBytes, packet,
                        static_cast<size_t>(used) * pixelBytes);
        }
        x += used;
    }
}

void ImageReader::readRow(uint8_t* out)
{
    switch (fileFormat)
    {
    case io::BMP:
        readFully(stream.get(), out, rowBytes);
        break;
    case io::TGA:
        if (runLength)
            readRunLengthRow(out);
        else
            readFully(stream.get(), out, rowBytes);
        break;
    default:
        // The default case serves JPEG only, since the constructor leaves row-by-row reading to
        // BMP, TGA and JPEG.
        if (!jpeg->readScanline(out))
            throw io::IOException(lang::Format("JPEG {0} reading failed", describe()));
        break;
    }
}

void ImageReader::readRows(uint8_t* dst, int dstPitch, gfx::SurfaceFormat dstFormat, const void* dstPalette,
                           gfx::SurfaceFormat dstPaletteFormat)
{
    // Copies the pixel bytes without row padding, rounded up to whole bytes: 5 pixels at 4 bits
    // give 3 bytes.
    const size_t copyBytes = (static_cast<size_t>(width) * static_cast<size_t>(bitsPerPixel) + 7) / 8;
    for (int r = 0; r < height; ++r)
    {
        readRow(row.data());
        // Bottom-up files fill the destination from the last row: with height 4, the first row
        // read goes to row 3.
        uint8_t* out = dst + static_cast<ptrdiff_t>(bottomUp ? height - 1 - r : r) * dstPitch;
        // The same format is copied as is; any other goes through copyPixels, which also maps
        // between the two palettes.
        if (dstFormat == format)
            std::memcpy(out, row.data(), copyBytes);
        else
            gfx::SurfaceFormat::copyPixels(dstFormat, out, dstPaletteFormat, dstPalette, format, row.data(),
                                           paletteFormat, palette, width);
    }
    // The JPEG decompression is finished only after every row has been read.
    if (fileFormat == io::JPG && !jpeg->finish())
        throw io::IOException(lang::Format("JPEG {0} reading failed", describe()));
}

void ImageReader::readLevel(uint8_t* dst, int dstPitch, gfx::SurfaceFormat dstFormat, const void* dstPalette,
                            gfx::SurfaceFormat dstPaletteFormat)
{
    const Level& level = levels[static_cast<size_t>(levelIndex)];
    // Compressed data in the same format is copied whole, ignoring dstPitch; any other goes
    // through convert with a source pitch of one packed row at this level's width.
    if (format.isCompressed() && dstFormat == format)
    {
        std::memcpy(dst, level.data.data(), level.data.size());
        return;
    }
    gfx::SurfaceFormat::convert(dstFormat, dst, dstPitch, dstPaletteFormat, dstPalette, format,
                                level.data.data(), gfx::SurfaceFormat::getDataSize(format, 1, level.width),
                                paletteFormat, palette, level.width, level.height);
}

void ImageReader::readSurface(void* dst, int dstPitch, int w, int h, gfx::SurfaceFormat dstFormat,
                              const void* dstPalette, gfx::SurfaceFormat dstPaletteFormat)
{
    // levelIndex counts surfaces read; BMP, TGA, JPEG and PNG have a surfaceCount of 1, so a
    // second call throws.
    if (levelIndex >= surfaceCount)
        throw lang::Exception(lang::Format("No more surfaces to read in {0}", describe()));
    // The rows are written at the image's size, so a smaller buffer would overflow.
    if (w != width || h != height || dst == nullptr)
        throw lang::Exception(lang::Format("Surface {0} x {1} does not fit the image {2} x {3} of {4}", w, h,
                                           width, height, describe()));

    uint8_t* out = static_cast<uint8_t*>(dst);
    switch (fileFormat)
    {
    case io::BMP:
    case io::TGA:
    case io::JPG:
        readRows(out, dstPitch, dstFormat, dstPalette, dstPaletteFormat);
        break;
    case io::PNG:
    case io::PVR:
        readLevel(out, dstPitch, dstFormat, dstPalette, dstPaletteFormat);
        break;
    default:
        throw io::IOException(lang::Format("Unsupported image file format while reading {0}", describe()));
    }

    ++levelIndex;
    // Width and height move to the next level so the next call's size check expects that level;
    // with no further level, as for the row-read formats, they stay.
    if (levelIndex < static_cast<int>(levels.size()))
    {
        width = levels[static_cast<size_t>(levelIndex)].width;
        height = levels[static_cast<size_t>(levelIndex)].height;
    }
}

} // namespace img
