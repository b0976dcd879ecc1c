/*
 * Implements the life and the direct OpenGL work of the renderer context. The constructor resets
 * the shared state record, creates the SDL OpenGL context, makes it current and vets the driver,
 * then sets front face, depth test and viewport; the destructor empties the batcher and frees
 * resources before deleting the context. Rectangles arrive with a top-left origin, and toGL flips
 * them against the current target's height. Viewport and scissor changes, front-face toggles,
 * present and the capture first flush the batcher, so queued quads draw under the state they were
 * added with.
 */
#include "gfx/gl/GL_Context.h"

#include "gfx/GraphicsException.h"
#include "gfx/PlatformId.h"
#include "gfx/RenderBatcher.h"
#include "gfx/gl/GLSLVersion.h"
#include "img/ImageWriter.h"
#include "io/FileFormat.h"
#include "io/FileOutputStream.h"
#include "lang/Log.h"

#include <climits>
#include <cstdint>
#include <vector>

namespace gfx
{
namespace GFX_GL_NAMESPACE
{

namespace
{

// SDL_GL_CreateContext is tried up to this many times; the loop ends at the first context it gets.
const int CREATE_ATTEMPTS = 2;

// glGetString can give null; the log then prints an empty text rather than passing null to %s.
const char* textOf(const GLubyte* text)
{
    return text ? reinterpret_cast<const char*>(text) : "";
}

// The records of the driver's names come from the constructor.
#define LOG_GL(...)                                                                                          \
    ::lang::log::write(__FILE__, GL_CONTEXT_CONSTRUCTOR, "GL", __LINE__, ::lang::log::INFO, __VA_ARGS__)
#ifdef TARVOLO_GL1
#define GL_CONTEXT_CONSTRUCTOR "gfx::gl1::GL_Context::GL_Context"
#else
#define GL_CONTEXT_CONSTRUCTOR "gfx::gl2::GL_Context::GL_Context"
#endif

// Coordinate differences are taken in 64 bits, where two int32 values cannot overflow, and clamped
// back: 0 - INT32_MIN gives INT32_MAX instead of wrapping.
int32_t clampToInt(int64_t value)
{
    if (value < INT32_MIN)
        return INT32_MIN;
    if (value > INT32_MAX)
        return INT32_MAX;
    return static_cast<int32_t>(value);
}

} // namespace

GL_Context::GL_Context(SDL_Window* window, int width, int height, int orientation)
    : logger(), savedStates(), renderState(), projection(1.0f), transform(1.0f),
      viewport(0, 0, width, height), width(width), height(height), frontFace(GL_CW), flag(false),
      orientation(orientation), time(0.0f), floatPair(1.0f, 0.0f), shaderPath(), window(window),
      glContext(nullptr)
{
#ifdef TARVOLO_GL1
    // Identity world and view make an identity modelview, so it starts clean.
    modelView = worldMatrix = viewMatrix = float4x4(1.0f);
    modelViewDirty = false;
#endif
    // A new OpenGL context starts from OpenGL's defaults, whatever an
    // earlier context of this process left in the record.
    resetGLState();

    // Checked after resetGLState, so the record is reset even when this throws.
    if (window == nullptr)
        throw GraphicsException(lang::Format("No window to create an OpenGL context for"));
    for (int attempt = 0; attempt < CREATE_ATTEMPTS && glContext == nullptr; ++attempt)
        glContext = SDL_GL_CreateContext(window);
    if (glContext == nullptr)
        throw GraphicsException(lang::Format("SDL_GL_CreateContext failed: {0}", SDL_GetError()));
    // The error text is kept before the context is deleted, so the message gives the MakeCurrent
    // reason; glContext is nulled since the context is gone.
    if (SDL_GL_MakeCurrent(window, glContext) != 0)
    {
        const std::string reason = SDL_GetError();
        SDL_GL_DeleteContext(glContext);
        glContext = nullptr;
        throw GraphicsException(lang::Format("SDL_GL_MakeCurrent failed: {0}", reason));
    }
    // A constructor that throws runs no destructor, so the context is unbound and deleted here
    // before the exception goes on.
    try
    {
        checkDriver();
    }
    catch (...)
    {
        releaseGLContext();
        throw;
    }

    setGLFrontFace(GL_CW);
    enableCap(GL_DEPTH_TEST);
    GL_State().apply(true);
    // No render target is set yet, so the box is the window: at 800x600 toGL gives (0, 0, 800,
    // 600).
    setViewport(Rect(0, 0, width, height));
}

// Runs with the new context current. The names are logged before any check, so they reach the log
// even when the driver is refused.
void GL_Context::checkDriver()
{
    LOG_GL("Vendor: %s", textOf(glGetString(GL_VENDOR)));
    LOG_GL("Renderer: %s", textOf(glGetString(GL_RENDERER)));
    LOG_GL("Version: %s", textOf(glGetString(GL_VERSION)));

    // The pixel format is the window's, chosen by the host before the window
    // existed: check that it has what this renderer draws with.
    GLboolean doubleBuffer = GL_FALSE;
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffer);
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    // Any non-zero depth size passes, not only the 24 bits asked for.
    if (!doubleBuffer || depthBits <= 0)
        throw GraphicsException(
            lang::Format("The window's pixel format lacks a double buffer or a depth buffer "
                         "(double buffer {0}, depth bits {1})",
                         doubleBuffer ? 1 : 0, depthBits));

    // The GLEW_VERSION_ flags below are only filled in by glewInit.
    const GLenum status = glewInit();
    if (status != GLEW_OK)
        throw GraphicsException(
            lang::Format("glewInit failed! Reason: {0}", textOf(glewGetErrorString(status))));

    // Presentation waits for the vertical retrace where the driver allows it.
    if (SDL_GL_SetSwapInterval(1) != 0)
        LANG_LOG_INFO("Swap interval not set: %s", SDL_GetError());

#ifdef TARVOLO_GL1
    if (!GLEW_VERSION_1_3)
        throw GraphicsException(lang::Format("OpenGL 1.3 is not supported"));
#else
    if (!GLEW_VERSION_2_0)
        throw GraphicsException(lang::Format("OpenGL 2.0 is not supported"));
    // The text is not passed through textOf: a null version reaches isGLSLVersionSupported and
    // fails there.
    if (!isGLSLVersionSupported(reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION))))
        throw GraphicsException(lang::Format("GLSL 1.20 is not supported"));
#endif
}

// Does nothing once glContext is null, so it can follow an earlier release; the context is unbound
// before it is deleted.
void GL_Context::releaseGLContext()
{
    if (glContext == nullptr)
        return;
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(glContext);
    glContext = nullptr;
}

GL_Context::~GL_Context()
{
    // The batch holds resources of this context: drop them while OpenGL is
    // still there for their destructors.
    getBatcher()->clear();
    // Effects, pool and render target go while the context is still current; releaseGLContext must
    // come last.
    releaseResources();
    releaseGLContext();
}

void GL_Context::drawTexturedRect(Image*, const float4&, int, int, int, int) {}

SurfaceFormat GL_Context::getBackBufferFormat() const
{
    return SurfaceFormat::B8G8R8;
}

int GL_Context::getPlatform() const
{
#ifdef TARVOLO_GL1
    return PLATFORM_GL1;
#else
    return PLATFORM_GL;
#endif
}

// Rect(10, 20, 110, 70) with a 600-pixel target gives (10, 530, 100, 50): y becomes the distance
// from the bottom edge to the rectangle's bottom.
void GL_Context::toGL(const Rect& rect, int32_t* out) const
{
    out[0] = rect.left;
    out[1] = clampToInt(static_cast<int64_t>(targetHeight()) - rect.bottom);
    out[2] = clampToInt(static_cast<int64_t>(rect.right) - rect.left);
    out[3] = clampToInt(static_cast<int64_t>(rect.bottom) - rect.top);
}

// The flush draws queued quads in the old viewport; the stored rectangle keeps the top-left form.
void GL_Context::setViewport(const Rect& rect)
{
    flush();
    viewport = rect;
    int32_t box[4];
    toGL(rect, box);
    setGLViewport(box[0], box[1], box[2], box[3]);
}

void GL_Context::setScissor(const Rect& rect)
{
    flush();
    enableCap(GL_SCISSOR_TEST);
    int32_t box[4];
    toGL(rect, box);
    setGLScissor(box[0], box[1], box[2], box[3]);
}

void GL_Context::setPerspective(float fovY, float aspect, float zNear, float zFar)
{
    setProjection(float4x4::perspective(fovY, zNear, zFar, aspect));
}

void GL_Context::setIdentityProjection()
{
    setProjection(float4x4(1.0f));
}

void GL_Context::resize(int width, int height)
{
    // An unchanged size returns without flushing or touching the viewport.
    if (width == this->width && height == this->height)
        return;
    this->width = width;
    this->height = height;
    setViewport(Rect(0, 0, width, height));
}

void GL_Context::present()
{
    flush();
    SDL_GL_SwapWindow(window);
}

// Colour is ARGB: 0x80FF0000 clears to red 1, green 0, blue 0, alpha 128/255. setScissor flushes
// first, so queued quads draw before the clear.
void GL_Context::clear(uint32_t colour, bool clearColour, bool clearDepth, bool clearStencil)
{
    setScissor(renderState.scissor);
    GLbitfield bits = 0;
    if (clearColour)
    {
        setGLClearColour(static_cast<float>((colour >> 16) & 0xFF) / 255.0f,
                         static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                         static_cast<float>(colour & 0xFF) / 255.0f,
                         static_cast<float>((colour >> 24) & 0xFF) / 255.0f);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (clearDepth)
    {
        // glClear obeys the depth write mask, so writes are turned on for it.
        setGLDepthMask(true);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearStencil)
        bits |= GL_STENCIL_BUFFER_BIT;
    if (bits != 0)
        glClear(bits);
    // The next effect pass sets the mask again from its own render state.
    if (clearDepth)
        setGLDepthMask(false);
}

void GL_Context::captureScreen(io::OutputStream* stream, int fileFormat)
{
    if (stream == nullptr)
        throw GraphicsException(lang::Format("No stream to capture the screen into"));
    flush();
    // Negative sizes count as 0, giving empty buffers and a 0x0 image for the writer.
    const int w = targetWidth() < 0 ? 0 : targetWidth();
    const int h = targetHeight() < 0 ? 0 : targetHeight();
    const size_t rowPixels = static_cast<size_t>(w);
    std::vector<uint32_t> pixels(rowPixels * static_cast<size_t>(h));
    std::vector<uint32_t> rows(pixels.size());
    // Rows are copied in reverse: with h = 3, output row 0 takes read row 2.
    if (!pixels.empty())
    {
        // Each RGBA pixel is 4 bytes, so rows carry no padding and fill the vector exactly.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(viewport.left, clampToInt(static_cast<int64_t>(h) - viewport.bottom), w, h, GL_RGBA,
                     GL_UNSIGNED_BYTE, pixels.data());
        // OpenGL gives the bottom row first.
        for (int y = 0; y < h; ++y)
            std::copy(pixels.begin() + static_cast<ptrdiff_t>(rowPixels * (h - 1 - y)),
                      pixels.begin() + static_cast<ptrdiff_t>(rowPixels * (h - y)),
                      rows.begin() + static_cast<ptrdiff_t>(rowPixels * y));
    }
    img::ImageWriter::write(*stream, fileFormat, rows.data(), w, h, SurfaceFormat::A8B8G8R8);
}

void GL_Context::captureScreen(const std::string& fileName)
{
    // The stream is held by a Ptr and released on return or when the write throws.
    lang::Ptr<io::OutputStream> stream(new io::FileOutputStream(fileName));
    captureScreen(stream.get(), io::getFileFormat(fileName));
}

// Flushes first so queued triangles keep the winding they were added under.
void GL_Context::toggleFrontFace()
{
    flush();
    frontFace = frontFace == GL_CCW ? GL_CW : GL_CCW;
    setGLFrontFace(frontFace);
}

void GL_Context::flush()
{
    getBatcher()->flush();
}

void GL_Context::saveRenderState(const std::string& name)
{
    // A repeated name replaces the earlier copy.
    savedStates[name] = currentState;
}

void GL_Context::restoreRenderState(const std::string& name)
{
    std::map<std::string, GL_State>::const_iterator found = savedStates.find(name);
    // Copying the record over would leave OpenGL in the state the record
    // no longer shows, and the next setter would skip what it must send.
    if (found != savedStates.end())
        restoreGLState(found->second);
}

void GL_Context::resetRenderState()
{
    resetGLState();
}

} // namespace GFX_GL_NAMESPACE
} // namespace gfx
