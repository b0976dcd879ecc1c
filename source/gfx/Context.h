#pragma once

#include "gfx/Rect.h"
#include "gfx/RenderState.h"
#include "gfx/RenderStatistics.h"
#include "gfx/SurfaceFormat.h"
#include "gfx/VertexFormat.h"
#include "lang/Object.h"
#include "lang/Ptr.h"
#include "lang/float2.h"
#include "lang/float3x4.h"
#include "lang/float4.h"
#include "lang/float4x4.h"

#include <cstdint>
#include <string>

namespace io
{
class InputStream;
class OutputStream;
} // namespace io

namespace gfx
{

class Image;
class Primitive;
class RenderBatcher;
class Shader;
class Texture;

/// The renderer interface: the contract between the program and the
/// renderer libraries, which derive from it and implement the operations.
///
/// Every create operation returns a new object with reference count 0; the
/// caller takes the first reference with a lang::Ptr. Resources must be
/// released before their context. Colours are 32-bit ARGB (alpha in the top
/// byte); positions are pixels, x to the right and y downward. Main thread
/// only.
///
/// The slots the design reserves without a caller (and without an effect in
/// either back end) are left out: both sides are built from this header.
class Context : public lang::Object
{
public:
    /// Statistics zeroed, shadowing off, and a new batcher owned by this context.
    Context();
    /// Drops what the batcher holds and releases it. A back end that wants
    /// the rest of a batch drawn flushes it in its own destructor.
    ~Context() override;

    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    /// A shader for an effect name (the shader folder joined with the
    /// effect's name); flags 0.
    virtual Shader* createShader(const std::string& name, int flags) = 0;
    /// An empty texture with `extraLevels` mip levels below the base level.
    virtual Texture* createTexture(int width, int height, int extraLevels, const SurfaceFormat& format,
                                   int usage) = 0;
    /// A texture read from an image file of the data folder.
    virtual Texture* createTexture(const std::string& fileName) = 0;
    /// Both back ends throw GraphicsException "Cube textures not supported".
    virtual Texture* createCubeTexture() = 0;
    /// An empty image, filled by the caller with gfx::Image::setData. Usage 0
    /// for images filled from decoded files, 2 for screen captures.
    virtual Image* createImage(int width, int height, int extraLevels, const SurfaceFormat& format,
                               int usage) = 0;
    /// An image decoded from `stream`; `name` is used in messages. The stream
    /// is not kept.
    virtual Image* createImage(io::InputStream* stream, const std::string& name) = 0;
    /// A static primitive of a gfx::Primitive::PrimitiveType.
    virtual Primitive* createPrimitive(int type, const VertexFormat& format, int vertexCount, int indexCount,
                                       int usage) = 0;
    /// A primitive of the context's pool with room for at least the counts
    /// and exactly the type and format. Callers hold it only for one draw.
    virtual Primitive* getDynamicPrimitive(int type, const VertexFormat& format, int vertexCount,
                                           int indexCount) = 0;

    /// A line drawn as a quad `width` pixels wide (scaled, at least 1),
    /// placed by the render state's 2D transform; nothing when the ends
    /// coincide. Batched.
    virtual void drawLine(uint32_t colour, int x0, int y0, int x1, int y1, int width) = 0;
    /// Fills (x, y) to (x + width, y + height), placed by the 2D transform. Batched.
    virtual void fillRect(uint32_t colour, int x, int y, int width, int height) = 0;
    /// A filled circle of 16 segments.
    virtual void fillCircle(int x, int y, int radius, uint32_t colour) = 0;
    /// `textureRect` is left, top, right, bottom in texture coordinates.
    virtual void drawTexturedRect(Image* image, const float4& textureRect, int x, int y, int width,
                                  int height) = 0;

    /// The live block: changes made through the reference apply to every
    /// later drawing.
    virtual RenderState& getRenderState() = 0;
    virtual const Rect& getViewport() const = 0;
    virtual SurfaceFormat getBackBufferFormat() const = 0;
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
    /// Seconds.
    virtual float getTime() const = 0;
    virtual float3x4& getTransform3x4() = 0;
    virtual bool getFlag() const = 0;
    /// Identity unless changed.
    virtual const float4x4& getProjection() const = 0;
    virtual float2& getFloatPair() = 0;
    /// A gfx::PlatformId.
    virtual int getPlatform() const = 0;
    /// 0 to 3: 0, 90, 180 or 270 degrees.
    virtual int getOrientation() const = 0;
    /// While false the host runs no frame.
    virtual bool isReady() const = 0;
    virtual const std::string& getShaderPath() const = 0;

    virtual void setRenderState(const RenderState& state) = 0;
    /// Draws what the batcher holds first. y from the top of the target.
    virtual void setViewport(const Rect& rect) = 0;
    /// Clips to the rectangle (y from the top of the target).
    virtual void setScissor(const Rect& rect) = 0;
    /// Draws into `target`, or into the window when null; the viewport
    /// becomes the whole target.
    virtual void setRenderTarget(Texture* target) = 0;
    virtual void setOrientation(int orientation) = 0;
    virtual void setFloatPair(const float2& pair) = 0;
    virtual void setTransform3x4(const float3x4& m) = 0;
    virtual void setFlag(bool flag) = 0;
    /// `fovY` in radians.
    virtual void setPerspective(float fovY, float aspect, float zNear, float zFar) = 0;
    virtual void setIdentityProjection() = 0;
    virtual void setProjection(const float4x4& m) = 0;
    virtual void setTime(float seconds) = 0;
    virtual void setShaderPath(const std::string& path) = 0;
    /// The window's client area changed size.
    virtual void resize(int width, int height) = 0;
    /// Opened and closed through gfx::SceneGuard.
    virtual void beginScene() = 0;
    virtual void endScene() = 0;
    /// Draws what the batcher holds and shows the frame.
    virtual void present() = 0;
    /// Clears the chosen buffers within the render state's scissor rectangle.
    virtual void clear(uint32_t colour, bool clearColour, bool clearDepth, bool clearStencil) = 0;
    /// Reads the frame back into `target`, or into a new A8B8G8R8 image of
    /// the surface's size when null, and returns it.
    virtual Image* captureScreen(Image* target) = 0;
    /// `fileFormat` is an io::FileFormat: JPG, PNG or RAW.
    virtual void captureScreen(io::OutputStream* stream, int fileFormat) = 0;
    /// The format follows from the name's extension.
    virtual void captureScreen(const std::string& fileName) = 0;
    virtual void toggleFrontFace() = 0;
    /// Draws what the batcher holds.
    virtual void flush() = 0;

    // The back ends' pipeline state and context loss; no effect in the base.
    virtual void onContextLost();
    virtual void onContextRestored();
    virtual void saveRenderState(const std::string& name);
    virtual void restoreRenderState(const std::string& name);
    virtual void resetRenderState();

    /// The batcher of this context; never null while the context lives.
    RenderBatcher* getBatcher() const { return batcher.get(); }

    /// While set, the back ends keep CPU copies of their textures so that
    /// onContextRestored can recreate them.
    void setShadowing(bool enabled) { shadowing = enabled; }
    bool isShadowing() const { return shadowing; }

    /// Width / height as floats; 0 while the height is 0.
    float getAspectRatio() const;
    /// The short name of getPlatform ("gl").
    const char* getPlatformName() const;
    /// Maps a window point into the coordinates of the context's orientation.
    void toScreenOrientation(int& x, int& y) const;

    /// Per-frame counters; the game resets them after present.
    RenderStatistics statistics;

private:
    lang::Ptr<RenderBatcher> batcher;
    bool shadowing;
};

} // namespace gfx
