/*
 * Implements a texture that logs each lock, unlock and setData call to its FakeContext and keeps a
 * packed copy of every upload. Only a full base-level upload in the texture's own size and format
 * replaces the pixels buffer. getData hands that buffer out only while the texture is locked for
 * reading.
 */
#include "support/FakeTexture.h"

#include "gfx/GraphicsException.h"
#include "support/FakeContext.h"

#include <cstring>

namespace test
{

FakeTexture::FakeTexture(FakeContext* context, int width, int height, gfx::SurfaceFormat format)
    : gfx::Texture(context), lockMode(0), width(width), height(height), format(format)
{
    // The buffer covers the whole base level (height rows of width pixels) and stays zero-filled
    // until a matching upload arrives.
    pixels.resize(static_cast<size_t>(gfx::SurfaceFormat::getDataSize(format, height, width)));
}

FakeTexture::~FakeTexture() {}

FakeContext* FakeTexture::fakeContext() const
{
    return static_cast<FakeContext*>(context);
}

void FakeTexture::lock(int mode)
{
    fakeContext()->log.record("texture.lock", "(" + std::to_string(mode) + ")");
    lockMode = mode;
}

void FakeTexture::unlock()
{
    fakeContext()->log.record("texture.unlock");
    lockMode = 0;
}

void FakeTexture::setData(int x, int y, const void* source, int pitch, int mipLevel, int width, int height,
                          const gfx::SurfaceFormat& format)
{
    fakeContext()->log.record("texture.setData", "(" + std::to_string(x) + "," + std::to_string(y) + "," +
                                                     std::to_string(mipLevel) + "," + std::to_string(width) +
                                                     "," + std::to_string(height) + ")");
    FakeUpload upload{x, y, mipLevel, width, height, format, {}};
    const int rowBytes = gfx::SurfaceFormat::getDataSize(format, 1, width);
    const int total = gfx::SurfaceFormat::getDataSize(format, height, width);
    // Row count is derived back from the sizes: if a row of 4 pixels takes 16 bytes and height is
    // 3, total is 48 and rows is 3; a zero-byte row gives no rows.
    const int rows = rowBytes > 0 ? total / rowBytes : 0;
    upload.pixels.resize(static_cast<size_t>(total));
    // Each row is read at the caller's pitch but stored at rowBytes, so any padding between source
    // rows is dropped.
    for (int r = 0; r < rows; ++r)
        std::memcpy(upload.pixels.data() + static_cast<size_t>(r) * rowBytes,
                    static_cast<const uint8_t*>(source) + static_cast<size_t>(r) * pitch, rowBytes);
    // Partial, offset, mip-level or differently formatted uploads are kept only in uploads and
    // leave pixels as they were.
    if (mipLevel == 0 && x == 0 && y == 0 && width == this->width && height == this->height &&
        format == this->format)
        pixels = upload.pixels;
    uploads.push_back(upload);
}

int FakeTexture::getData(void** out, int* pitch)
{
    // unlock sets lockMode back to 0, so getData throws again after unlocking.
    if (lockMode != LOCK_READ)
        throw gfx::GraphicsException(
            lang::Format("Texture must be locked with LOCK_READ before getData() can be called"));
    // The pitch handed out is one packed row, matching how setData stored the pixels.
    const int rowBytes = gfx::SurfaceFormat::getDataSize(format, 1, width);
    *out = pixels.data();
    *pitch = rowBytes;
    return rowBytes;
}

} // namespace test
