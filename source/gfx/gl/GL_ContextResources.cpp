// GL_Context's factories (effects, textures, images, primitives), its 2D
// shapes, render targets and captures into images; the rest of the class is
// in GL_Context.cpp.
#include "gfx/GraphicsException.h"
#include "gfx/RenderBatcher.h"
#include "gfx/gl/GL_Context.h"
#include "gfx/gl/GL_Image.h"
#include "gfx/gl/GL_Texture.h"
#ifndef TARVOLO_GL1
#include "gfx/gl/GL_Shader_Platform.h"
#include "gfx/gl/common/GL_Shader.h"
#endif
#include "img/ImageReader.h"
#include "io/BundleInputStream.h"
#include "io/ByteArrayOutputStream.h"
#include "io/FileFormat.h"
#include "io/PathName.h"
#include "lang/FloatToInt.h"
#include "lang/Log.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace gfx
{
namespace GFX_GL_NAMESPACE
{

namespace
{

// Clip-space z of every shape corner, so all 2D shapes share one depth.
const float SHAPE_DEPTH = 0.001f;
#ifdef TARVOLO_GL1
// Slots 0 to 3 of builtInShaders, in the order of the four getters below; each library names its
// own effect files.
const char* const BUILT_IN_EFFECTS[4] = {"sprite-plain", "sprite-alphaplain", "sprite", "sprite-alpha"};
#else
const char* const BUILT_IN_EFFECTS[4] = {"2d-vertexcolor", "2d-vertexcolor-alpha", "2d-sprite",
                                         "2d-sprite-alpha"};
#endif

// The texture or image is made in the mapped format, its byte statistics count that format, and
// loaded files are converted into it by readSurface; formats not listed pass unchanged.
SurfaceFormat uploadFormat(const SurfaceFormat& format)
{
    switch (format)
    {
    case SurfaceFormat::R8G8B8:
        return SurfaceFormat::B8G8R8;
    case SurfaceFormat::A8R8G8B8:
    case SurfaceFormat::P4:
    case SurfaceFormat::P8:
        return SurfaceFormat::A8B8G8R8;
    // OpenGL's desktop contexts take no ETC1 uploads.
    case SurfaceFormat::ETC1_RGB_4BPP:
        return SurfaceFormat::R5G6B5;
    default:
        return format;
    }
}

// Rounds to a multiple of 32: 33 gives 64, 32 stays 32, zero or negative gives 0; counts within 31
// of INT32_MAX are kept as they are, since the addition would overflow.
int roundUp32(int count)
{
    return count <= 0 ? 0 : (count > INT32_MAX - 31 ? count : (count + 31) / 32 * 32);
}

// Tests the corners' bounding box against the clip square: a box reaching x = -1 counts, one
// starting at x = 1 does not. With no corners the box stays empty and the result is false.
bool visible(const float3* corners, int count)
{
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    for (int i = 0; i < count; ++i)
    {
        minX = std::min(minX, corners[i].x);
        maxX = std::max(maxX, corners[i].x);
        minY = std::min(minY, corners[i].y);
        maxY = std::max(maxY, corners[i].y);
    }
    return maxX >= -1.0f && maxY >= -1.0f && minX < 1.0f && minY < 1.0f;
}

// Channels stay in 0..255, not normalised: 0x80FF8000 gives (255, 128, 0, 128). In the
// fixed-function build an alpha factor of 0.5 makes that alpha 64.
float4 shapeColour(uint32_t colour, float alphaFactor)
{
    float alpha = static_cast<float>((colour >> 24) & 0xFF);
#ifdef TARVOLO_GL1
    // The templates put the alpha factor into the current colour only, which
    // the colour array replaces: the shapes carry it in their own alpha.
    alpha *= alphaFactor;
#else
    (void)alphaFactor;
#endif
    return float4(static_cast<float>((colour >> 16) & 0xFF), static_cast<float>((colour >> 8) & 0xFF),
                  static_cast<float>(colour & 0xFF), alpha);
}

// Uploads every level the reader holds into the texture.
template <class Add>
void uploadLevels(img::ImageReader& reader, Texture* texture, SurfaceFormat format, Add addBytes)
{
    // A reader reporting no mip levels still uploads one.
    const int levels = std::max(reader.getMipLevels(), 1);
    for (int level = 0; level < levels; ++level)
    {
        const int w = reader.getWidth();
        const int h = reader.getHeight();
        // The buffer holds h rows of pitch bytes, zero-filled before the reader writes into it.
        std::vector<uint8_t> buffer(static_cast<size_t>(SurfaceFormat::getDataSize(format, h, w)), 0);
        const int pitch = SurfaceFormat::getDataSize(format, 1, w);
        reader.readSurface(buffer.data(), pitch, w, h, format, nullptr, SurfaceFormat::UNKNOWN);
        texture->setData(0, 0, buffer.data(), pitch, level, w, h, format);
        // Level 0 was already counted by the factory, so only the extra levels add bytes.
        if (level > 0)
            addBytes(static_cast<int>(buffer.size()));
        // Ends early when the reader has no surface left, e.g. a file claiming 5 levels but
        // holding 3 surfaces.
        if (level + 1 < levels && reader.getLevelIndex() >= reader.getSurfaceCount())
            break;
    }
}

} // namespace

#ifndef TARVOLO_GL1
std::string GL_Context::effectFileName(const std::string& name)
{
    return name + ".fx";
}

// The cache key is the base name alone, so two paths with the same base name in different folders
// share one entry and the first request's directory decides the file. The first request gets the
// cached effect itself; later ones get clones, and their flags are not used.
Shader* GL_Context::createShader(const std::string& name, int flags)
{
    const io::PathName path(name);
    const std::string key = path.getBasename();
    std::map<std::string, lang::Ptr<GL_Shader>>::const_iterator cached = effectCache.find(key);
    if (cached != effectCache.end())
        return cached->second->clone();
    // The file is the requested drive and directory with the base name plus ".fx".
    const std::string file =
        io::PathName(std::string(path.getDrive()) + path.getDirectory(), effectFileName(key)).toString();
    lang::Ptr<GL_Shader> effect(new GL_Shader(this, key, file, flags));
    effectCache[key] = effect;
    return effect.get();
}
#endif

// Made on the first call from shaderPath and the name, then held in its slot until
// releaseResources; if the same base name was requested before, the slot holds a clone.
Shader* GL_Context::builtInShader(int index, const char* name)
{
    if (!builtInShaders[index])
        builtInShaders[index] = createShader(io::PathName(shaderPath, name).toString(), 0);
    return builtInShaders[index].get();
}

Shader* GL_Context::getVertexColorShader()
{
    return builtInShader(0, BUILT_IN_EFFECTS[0]);
}

Shader* GL_Context::getVertexColorAlphaShader()
{
    return builtInShader(1, BUILT_IN_EFFECTS[1]);
}

Shader* GL_Context::getSpriteShader()
{
    return builtInShader(2, BUILT_IN_EFFECTS[2]);
}

Shader* GL_Context::getSpriteAlphaShader()
{
    return builtInShader(3, BUILT_IN_EFFECTS[3]);
}

#ifndef TARVOLO_GL1
lang::Ptr<ShaderProgram> GL_Context::createProgram()
{
    return lang::Ptr<ShaderProgram>(new GL_Shader_Platform());
}

void GL_Context::applyState(const GL_State& state)
{
    state.apply(false);
}
#endif

// Run from the destructor while the context is current. A set render target is dropped and
// framebuffer 0 bound again, so drawing goes to the window.
void GL_Context::releaseResources()
{
    for (lang::Ptr<Shader>& shader : builtInShaders)
        shader = nullptr;
    dynamicPool.clear();
    effectCache.clear();
    if (renderTarget)
    {
        renderTarget = nullptr;
        GL_Texture::bindFramebuffer(0);
    }
}

// Negative sizes count as 0 in the byte statistic, while the texture gets them as given. The
// statistic covers level 0 only; extra levels are added by uploadLevels for loaded files.
Texture* GL_Context::createTexture(int w, int h, int extraLevels, const SurfaceFormat& format, int usage)
{
    const SurfaceFormat mapped = uploadFormat(format);
    const int bytes = SurfaceFormat::getDataSize(mapped, std::max(h, 0), std::max(w, 0));
    Texture* texture = new GL_Texture(this, w, h, extraLevels, mapped, usage);
    statistics.add(RenderStatistics::TEXTURES);
    statistics.add(RenderStatistics::TEXTURE_BYTES, bytes);
    return texture;
}

Texture* GL_Context::createTexture(const std::string& fileName)
{
    // Stream and reader are held by Ptrs and released on return or on a throw.
    lang::Ptr<io::InputStream> stream(new io::BundleInputStream(fileName));
    lang::Ptr<img::ImageReader> reader(new img::ImageReader(stream.get(), io::getFileFormat(fileName)));
    const int mips = std::max(reader->getMipLevels(), 1);
    // Handed over with the count at 0, as every factory result.
    Texture* texture =
        createTexture(reader->getWidth(), reader->getHeight(), mips - 1, reader->getFormat(), 2);
    // If naming or uploading throws, the new texture is deleted before the exception goes on; a
    // failing reader throws before anything is made.
    try
    {
        texture->setName(fileName);
        LANG_LOG(lang::log::INFO, "GL", "Loading texture %s: %dx%d %s (as %s) mips: %d", fileName.c_str(),
                 reader->getWidth(), reader->getHeight(), reader->getFormat().getName(),
                 texture->getFormat().getName(), mips - 1);
        uploadLevels(*reader, texture, texture->getFormat(),
                     [this](int bytes) { statistics.add(RenderStatistics::TEXTURE_BYTES, bytes); });
    }
    catch (...)
    {
        delete texture;
        throw;
    }
    return texture;
}

Texture* GL_Context::createCubeTexture()
{
    throw GraphicsException(lang::Format("Cube textures not supported"));
}

Image* GL_Context::createImage(int w, int h, int extraLevels, const SurfaceFormat& format, int usage)
{
    const SurfaceFormat mapped = uploadFormat(format);
    const int bytes = SurfaceFormat::getDataSize(mapped, std::max(h, 0), std::max(w, 0));
    Image* image = new GL_Image(this, w, h, extraLevels, mapped, usage);
    statistics.add(RenderStatistics::IMAGES);
    statistics.add(RenderStatistics::IMAGE_BYTES, bytes);
    return image;
}

Image* GL_Context::createImage(io::InputStream* stream, const std::string& name)
{
    if (stream == nullptr)
        throw GraphicsException(lang::Format("No stream to read image {0} from", name));
    lang::Ptr<img::ImageReader> reader(new img::ImageReader(stream, io::getFileFormat(name)));
    const int mips = std::max(reader->getMipLevels(), 1);
    Image* image = createImage(reader->getWidth(), reader->getHeight(), mips - 1, reader->getFormat(), 2);
    // As in createTexture, the new image is deleted when naming or uploading throws.
    try
    {
        Texture* texture = image->getTexture();
        texture->setName(name);
        LANG_LOG(lang::log::INFO, "GL", "Loading image %s: %dx%d %s (as %dx%d %s) mips: %d", name.c_str(),
                 reader->getWidth(), reader->getHeight(), reader->getFormat().getName(), texture->getWidth(),
                 texture->getHeight(), image->getFormat().getName(), mips - 1);
        uploadLevels(*reader, texture, texture->getFormat(),
                     [this](int bytes) { statistics.add(RenderStatistics::IMAGE_BYTES, bytes); });
    }
    catch (...)
    {
        delete image;
        throw;
    }
    return image;
}

Primitive* GL_Context::createPrimitive(int type, const VertexFormat& format, int vertexCount, int indexCount,
                                       int usage)
{
    return new GL_Primitive(this, type, format, vertexCount, indexCount, usage);
}

// First fit: the first pooled primitive of the same type and format with at least the requested
// counts is returned, so it may be larger than asked. A new one rounds both counts up, e.g. 40
// vertices and 0 indices make 64 and 0, and stays in the pool until releaseResources.
Primitive* GL_Context::getDynamicPrimitive(int type, const VertexFormat& format, int vertexCount,
                                           int indexCount)
{
    for (const lang::Ptr<GL_Primitive>& primitive : dynamicPool)
        if (primitive->getPrimitiveType() == type && primitive->getVertexFormat() == format &&
            primitive->getVertexCount() >= vertexCount && primitive->getIndexCount() >= indexCount)
            return primitive.get();
    lang::Ptr<GL_Primitive> created(new GL_Primitive(this, type, format, roundUp32(vertexCount),
                                                     roundUp32(indexCount), GL_Primitive::USAGE_CLIENT));
    dynamicPool.push_back(created);
    return created.get();
}

// (ax, ay) anchors the shape and (qx, qy) is a local offset, rotated about the render state's
// origin; the pixel result is scaled and mapped to clip space with y flipped. With identity
// rotation, zero origin and translation, scale 1 and an 800x600 window, (400, 300) becomes (0, 0)
// and (0, 0) becomes (-1, 1).
float3 GL_Context::placeShapePoint(float ax, float ay, float qx, float qy) const
{
    const RenderState& s = renderState;
    const float vx = qx - s.origin.x, vy = qy - s.origin.y;
    const float px = ax + s.origin.x + s.translation.x + s.rotation[0].x * vx + s.rotation[1].x * vy;
    const float py = ay + s.origin.y + s.translation.y + s.rotation[0].y * vx + s.rotation[1].y * vy;
    return float3(px * 2.0f * s.scale.x / static_cast<float>(width) - 1.0f,
                  1.0f - py * 2.0f * s.scale.y / static_cast<float>(height), SHAPE_DEPTH);
}

// Only a fully opaque colour under a render-state alpha of exactly 1 gets the plain vertex-colour
// effect; 0xFF000000 at alpha 0.5 takes the alpha one.
Shader* GL_Context::shapeShader(uint32_t colour)
{
    return (colour >> 24) == 0xFF && renderState.alpha == 1.0f ? getVertexColorShader()
                                                               : getVertexColorAlphaShader();
}

void GL_Context::addShapeQuad(Shader* shader, const float3* corners, const float4* colours)
{
    getBatcher()->add(RenderBatcher::KIND_TRIANGLES, shader, corners, nullptr, colours, nullptr);
}

void GL_Context::drawLine(uint32_t colour, int x0, int y0, int x1, int y1, int lineWidth)
{
    const float dx = static_cast<float>(x1 - x0), dy = static_cast<float>(y1 - y0);
    if (dx == 0.0f && dy == 0.0f)
        return;
    const float ax = static_cast<float>(x0), ay = static_cast<float>(y0);
    const float3 start = placeShapePoint(ax, ay, 0.0f, 0.0f);
    const float3 end = placeShapePoint(ax, ay, dx, dy);
    const float length = std::sqrt(dx * dx + dy * dy);
    const float ux = dx / length, uy = dy / length;
    // Thickness uses scale.y for horizontal lines and scale.x for vertical ones, blended by the
    // direction in between.
    const float thickness =
        static_cast<float>(lineWidth) * (renderState.scale.y * ux * ux + renderState.scale.x * uy * uy);
    // Truncated to whole pixels, at least 1: width 0 draws 1 pixel, a thickness of 2.7 draws 2.
    const int k = std::max(1, lang::floatToInt(std::trunc(thickness)));
    const float ex = end.x - start.x, ey = end.y - start.y;
    const float clipLength = std::sqrt(ex * ex + ey * ey);
    // Also catches a zero scale that puts both ends on one point, and NaN.
    if (!(clipLength > 0.0f))
        return;
    const float nx = ex / clipLength, ny = ey / clipLength;
    // The half-width is a perpendicular offset of k pixels in clip units: a horizontal line with k
    // = 2 on 800x600 moves its corners 2/600 up and down, 4/600 in all, which is 2 of the 600
    // pixels that span clip height 2.
    const float hx = static_cast<float>(k) * nx / static_cast<float>(targetHeight());
    const float hy = static_cast<float>(k) * ny / static_cast<float>(targetWidth());
    const float3 corners[4] = {
        float3(start.x - hy, start.y + hx, SHAPE_DEPTH), float3(start.x + hy, start.y - hx, SHAPE_DEPTH),
        float3(end.x - hy, end.y + hx, SHAPE_DEPTH), float3(end.x + hy, end.y - hx, SHAPE_DEPTH)};
    if (!visible(corners, 4))
        return;
    const float4 c = shapeColour(colour, renderState.alpha);
    const float4 colours[4] = {c, c, c, c};
    addShapeQuad(shapeShader(colour), corners, colours);
}

void GL_Context::fillRect(uint32_t colour, int x, int y, int w, int h)
{
    const float ax = static_cast<float>(x), ay = static_cast<float>(y);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    // Corners come in the same two-by-two order as drawLine's start pair and end pair.
    const float3 corners[4] = {placeShapePoint(ax, ay, 0, 0), placeShapePoint(ax, ay, fw, 0),
                               placeShapePoint(ax, ay, 0, fh), placeShapePoint(ax, ay, fw, fh)};
    if (!visible(corners, 4))
        return;
    const float4 c = shapeColour(colour, renderState.alpha);
    const float4 colours[4] = {c, c, c, c};
    addShapeQuad(shapeShader(colour), corners, colours);
}

void GL_Context::fillCircle(int x, int y, int radius, uint32_t colour)
{
    const float3 centre = placeShapePoint(static_cast<float>(x), static_cast<float>(y), 0, 0);
    // Radius in clip units; ry is negative because window y grows downward and clip y upward.
    const float rx = static_cast<float>(radius) * 2.0f * renderState.scale.x / static_cast<float>(width);
    const float ry = -static_cast<float>(radius) * 2.0f * renderState.scale.y / static_cast<float>(height);
    const float step = 0.3926991f;
    float3 quads[16][4];
    float a0 = 0.0f, aHalf = step / 2.0f, a1 = step;
    // Each of the 16 quads is one wedge of the fan: the edge point at a0, the centre, the point at
    // the half step and the edge point at a1.
    for (int k = 0; k < 16; ++k)
    {
        quads[k][0] = float3(centre.x + std::cos(a0) * rx, centre.y + std::sin(a0) * ry, SHAPE_DEPTH);
        quads[k][1] = centre;
        quads[k][2] = float3(centre.x + std::cos(aHalf) * rx, centre.y + std::sin(aHalf) * ry, SHAPE_DEPTH);
        quads[k][3] = float3(centre.x + std::cos(a1) * rx, centre.y + std::sin(a1) * ry, SHAPE_DEPTH);
        a0 += step;
        aHalf += step;
        a1 += step;
    }
    // All 64 corners are tested at once, so the circle is dropped only when wholly off screen, and
    // one shader serves every wedge.
    if (!visible(&quads[0][0], 64))
        return;
    Shader* shader = shapeShader(colour);
    const float4 c = shapeColour(colour, renderState.alpha);
    const float4 colours[4] = {c, c, c, c};
    for (int k = 0; k < 16; ++k)
        addShapeQuad(shader, quads[k], colours);
}

void GL_Context::setRenderTarget(Texture* target)
{
    // Flushes first, so queued quads reach the previous target; a refused texture throws before
    // the target or framebuffer changes.
    flush();
    // The fixed-function library draws on into the back buffer when there
    // are no framebuffer objects.
#ifdef TARVOLO_GL1
    if (target != nullptr && static_cast<GL_Texture*>(target)->getFramebuffer() == 0 &&
        GL_Texture::framebuffersSupported())
#else
    if (target != nullptr && static_cast<GL_Texture*>(target)->getFramebuffer() == 0)
#endif
        throw GraphicsException(lang::Format("Texture {0} is not a render target", target->getName()));
    // Retained: a target released while set would leave a deleted framebuffer bound.
    renderTarget = target;
    GL_Texture::bindFramebuffer(target != nullptr ? static_cast<GL_Texture*>(target)->getFramebuffer() : 0);
    // The viewport becomes the whole target: a 256x128 texture gives Rect(0, 0, 256, 128), and
    // null gives the window's size.
    setViewport(Rect(0, 0, targetWidth(), targetHeight()));
}

Image* GL_Context::captureScreen(Image* target)
{
    const int w = std::max(targetWidth(), 0);
    const int h = std::max(targetHeight(), 0);
    // A given image is checked before any reading; a larger one is accepted and only its top-left
    // w x h is written.
    if (target != nullptr && (target->getFormat() != SurfaceFormat::A8B8G8R8 ||
                              target->getTexture()->getWidth() < w || target->getTexture()->getHeight() < h))
        throw GraphicsException(lang::Format(
            "Cannot capture {0}x{1} into a {2}x{3} {4} image", w, h, target->getTexture()->getWidth(),
            target->getTexture()->getHeight(), target->getFormat().getName()));
    lang::Ptr<io::ByteArrayOutputStream> bytes(new io::ByteArrayOutputStream());
    // The w * 4 pitch used below matches 4 bytes per A8B8G8R8 pixel.
    captureScreen(bytes.get(), io::RAW);
    // A new image is made only when no target was given, at the captured size.
    Image* image = target != nullptr ? target : createImage(w, h, 0, SurfaceFormat::A8B8G8R8, 2);
    try
    {
        // At zero size nothing is copied and the image is returned as it is.
        if (w > 0 && h > 0)
            image->setData(0, 0, bytes->getBytes().data(), w * 4, 0, w, h, SurfaceFormat::A8B8G8R8);
    }
    catch (...)
    {
        // Only an image made here is deleted; the caller's target stays theirs.
        if (target == nullptr)
            delete image;
        throw;
    }
    return image;
}

} // namespace GFX_GL_NAMESPACE
} // namespace gfx
