#pragma once

#include "gfx/Image.h"
#include "lang/Ptr.h"
#include "support/FakeTexture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace test
{

class FakeContext;

/// An image over a FakeTexture. Its drawing calls are recorded in the
/// context's spriteCalls, not drawn.
class FakeImage : public gfx::Image
{
public:
    /// The texture has the image's size, or each side rounded up to a power
    /// of two when the context's powerOfTwoTextures is set.
    FakeImage(FakeContext* context, int width, int height, gfx::SurfaceFormat format);
    ~FakeImage() override;

    void lock(int mode) override { texture->lock(mode); }
    void unlock() override { texture->unlock(); }

    void drawQuad(gfx::Context* context, const float3 corners[4], const float2 textureCoords[4],
                  const float4 colours[4], gfx::Shader* shader) override;
    void drawQuad(gfx::Context* context, const float3 corners[4], const float2 textureCoords[4],
                  gfx::Shader* shader) override;
    void draw(gfx::Context* context, float x, float y, float width, float height,
              const float2 textureCoords[4]) override;
    void drawRegion(gfx::Context* context, float x, float y, int srcX, int srcY, int srcWidth, int srcHeight,
                    float width, float height) override;
    void setData(int x, int y, const void* pixels, int pitch, int mipLevel, int width, int height,
                 const gfx::SurfaceFormat& format) override;
    int getWidth() const override { return width; }
    int getHeight() const override { return height; }
    gfx::SurfaceFormat getFormat() const override { return format; }
    int getData(void** pixels, int* pitch) override { return texture->getData(pixels, pitch); }
    gfx::Texture* getTexture() const override { return texture.get(); }

    FakeContext* fakeContext() const;
    FakeTexture* fakeTexture() const { return texture.get(); }

    /// Set when the image was decoded from a stream: the name given and every
    /// byte the stream held.
    std::string sourceName;
    std::vector<uint8_t> sourceBytes;

private:
    int width;
    int height;
    gfx::SurfaceFormat format;
    lang::Ptr<FakeTexture> texture;
};

} // namespace test
