/*
 * Implements the recording context. Each operation writes its name and arguments to the call log,
 * which may throw an injected failure, before it changes any field that tests read. Created
 * objects are new fakes tied to this context, while dynamic primitives come from a pool. Viewport
 * changes, front-face toggles, presents and flushes also flush the batcher, so batched drawing
 * reaches the fakes at those points.
 */
#include "support/FakeContext.h"

#include "gfx/GraphicsException.h"
#include "gfx/RenderBatcher.h"
#include "io/InputStream.h"
#include "support/FakeImage.h"
#include "support/FakePrimitive.h"
#include "support/FakeShader.h"
#include "support/FakeTexture.h"

#include <cstdio>
#include <initializer_list>

namespace test
{

namespace
{

// Formats values as "(a,b,c)", and an empty list gives "()". Callers that put a colour first drop
// the leading "(" with substr(1) and prepend their own.
std::string args(std::initializer_list<long long> values)
{
    std::string out = "(";
    bool first = true;
    for (long long v : values)
    {
        if (!first)
            out += ",";
        out += std::to_string(v);
        first = false;
    }
    return out + ")";
}

// Eight lowercase hex digits, zero padded, so 0xff0000 becomes "00ff0000".
std::string hex(uint32_t colour)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%08x", colour);
    return text;
}

} // namespace

FakeContext::FakeContext(int width, int height, int platform)
    : width(width), height(height), platform(platform), orientation(0), ready(true), viewport(width, height),
      scissor(-32000, -32000, 32000, 32000), projection(1.0f), transform(1.0f), floatPair(1, 0), flag(false),
      time(0), powerOfTwoTextures(false), decodedWidth(1), decodedHeight(1), sceneDepth(0)
{
}

FakeContext::~FakeContext()
{
    // The batch may hold objects of this context: drop them while its
    // members are still alive.
    getBatcher()->clear();
    pool.clear();
}

gfx::Shader* FakeContext::createShader(const std::string& name, int flags)
{
    log.record("context.createShader", "(" + name + "," + std::to_string(flags) + ")");
    return new FakeShader(this, name);
}

gfx::Texture* FakeContext::createTexture(int width, int height, int extraLevels,
                                         const gfx::SurfaceFormat& format, int usage)
{
    log.record("context.createTexture", args({width, height, extraLevels, format, usage}));
    return new FakeTexture(this, width, height, format);
}

gfx::Texture* FakeContext::createTexture(const std::string& fileName)
{
    log.record("context.createTexture", "(" + fileName + ")");
    FakeTexture* texture = new FakeTexture(this, 1, 1, gfx::SurfaceFormat::A8R8G8B8);
    texture->setName(fileName);
    return texture;
}

gfx::Texture* FakeContext::createCubeTexture()
{
    log.record("context.createCubeTexture");
    throw gfx::GraphicsException(lang::Format("Cube textures not supported"));
}

gfx::Image* FakeContext::createImage(int width, int height, int extraLevels, const gfx::SurfaceFormat& format,
                                     int usage)
{
    log.record("context.createImage", args({width, height, extraLevels, format, usage}));
    return new FakeImage(this, width, height, format);
}

gfx::Image* FakeContext::createImage(io::InputStream* stream, const std::string& name)
{
    // Logging comes first, so an injected failure throws before the image exists and nothing is
    // allocated. If the stream throws later, the catch deletes the image before rethrowing.
    log.record("context.createImage", "(" + name + ")");
    // Handed out with count 0, as every create operation does.
    FakeImage* image = new FakeImage(this, decodedWidth, decodedHeight, gfx::SurfaceFormat::A8R8G8B8);
    try
    {
        image->sourceName = name;
        uint8_t buffer[4096];
        // Reads until read returns zero or less, appending the bytes in order.
        for (int n; (n = stream->read(buffer, sizeof(buffer))) > 0;)
            image->sourceBytes.insert(image->sourceBytes.end(), buffer, buffer + n);
    }
    catch (...)
    {
        delete image;
        throw;
    }
    return image;
}

gfx::Primitive* FakeContext::createPrimitive(int type, const gfx::VertexFormat& format, int vertexCount,
                                             int indexCount, int usage)
{
    log.record("context.createPrimitive", args({type, vertexCount, indexCount, usage}));
    return new FakePrimitive(this, type, format, vertexCount, indexCount);
}

gfx::Primitive* FakeContext::getDynamicPrimitive(int type, const gfx::VertexFormat& format, int vertexCount,
                                                 int indexCount)
{
    if (log.isActive())
        log.record("context.getDynamicPrimitive", args({type, vertexCount, indexCount}));
    for (const lang::Ptr<FakePrimitive>& p : pool)
    {
        // A count of 1 means only the pool holds the primitive, so it can be reused. For example,
        // with two pooled primitives where the first is still held elsewhere, the second is
        // reused. If every pooled one is held, a new primitive is added.
        if (p->getRefCount() == 1)
        {
            p->reuse(type, format, vertexCount, indexCount);
            return p.get();
        }
    }
    pool.push_back(new FakePrimitive(this, type, format, vertexCount, indexCount));
    return pool.back().get();
}

void FakeContext::drawLine(uint32_t colour, int x0, int y0, int x1, int y1, int width)
{
    // The colour goes first in hex, then the numbers. Colour 0xff0000 from 0,0 to 10,0 with width
    // 1 logs "(00ff0000,0,0,10,0,1)".
    log.record("context.drawLine", "(" + hex(colour) + "," + args({x0, y0, x1, y1, width}).substr(1));
}

void FakeContext::fillRect(uint32_t colour, int x, int y, int width, int height)
{
    log.record("context.fillRect", "(" + hex(colour) + "," + args({x, y, width, height}).substr(1));
}

void FakeContext::fillCircle(int x, int y, int radius, uint32_t colour)
{
    const std::string position = args({x, y, radius});
    // Here the colour comes last, so the closing ")" of the numbers is cut off and put back after
    // the colour.
    log.record("context.fillCircle", position.substr(0, position.size() - 1) + "," + hex(colour) + ")");
}

void FakeContext::drawTexturedRect(gfx::Image*, const float4&, int x, int y, int width, int height)
{
    log.record("context.drawTexturedRect", args({x, y, width, height}));
}

void FakeContext::setViewport(const gfx::Rect& rect)
{
    // Flushed before the log entry and the new rectangle, so batched drawing reaches the fakes
    // under the old viewport.
    getBatcher()->flush();
    log.record("context.setViewport", args({rect.left, rect.top, rect.right, rect.bottom}));
    viewport = rect;
}

void FakeContext::setScissor(const gfx::Rect& rect)
{
    if (log.isActive())
        log.record("context.setScissor", args({rect.left, rect.top, rect.right, rect.bottom}));
    scissor = rect;
}

void FakeContext::setRenderTarget(gfx::Texture* target)
{
    log.record("context.setRenderTarget", target ? "(texture)" : "(null)");
    // A null target resets the viewport to the context's full size; otherwise the viewport takes
    // the target's size.
    viewport = target ? gfx::Rect(target->getWidth(), target->getHeight()) : gfx::Rect(width, height);
}

void FakeContext::setPerspective(float fovY, float aspect, float zNear, float zFar)
{
    projection = float4x4::perspective(fovY, zNear, zFar, aspect);
}

void FakeContext::resize(int width, int height)
{
    log.record("context.resize", args({width, height}));
    // Only a real size change resets the viewport. Resizing to the same size keeps any viewport
    // set earlier.
    if (width != this->width || height != this->height)
    {
        this->width = width;
        this->height = height;
        viewport = gfx::Rect(width, height);
    }
}

void FakeContext::beginScene()
{
    log.record("context.beginScene");
    ++sceneDepth;
}

void FakeContext::endScene()
{
    log.record("context.endScene");
    --sceneDepth;
}

void FakeContext::present()
{
    getBatcher()->flush();
    log.record("context.present");
}

void FakeContext::clear(uint32_t colour, bool clearColour, bool clearDepth, bool clearStencil)
{
    log.record("context.clear",
               "(" + hex(colour) + "," + args({clearColour, clearDepth, clearStencil}).substr(1));
}

gfx::Image* FakeContext::captureScreen(gfx::Image* target)
{
    log.record("context.captureScreen", target ? "(image)" : "(null)");
    // A given target is returned unchanged. Otherwise the caller gets a new image.
    return target ? target : new FakeImage(this, width, height, gfx::SurfaceFormat::A8B8G8R8);
}

void FakeContext::captureScreen(io::OutputStream*, int fileFormat)
{
    log.record("context.captureScreen", args({fileFormat}));
}

void FakeContext::captureScreen(const std::string& fileName)
{
    log.record("context.captureScreen", "(" + fileName + ")");
}

void FakeContext::toggleFrontFace()
{
    getBatcher()->flush();
    log.record("context.toggleFrontFace");
}

void FakeContext::flush()
{
    // Logged before flushing, so "context.flush" appears ahead of any calls the batcher's flush
    // produces.
    if (log.isActive())
        log.record("context.flush");
    getBatcher()->flush();
}

} // namespace test
