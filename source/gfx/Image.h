#pragma once

#include "gfx/ContextObject.h"
#include "gfx/SurfaceFormat.h"
#include "lang/float2.h"
#include "lang/float3.h"
#include "lang/float4.h"

namespace gfx
{

class Shader;
class Texture;

/// A texture drawn as sprites. The image has its own size; the texture it
/// wraps may be larger, and texture coordinates always address the texture.
class Image : public ContextObject
{
public:
    explicit Image(Context* context) : ContextObject(context) {}
    ~Image() override;

    /// One textured quad. Corners in screen pixels in the order top-left,
    /// top-right, bottom-left, bottom-right (triangles 0-1-2 and 2-1-3);
    /// texture coordinates and colours (or null) in the same order. A null
    /// shader selects the back end's sprite effect.
    virtual void drawQuad(Context* context, const float3 corners[4], const float2 textureCoords[4],
                          const float4 colours[4], Shader* shader) = 0;
    /// drawQuad without colours.
    virtual void drawQuad(Context* context, const float3 corners[4], const float2 textureCoords[4],
                          Shader* shader) = 0;
    /// A sprite rectangle at (x, y), placed by the current render state.
    virtual void draw(Context* context, float x, float y, float width, float height,
                      const float2 textureCoords[4]) = 0;
    /// The source rectangle (pixels) stretched onto width x height at (x, y),
    /// placed by the current render state.
    virtual void drawRegion(Context* context, float x, float y, int srcX, int srcY, int srcWidth,
                            int srcHeight, float width, float height) = 0;
    /// As gfx::Texture::setData.
    virtual void setData(int x, int y, const void* pixels, int pitch, int mipLevel, int width, int height,
                         const SurfaceFormat& format) = 0;
    /// The size as created.
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
    virtual SurfaceFormat getFormat() const = 0;
    /// As gfx::Texture::getData.
    virtual int getData(void** pixels, int* pitch) = 0;
    /// The wrapped texture; not a new reference.
    virtual Texture* getTexture() const = 0;
};

} // namespace gfx
