#pragma once

#include "gfx/Context.h"
#include "lang/Ptr.h"
#include "support/FakeCallLog.h"
#include "support/FakeDraw.h"
#include "support/FakeSpriteCall.h"

#include <string>
#include <vector>

namespace test
{

class FakePrimitive;

/// A renderer context without a renderer: it records what reaches it, so
/// tests (and benchmarks, with recording off) can check what drawing code
/// hands to a back end without OpenGL.
///
/// Calls appear in `log` as text ("context.setScissor(0,0,10,10)",
/// "shader.begin", "primitive.render"); every render of a primitive adds a
/// FakeDraw to `draws`; every drawing call of an image a FakeSpriteCall to
/// `spriteCalls`. Line and rectangle drawings are recorded, not drawn. Any
/// recorded call can be made to throw through log.failOn.
///
/// Create it with new and hold it in a lang::Ptr, like a real context.
class FakeContext : public gfx::Context
{
public:
    FakeContext(int width = 800, int height = 600, int platform = 3);
    ~FakeContext() override;

    gfx::Shader* createShader(const std::string& name, int flags) override;
    gfx::Texture* createTexture(int width, int height, int extraLevels, const gfx::SurfaceFormat& format,
                                int usage) override;
    /// A 1 x 1 A8R8G8B8 texture named after the file.
    gfx::Texture* createTexture(const std::string& fileName) override;
    /// Throws gfx::GraphicsException "Cube textures not supported".
    gfx::Texture* createCubeTexture() override;
    gfx::Image* createImage(int width, int height, int extraLevels, const gfx::SurfaceFormat& format,
                            int usage) override;
    /// Reads the whole stream into the image's sourceBytes, keeps the name,
    /// and gives an image of decodedWidth x decodedHeight.
    gfx::Image* createImage(io::InputStream* stream, const std::string& name) override;
    gfx::Primitive* createPrimitive(int type, const gfx::VertexFormat& format, int vertexCount,
                                    int indexCount, int usage) override;
    /// Reuses a pooled primitive that nobody else holds.
    gfx::Primitive* getDynamicPrimitive(int type, const gfx::VertexFormat& format, int vertexCount,
                                        int indexCount) override;

    void drawLine(uint32_t colour, int x0, int y0, int x1, int y1, int width) override;
    void fillRect(uint32_t colour, int x, int y, int width, int height) override;
    void fillCircle(int x, int y, int radius, uint32_t colour) override;
    void drawTexturedRect(gfx::Image* image, const float4& textureRect, int x, int y, int width,
                          int height) override;

    gfx::RenderState& getRenderState() override { return renderState; }
    const gfx::Rect& getViewport() const override { return viewport; }
    gfx::SurfaceFormat getBackBufferFormat() const override { return gfx::SurfaceFormat::B8G8R8; }
    int getWidth() const override { return width; }
    int getHeight() const override { return height; }
    float getTime() const override { return time; }
    float3x4& getTransform3x4() override { return transform; }
    bool getFlag() const override { return flag; }
    const float4x4& getProjection() const override { return projection; }
    float2& getFloatPair() override { return floatPair; }
    int getPlatform() const override { return platform; }
    int getOrientation() const override { return orientation; }
    bool isReady() const override { return ready; }
    const std::string& getShaderPath() const override { return shaderPath; }

    void setRenderState(const gfx::RenderState& state) override { renderState = state; }
    void setViewport(const gfx::Rect& rect) override;
    void setScissor(const gfx::Rect& rect) override;
    void setRenderTarget(gfx::Texture* target) override;
    void setOrientation(int orientation) override { this->orientation = orientation; }
    void setFloatPair(const float2& pair) override { floatPair = pair; }
    void setTransform3x4(const float3x4& m) override { transform = m; }
    void setFlag(bool flag) override { this->flag = flag; }
    void setPerspective(float fovY, float aspect, float zNear, float zFar) override;
    void setIdentityProjection() override { projection = float4x4(1.0f); }
    void setProjection(const float4x4& m) override { projection = m; }
    void setTime(float seconds) override { time = seconds; }
    void setShaderPath(const std::string& path) override { shaderPath = path; }
    void resize(int width, int height) override;
    void beginScene() override;
    void endScene() override;
    void present() override;
    void clear(uint32_t colour, bool clearColour, bool clearDepth, bool clearStencil) override;
    /// `target`, or a new A8B8G8R8 image of the context's size.
    gfx::Image* captureScreen(gfx::Image* target) override;
    void captureScreen(io::OutputStream* stream, int fileFormat) override;
    void captureScreen(const std::string& fileName) override;
    void toggleFrontFace() override;
    void flush() override;

    FakeCallLog log;
    std::vector<FakeDraw> draws;
    std::vector<FakeSpriteCall> spriteCalls;

    int width;
    int height;
    int platform;
    int orientation;
    bool ready;
    gfx::RenderState renderState;
    gfx::Rect viewport;
    /// The last rectangle given to setScissor.
    gfx::Rect scissor;
    float4x4 projection;
    float3x4 transform;
    float2 floatPair;
    bool flag;
    float time;
    std::string shaderPath;
    /// Images get textures with power-of-two sides, as on drivers without
    /// support for other sizes.
    bool powerOfTwoTextures;
    /// The size of images made by createImage from a stream.
    int decodedWidth;
    int decodedHeight;
    /// Open scenes: beginScene adds one, endScene takes one.
    int sceneDepth;

    /// The dynamic primitives; each is free again when the pool is its only holder.
    const std::vector<lang::Ptr<FakePrimitive>>& getPool() const { return pool; }

private:
    std::vector<lang::Ptr<FakePrimitive>> pool;
};

} // namespace test
