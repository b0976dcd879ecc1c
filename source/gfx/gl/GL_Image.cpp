/*
 * Turns image draw calls into four clip-space corners and hands them to the context's render
 * batcher as sprite quads. Quads that fall wholly outside the [-1,1] clip square are skipped. draw
 * and drawRegion both go through drawRect, which places the corners from the context's shared
 * render state: the world-space flag, scale, translation, origin and rotation. drawQuad instead
 * maps pixel-space corners directly. drawRegion clears the shared world-space flag for its call
 * and restores it afterwards, even when drawRect throws.
 */
#include "gfx/gl/GL_Image.h"

#include "gfx/RenderBatcher.h"
#include "gfx/gl/GL_Context.h"

#include <GL/glew.h>

#include <algorithm>
#include <cfloat>

namespace gfx
{
namespace GFX_GL_NAMESPACE
{

namespace
{

// Z given to every corner placed from screen coordinates; world-space corners keep z 0.
const float DEPTH = 0.001f;

// Dropped when the box of the corners misses the clip square.
bool outsideBox(const float3 corners[4])
{
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    for (int i = 0; i < 4; ++i)
    {
        minX = std::min(minX, corners[i].x);
        maxX = std::max(maxX, corners[i].x);
        minY = std::min(minY, corners[i].y);
        maxY = std::max(maxY, corners[i].y);
    }
    // The test is half-open. A box whose maximum is exactly -1 is kept, while one whose minimum is
    // exactly 1 is dropped; e.g. x spanning [1, 1.5] gives minX = 1 >= 1, so the quad is culled.
    return maxX < -1.0f || maxY < -1.0f || minX >= 1.0f || minY >= 1.0f;
}

} // namespace

int GL_Image::nextPowerOfTwo(int value)
{
    if (value <= 0)
        return 0;
    int power = 1;
    // The 1 << 30 cap stops the shift from overflowing int, so any value above 2^30 returns 2^30.
    // Otherwise 100 gives 128 and 64 stays 64.
    while (power < value && power < (1 << 30))
        power <<= 1;
    return power;
}

GL_Image::GL_Image(GL_Context* context, int width, int height, int mipLevels, const SurfaceFormat& format,
                   int usage)
    : Image(context), glContext(context), texture(), width(width), height(height)
{
    // With the extension the texture matches the image. Without it, e.g. 100x60 creates a 128x64
    // texture while getWidth/getHeight still report 100x60.
    const bool npot = GLEW_ARB_texture_non_power_of_two;
    texture = context->createTexture(npot ? width : nextPowerOfTwo(width),
                                     npot ? height : nextPowerOfTwo(height), mipLevels, format, usage);
}

GL_Image::~GL_Image() {}

void GL_Image::setData(int x, int y, const void* pixels, int pitch, int mipLevel, int w, int h,
                       const SurfaceFormat& format)
{
    texture->setData(x, y, pixels, pitch, mipLevel, w, h, format);
}

void GL_Image::drawRect(float x, float y, float w, float h, const float2 textureCoords[4])
{
    const RenderState& state = glContext->getRenderState();
    float3 corners[4];
    bool culled = false;
    if (state.worldSpace)
    {
        corners[0] = float3(x, y, 0);
        corners[1] = float3(x + w, y, 0);
        corners[2] = float3(x, y + h, 0);
        corners[3] = float3(x + w, y + h, 0);
    }
    else
    {
        // Pixels map to clip space as scale * 2 / size; ky is negative so pixel row 0 lands at
        // clip +1 (top). E.g. width 800 and scale 1 give kx = 0.0025, so x = 400 maps to 0.
        const float kx = state.scale.x * 2.0f / static_cast<float>(glContext->getWidth());
        const float ky = state.scale.y * -2.0f / static_cast<float>(glContext->getHeight());
        if (state.rotationAngle == 0.0f)
        {
            const float x0 = (x + state.translation.x) * kx - 1.0f;
            const float x1 = (x + w + state.translation.x) * kx - 1.0f;
            const float y0 = (y + state.translation.y) * ky + 1.0f;
            const float y1 = (y + h + state.translation.y) * ky + 1.0f;
            corners[0] = float3(x0, y0, DEPTH);
            corners[1] = float3(x1, y0, DEPTH);
            corners[2] = float3(x0, y1, DEPTH);
            corners[3] = float3(x1, y1, DEPTH);
            // Because y is flipped, the y bounds use min > 1 and max <= -1. min/max keep the test
            // right for negative w or h.
            culled = std::max(x0, x1) < -1.0f || std::min(x0, x1) >= 1.0f || std::min(y0, y1) > 1.0f ||
                     std::max(y0, y1) <= -1.0f;
        }
        else
        {
            // The rotation pivot in pixels: each corner is expressed as an offset from the origin,
            // rotated, then added back to the pivot before the clip mapping.
            const float px = x + state.origin.x + state.translation.x;
            const float py = y + state.origin.y + state.translation.y;
            const float ox = state.origin.x, oy = state.origin.y;
            const float offsets[4][2] = {{-ox, -oy}, {w - ox, -oy}, {-ox, h - oy}, {w - ox, h - oy}};
            for (int i = 0; i < 4; ++i)
            {
                const float dx = offsets[i][0], dy = offsets[i][1];
                // rotation[0] and rotation[1] act as the columns of a 2x2 matrix applied to (dx,
                // dy).
                const float rx = state.rotation[0].x * dx + state.rotation[1].x * dy;
                const float ry = state.rotation[0].y * dx + state.rotation[1].y * dy;
                corners[i] = float3((px + rx) * kx - 1.0f, (py + ry) * ky + 1.0f, DEPTH);
            }
            // A rotated quad is not axis aligned, so culling uses the bounding box of all four
            // corners.
            culled = outsideBox(corners);
        }
    }
    if (culled)
        return;
    // The alpha shader is chosen when the texture format has alpha or when the state's alpha is
    // below 1.
    Shader* shader = texture->getFormat().hasAlpha() || state.alpha < 1.0f ? glContext->getSpriteAlphaShader()
                                                                           : glContext->getSpriteShader();
    // Corner order is top-left, top-right, bottom-left, bottom-right of the input rectangle,
    // matching textureCoords; no per-vertex colours are passed.
    glContext->getBatcher()->add(RenderBatcher::KIND_SPRITES, shader, corners, textureCoords, nullptr, this);
}

void GL_Image::draw(Context*, float x, float y, float w, float h, const float2 textureCoords[4])
{
    drawRect(x, y, w, h, textureCoords);
}

void GL_Image::drawRegion(Context*, float x, float y, int srcX, int srcY, int srcWidth, int srcHeight,
                          float w, float h)
{
    const float tw = static_cast<float>(texture->getWidth());
    const float th = static_cast<float>(texture->getHeight());
    // Divides by the texture's size, not the image's, so a padded power-of-two texture samples
    // only the image's pixels; e.g. srcX 0 to 100 on a 128-wide texture gives u from 0 to 0.78125.
    const float u0 = static_cast<float>(srcX) / tw, v0 = static_cast<float>(srcY) / th;
    const float u1 = static_cast<float>(srcX + srcWidth) / tw, v1 = static_cast<float>(srcY + srcHeight) / th;
    const float2 coords[4] = {float2(u0, v0), float2(u1, v0), float2(u0, v1), float2(u1, v1)};
    // drawRegion has no pass-through case.
    RenderState& state = glContext->getRenderState();
    const bool worldSpace = state.worldSpace;
    // Forcing screen placement makes drawRect apply the pixel-to-clip mapping for the region.
    state.worldSpace = false;
    try
    {
        drawRect(x, y, w, h, coords);
    }
    catch (...)
    {
        // The flag lives in state shared with later draws, so it is restored before rethrowing.
        state.worldSpace = worldSpace;
        throw;
    }
    state.worldSpace = worldSpace;
}

void GL_Image::drawQuad(Context*, const float3 corners[4], const float2 textureCoords[4],
                        const float4 colours[4], Shader* shader)
{
    // Corners are taken as pixels and mapped straight to clip space, ignoring the render state's
    // scale, translation and rotation; z passes through unchanged.
    const float kx = 2.0f / static_cast<float>(glContext->getWidth());
    const float ky = -2.0f / static_cast<float>(glContext->getHeight());
    float3 placed[4];
    for (int i = 0; i < 4; ++i)
        placed[i] = float3(corners[i].x * kx - 1.0f, corners[i].y * ky + 1.0f, corners[i].z);
    if (outsideBox(placed))
        return;
    // Unlike drawRect, the default choice looks only at the texture format, not at the state's
    // alpha.
    if (shader == nullptr)
        shader = texture->getFormat().hasAlpha() ? glContext->getSpriteAlphaShader()
                                                 : glContext->getSpriteShader();
    glContext->getBatcher()->add(RenderBatcher::KIND_SPRITES, shader, placed, textureCoords, colours, this);
}

void GL_Image::drawQuad(Context* context, const float3 corners[4], const float2 textureCoords[4],
                        Shader* shader)
{
    // Forwards with null colours.
    drawQuad(context, corners, textureCoords, nullptr, shader);
}

} // namespace GFX_GL_NAMESPACE
} // namespace gfx
