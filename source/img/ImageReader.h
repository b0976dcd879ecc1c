#pragma once

#include "gfx/SurfaceFormat.h"
#include "io/InputStream.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace img
{

class JPEGDecoder;

/// Reads a BMP, TGA, JPEG, PNG or PVR image from a stream. Construction reads
/// the header (PNG and PVR: all pixel data); readSurface then hands out the
/// levels one by one in the format the caller asks for.
///
/// Every failure throws io::IOException, or lang::Exception for PVR pixel
/// formats that have no surface format; no file content can crash the reader.
class ImageReader : public lang::Object
{
public:
    /// Largest width or height accepted, and largest total of pixel bytes.
    static constexpr int MAX_DIMENSION = 16384;
    static constexpr int64_t MAX_DATA_SIZE = int64_t(256) << 20;

    /// Whether 0 < w, h <= MAX_DIMENSION and w x h pixels of `bits` bits
    /// take at most MAX_DATA_SIZE bytes.
    static bool withinLimits(int64_t w, int64_t h, int bits);

    /// `fileFormat` is an io::FileFormat id: BMP, TGA, JPG, PNG or PVR. The
    /// stream is retained, so it must be heap-allocated and reference-counted.
    ImageReader(io::InputStream* stream, int fileFormat);
    ~ImageReader() override;

    ImageReader(const ImageReader&) = delete;
    ImageReader& operator=(const ImageReader&) = delete;

    /// Size of the level that readSurface hands out next.
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    gfx::SurfaceFormat getFormat() const { return format; }
    /// UNKNOWN when the image has no palette.
    gfx::SurfaceFormat getPaletteFormat() const { return paletteFormat; }
    /// 256 entries of 4 bytes in getPaletteFormat.
    const uint8_t* getPalette() const { return palette; }
    int getMipLevels() const { return mipLevels; }
    /// Number of stored levels: every mip level of every surface and face.
    int getSurfaceCount() const { return surfaceCount; }
    int getLevelIndex() const { return levelIndex; }
    bool isCubeMap() const { return cubeMap; }

    /// Writes the next level into `dst` in `dstFormat`, rows `dstPitch` bytes
    /// apart, and advances to the following level. `width` and `height` must
    /// be getWidth and getHeight; `dst` holds SurfaceFormat::getDataSize bytes
    /// of that size (for block formats copied unchanged, the level's size).
    void readSurface(void* dst, int dstPitch, int width, int height, gfx::SurfaceFormat dstFormat,
                     const void* dstPalette, gfx::SurfaceFormat dstPaletteFormat);

    /// Reads `count` bytes, calling read until they are all there; throws
    /// io::IOException when the stream ends first.
    static void readFully(io::InputStream* stream, void* bytes, int count);

private:
    struct Level
    {
        std::vector<uint8_t> data;
        int width;
        int height;
    };

    void readBMPHeader();
    void readTGAHeader();
    void readJPEGHeader();
    void readPNG();
    void readPVR();
    void readPVR3Header();
    void readPVRLegacyHeader(uint32_t headerSize);
    void readPVRLevels(int surfaces, int faces, bool mipMajor);
    /// Reads `count` palette entries of `entryBytes` bytes (B, G, R[, A]) into
    /// R, G, B, A order; 2-byte entries are X1R5G5B5.
    void readPalette(int count, int entryBytes);
    /// Passes over `count` bytes; a short stream shows at the next read.
    void skipBytes(int64_t count);
    void readRow(uint8_t* row);
    void readRunLengthRow(uint8_t* row);
    void readRows(uint8_t* dst, int dstPitch, gfx::SurfaceFormat dstFormat, const void* dstPalette,
                  gfx::SurfaceFormat dstPaletteFormat);
    void readLevel(uint8_t* dst, int dstPitch, gfx::SurfaceFormat dstFormat, const void* dstPalette,
                   gfx::SurfaceFormat dstPaletteFormat);
    /// Throws io::IOException unless withinLimits.
    void checkSize(int64_t w, int64_t h, int bits) const;
    std::string describe() const;

    lang::Ptr<io::InputStream> stream;
    int width;
    int height;
    int bitsPerPixel;
    int rowBytes;
    int mipLevels;
    int surfaceCount;
    int levelIndex;
    uint8_t palette[256 * 4];
    gfx::SurfaceFormat format;
    gfx::SurfaceFormat paletteFormat;
    int fileFormat;
    bool bottomUp;
    bool runLength;
    bool cubeMap;
    std::unique_ptr<JPEGDecoder> jpeg;
    std::vector<Level> levels;
    std::vector<uint8_t> row;
};

} // namespace img
