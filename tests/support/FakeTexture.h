#pragma once

#include "gfx/Texture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace test
{

class FakeContext;

/// One setData call of a fake texture, its pixels packed row after row.
struct FakeUpload
{
    int x, y, mipLevel, width, height;
    gfx::SurfaceFormat format;
    std::vector<uint8_t> pixels;
};

/// A texture that keeps what is uploaded to it instead of sending it anywhere.
class FakeTexture : public gfx::Texture
{
public:
    FakeTexture(FakeContext* context, int width, int height, gfx::SurfaceFormat format);
    ~FakeTexture() override;

    void lock(int mode) override;
    void unlock() override;

    int getWidth() const override { return width; }
    int getHeight() const override { return height; }
    gfx::SurfaceFormat getFormat() const override { return format; }
    /// Keeps a copy of the pixels; base-level uploads in the texture's own
    /// format also land in `pixels`, which getData hands out.
    void setData(int x, int y, const void* pixels, int pitch, int mipLevel, int width, int height,
                 const gfx::SurfaceFormat& format) override;
    gfx::Rect getRect() const override { return gfx::Rect(width, height); }
    int getData(void** pixels, int* pitch) override;
    const std::string& getName() const override { return name; }
    void setName(const std::string& name) override { this->name = name; }

    FakeContext* fakeContext() const;

    std::vector<FakeUpload> uploads;
    /// The base level in the texture's format, zero until uploaded.
    std::vector<uint8_t> pixels;
    int lockMode;

private:
    int width;
    int height;
    gfx::SurfaceFormat format;
    std::string name;
};

} // namespace test
