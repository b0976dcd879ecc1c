#pragma once

#include "gfx/Image.h"
#include "gfx/Texture.h"
#include "gfx/gl/GLBackEnd.h"
#include "lang/Ptr.h"

namespace gfx
{
namespace GFX_GL_NAMESPACE
{

class GL_Context;

/// A drawable image over one texture of the OpenGL 2.0 context. Its
/// drawings are quads in clip space handed to the context's batcher; quads
/// wholly outside the clip square are dropped. Without non-power-of-two
/// textures the texture is the next power of two in each direction and the
/// image keeps its own size.
class GL_Image : public Image
{
public:
    GL_Image(GL_Context* context, int width, int height, int mipLevels, const SurfaceFormat& format,
             int usage);
    ~GL_Image() override;

    GL_Image(const GL_Image&) = delete;
    GL_Image& operator=(const GL_Image&) = delete;

    void lock(int mode) override { texture->lock(mode); }
    void unlock() override { texture->unlock(); }
    void drawQuad(Context* context, const float3 corners[4], const float2 textureCoords[4],
                  const float4 colours[4], Shader* shader) override;
    void drawQuad(Context* context, const float3 corners[4], const float2 textureCoords[4],
                  Shader* shader) override;
    void draw(Context* context, float x, float y, float width, float height,
              const float2 textureCoords[4]) override;
    void drawRegion(Context* context, float x, float y, int srcX, int srcY, int srcWidth, int srcHeight,
                    float width, float height) override;
    void setData(int x, int y, const void* pixels, int pitch, int mipLevel, int width, int height,
                 const SurfaceFormat& format) override;
    int getWidth() const override { return width; }
    int getHeight() const override { return height; }
    SurfaceFormat getFormat() const override { return texture->getFormat(); }
    int getData(void** pixels, int* pitch) override { return texture->getData(pixels, pitch); }
    Texture* getTexture() const override { return texture.get(); }

    /// Each dimension rounded up to a power of two (0 stays 0).
    static int nextPowerOfTwo(int value);

private:
    /// Places the rectangle under the render state and batches it.
    void drawRect(float x, float y, float w, float h, const float2 textureCoords[4]);

    GL_Context* glContext;
    lang::Ptr<Texture> texture;
    int width;
    int height;
};

} // namespace GFX_GL_NAMESPACE
} // namespace gfx
