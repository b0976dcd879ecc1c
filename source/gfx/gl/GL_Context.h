#pragma once

#include "framework/DebugOutputLogger.h"
#include "gfx/Context.h"
#include "gfx/Shader.h"
#include "gfx/Texture.h"
#include "gfx/gl/GLBackEnd.h"
#include "gfx/gl/GL_Primitive.h"
#include "gfx/gl/common/EffectHost.h"
#ifdef TARVOLO_GL1
#include "gfx/gl/gl1/GL_Shader.h"
#else
#include "gfx/gl/common/GL_Shader.h"
#endif
#include "lang/Ptr.h"

#include <SDL.h>

#include <map>
#include <string>
#include <vector>

namespace gfx
{
namespace GFX_GL_NAMESPACE
{

#ifdef TARVOLO_GL1
using gl2::DepthSortValues;
#endif

/// The OpenGL 2.0 renderer context over the OpenGL context SDL makes for a
/// window. The OpenGL context is current on the creating thread for the whole
/// life of this object; every state change goes through gfx::gl2::currentState.
///
/// It makes the library's effects (cached per base name; later requests get
/// clones), textures, images and primitives, and draws lines, rectangles and
/// circles as quads through its batcher.
///
/// Built with TARVOLO_GL1 it is the fixed-function library's context: its
/// state record is gfx::gl1::currentState, its effects are clones of the
/// shader templates, and it loads the projection and modelview into OpenGL's
/// matrix stacks.
#ifdef TARVOLO_GL1
class GL_Context : public Context
#else
class GL_Context : public Context, public EffectHost
#endif
{
public:
    /// Creates and binds an OpenGL context for `window`, which must have been
    /// created with the attributes of gfx/gl/GLAttributes.h, and checks it:
    /// double buffer and depth buffer, GLEW, OpenGL 2.0 and GLSL 1.20. Throws
    /// gfx::GraphicsException (the OpenGL context deleted first) when one fails.
    GL_Context(SDL_Window* window, int width, int height, int orientation);
    /// Empties the batcher while the OpenGL context still exists, then
    /// deletes the OpenGL context.
    ~GL_Context() override;

    Shader* createShader(const std::string& name, int flags) override;
    Texture* createTexture(int width, int height, int extraLevels, const SurfaceFormat& format,
                           int usage) override;
    Texture* createTexture(const std::string& fileName) override;
    /// Throws gfx::GraphicsException "Cube textures not supported".
    Texture* createCubeTexture() override;
    Image* createImage(int width, int height, int extraLevels, const SurfaceFormat& format,
                       int usage) override;
    Image* createImage(io::InputStream* stream, const std::string& name) override;
    Primitive* createPrimitive(int type, const VertexFormat& format, int vertexCount, int indexCount,
                               int usage) override;
    Primitive* getDynamicPrimitive(int type, const VertexFormat& format, int vertexCount,
                                   int indexCount) override;

    void drawLine(uint32_t colour, int x0, int y0, int x1, int y1, int width) override;
    void fillRect(uint32_t colour, int x, int y, int width, int height) override;
    void fillCircle(int x, int y, int radius, uint32_t colour) override;
    /// No effect.
    void drawTexturedRect(Image* image, const float4& textureRect, int x, int y, int width,
                          int height) override;

    RenderState& getRenderState() override { return renderState; }
    const Rect& getViewport() const override { return viewport; }
    /// B8G8R8.
    SurfaceFormat getBackBufferFormat() const override;
    int getWidth() const override { return width; }
    int getHeight() const override { return height; }
    float getTime() const override { return time; }
    float3x4& getTransform3x4() override { return transform; }
    bool getFlag() const override { return flag; }
    const float4x4& getProjection() const override { return projection; }
    float2& getFloatPair() override { return floatPair; }
    /// gfx::PLATFORM_GL.
    int getPlatform() const override;
    int getOrientation() const override { return orientation; }
    /// Always true.
    bool isReady() const override { return true; }
    const std::string& getShaderPath() const override { return shaderPath; }

    void setRenderState(const RenderState& state) override { renderState = state; }
    /// Stores the rectangle and sets the OpenGL viewport, flipped to OpenGL's
    /// bottom-left origin.
    void setViewport(const Rect& rect) override;
    /// Turns scissoring on and sets the box, flipped like the viewport; the
    /// rectangle is not stored.
    void setScissor(const Rect& rect) override;
    /// Draws into `target` (a texture made with usage 0x08 or 0x10; retained
    /// while set) or, for null, the window; the viewport becomes the whole
    /// target. OpenGL's texture rows run bottom-up, so a target drawn as an
    /// image with (0, 0) at the top left appears upside down.
    void setRenderTarget(Texture* target) override;
    void setOrientation(int orientation) override { this->orientation = orientation; }
    void setFloatPair(const float2& pair) override { floatPair = pair; }
    void setTransform3x4(const float3x4& m) override { transform = m; }
    void setFlag(bool flag) override { this->flag = flag; }
    void setPerspective(float fovY, float aspect, float zNear, float zFar) override;
    void setIdentityProjection() override;
#ifdef TARVOLO_GL1
    /// Stored and loaded as GL_PROJECTION through the matrix cache.
    void setProjection(const float4x4& m) override;
#else
    /// Stored only; nothing goes to OpenGL.
    void setProjection(const float4x4& m) override { projection = m; }
#endif
    void setTime(float seconds) override { time = seconds; }
    void setShaderPath(const std::string& path) override { shaderPath = path; }
    /// With a new size, stores it and makes the viewport the whole window.
    void resize(int width, int height) override;
    void beginScene() override {}
    void endScene() override {}
    /// Draws the batch and swaps the window's buffers.
    void present() override;
    /// Clears within the render state's scissor rectangle; leaves depth
    /// writes off when it cleared depth.
    void clear(uint32_t colour, bool clearColour, bool clearDepth, bool clearStencil) override;
    /// The screen (or render target) into `target`, which must be A8B8G8R8
    /// and at least that large (else gfx::GraphicsException), or into a new
    /// image for null.
    Image* captureScreen(Image* target) override;
    /// Reads the back buffer and encodes it, top row first, as A8B8G8R8
    /// pixels through img::ImageWriter; its io::IOException and the stream's
    /// exceptions pass through.
    void captureScreen(io::OutputStream* stream, int fileFormat) override;
    /// Into the file of that path (as the caller gives it), in the kind its
    /// extension names.
    void captureScreen(const std::string& fileName) override;
    /// GL_CCW becomes GL_CW, anything else GL_CCW.
    void toggleFrontFace() override;
    void flush() override;

    /// Copies of the state record by name; restoring one sends its pipeline
    /// settings (capabilities, culling, depth, blending) through the record,
    /// an unknown name does nothing.
    void saveRenderState(const std::string& name) override;
    void restoreRenderState(const std::string& name) override;
    /// The record becomes the default block, without calling OpenGL.
    void resetRenderState() override;

#ifndef TARVOLO_GL1
    /// name + ".fx".
    static std::string effectFileName(const std::string& name);
#endif
    /// The built-in effects of the shader folder, loaded on first use.
    Shader* getVertexColorShader();
    Shader* getVertexColorAlphaShader();
    Shader* getSpriteShader();
    Shader* getSpriteAlphaShader();

#ifdef TARVOLO_GL1
    /// Registers the shader templates in the effect cache; run once, right
    /// after construction.
    void registerTemplates();
    DepthSortValues& getSortValues() { return sortValues; }
    /// The templates' WORLDTM and VIEWTM; each marks the modelview dirty.
    void setWorldMatrix(const float4x4& m);
    void setViewMatrix(const float4x4& m);
    const float4x4& getViewMatrix() const { return viewMatrix; }
    /// view x world, recomputed first when the world or view changed.
    const float4x4& getModelView();
#else
    // EffectHost
    Context* getEffectContext() override { return this; }
    lang::Ptr<ShaderProgram> createProgram() override;
    void applyState(const GL_State& state) override;
    DepthSortValues& getSortValues() override { return sortValues; }
#endif

    /// Primitives in the dynamic pool, in the order made.
    const std::vector<lang::Ptr<GL_Primitive>>& getDynamicPool() const { return dynamicPool; }

private:
    Shader* builtInShader(int index, const char* name);
    /// Batches one untextured quad of clip-space corners.
    void addShapeQuad(Shader* shader, const float3* corners, const float4* colours);
    /// Places a shape's local point under the render state, in clip space.
    float3 placeShapePoint(float ax, float ay, float qx, float qy) const;
    Shader* shapeShader(uint32_t colour);
    /// Logs the driver's names and throws when it cannot serve this renderer.
    void checkDriver();
    void releaseGLContext();
    /// Effects, pool and render target, while the OpenGL context is current.
    void releaseResources();
    /// The rectangle in OpenGL's bottom-left origin as x, y, width, height.
    void toGL(const Rect& rect, int32_t* out) const;
    int targetWidth() const { return renderTarget ? renderTarget->getWidth() : width; }
    int targetHeight() const { return renderTarget ? renderTarget->getHeight() : height; }

    // First, so that everything logged while building reaches the output.
    framework::DebugOutputLogger logger;
    std::map<std::string, GL_State> savedStates;
    RenderState renderState;
    float4x4 projection;
    float3x4 transform;
    Rect viewport;
    int width;
    int height;
    GLenum frontFace;
    bool flag;
    int orientation;
    float time;
    float2 floatPair;
    std::string shaderPath;
    SDL_Window* window;
    SDL_GLContext glContext;
    DepthSortValues sortValues;
    std::map<std::string, lang::Ptr<GL_Shader>> effectCache;
    std::vector<lang::Ptr<GL_Primitive>> dynamicPool;
    lang::Ptr<Shader> builtInShaders[4];
    lang::Ptr<Texture> renderTarget;
#ifdef TARVOLO_GL1
    float4x4 modelView;
    float4x4 worldMatrix;
    float4x4 viewMatrix;
    bool modelViewDirty;
#endif
};

} // namespace GFX_GL_NAMESPACE
} // namespace gfx
