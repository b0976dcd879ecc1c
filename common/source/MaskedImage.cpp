/*
 * Builds a batch of masked quads on the CPU and draws the whole batch in one call. draw turns each
 * sprite rectangle into four clip-space corners from the context's render state and culls it. It
 * then computes two coordinate sets, a world-fixed repeat of the fill image and the sprite's
 * rectangle in its sheet, and appends six vertices to three parallel vectors that always grow
 * together. flush uploads those vectors into a dynamic primitive, binds the fill and mask textures
 * and renders every pass. clear then empties the vectors and releases the held image pair.
 */
#include "MaskedImage.h"

#include "game/Sprite.h"
#include "game/SpriteSheet.h"
#include "gfx/Context.h"
#include "gfx/Image.h"
#include "gfx/LockGuard.h"
#include "gfx/PlatformId.h"
#include "gfx/Primitive.h"
#include "gfx/RenderState.h"
#include "gfx/Shader.h"
#include "gfx/ShaderPassScope.h"
#include "gfx/ShaderScope.h"
#include "gfx/Texture.h"
#include "gfx/VertexFormat.h"
#include "io/PathName.h"

#include <cfloat>
#include <cmath>

namespace
{

// Picks the effect file by graphics platform. An unlisted platform gives null, so the constructor
// creates no effect and flush only empties the batch.
const char* effectName(int platform)
{
    switch (platform)
    {
    case gfx::PLATFORM_GLES1:
    case gfx::PLATFORM_GL1:
        return "sprite-straightalpha";
    case gfx::PLATFORM_GLES2:
    case gfx::PLATFORM_GL:
    case gfx::PLATFORM_DX11:
        return "2d-sprite-alpha-masked";
    default:
        return nullptr;
    }
}

} // namespace

MaskedImage::MaskedImage(gfx::Context* context) : context(context)
{
    const char* name = effectName(context->getPlatform());
    if (name != nullptr)
        effect = context->createShader(io::PathName(context->getShaderPath(), name).toString(), 0);
}

MaskedImage::~MaskedImage() {}

void MaskedImage::draw(float x, float y, gfx::Image* texture, game::Sprite* sprite)
{
    if (texture == nullptr || sprite == nullptr || sprite->getSheet() == nullptr ||
        sprite->getSheet()->getImage() == nullptr)
        return;
    const gfx::RenderState& state = context->getRenderState();
    const float tx = state.translation.x;
    const float ty = state.translation.y;
    const float sx = state.scale.x;
    const float sy = state.scale.y;
    const float ox = state.origin.x;
    const float oy = state.origin.y;
    const float2 r0 = state.rotation[0];
    const float2 r1 = state.rotation[1];

    const float x1 = x - static_cast<float>(sprite->getPivotX());
    const float y1 = y - static_cast<float>(sprite->getPivotY());
    const float w1 = static_cast<float>(sprite->getWidth()) - ox;
    const float h1 = static_cast<float>(sprite->getHeight()) - oy;
    const float px = x1 + ox + tx;
    const float py = y1 + oy + ty;
    // Mirrors the render state by hand. A corner at c relative to the origin lands at clip x = (x
    // - pivotX + originX + translationX + rotated c.x) * 2 * scaleX / contextWidth - 1, with y
    // flipped. On an 800-pixel-wide context with scale 1 and no translation or rotation, pixel 400
    // gives clip x 0.
    const float kx = 2.0f * sx / static_cast<float>(context->getWidth());
    const float ky = -2.0f * sy / static_cast<float>(context->getHeight());

    auto rot = [&](float a, float b) { return float2(a * r0.x + b * r1.x, a * r0.y + b * r1.y); };
    // The sprite rectangle is shifted so the render-state origin is at zero, then rotated about
    // it. The corners are in the order top-left, top-right, bottom-left, bottom-right that ORDER
    // relies on.
    const float2 corners[4] = {rot(-ox, -oy), rot(w1, -oy), rot(-ox, h1), rot(w1, h1)};

    float4 clip[4];
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    bool finite = true;
    for (int i = 0; i < 4; ++i)
    {
        clip[i] = float4((px + corners[i].x) * kx - 1.0f, (py + corners[i].y) * ky + 1.0f, 0.001f, 1.0f);
        finite = finite && std::isfinite(clip[i].x) && std::isfinite(clip[i].y);
        minX = std::fmin(minX, clip[i].x);
        maxX = std::fmax(maxX, clip[i].x);
        minY = std::fmin(minY, clip[i].y);
        maxY = std::fmax(maxY, clip[i].y);
    }
    // Culls only quads wholly past an edge of the -1 to 1 clip square. A quad that overlaps the
    // screen by any amount is kept.
    if (!finite || maxX < -1.0f || maxY < -1.0f || minX >= 1.0f || minY >= 1.0f)
        return;

    gfx::Image* mask = sprite->getSheet()->getImage();
    const gfx::Texture* maskTexture = mask->getTexture();
    const gfx::Texture* repeated = texture->getTexture();
    if (maskTexture == nullptr || repeated == nullptr)
        return;

    const float tw = static_cast<float>(maskTexture->getWidth());
    const float th = static_cast<float>(maskTexture->getHeight());
    // The sprite's rectangle in its sheet, normalized by the sheet texture. A 32-pixel-wide sprite
    // at x 64 in a 256-wide texture spans u 0.25 to 0.375.
    const float left = static_cast<float>(sprite->getX()) / tw;
    const float top = static_cast<float>(sprite->getY()) / th;
    const float right = static_cast<float>(sprite->getX() + sprite->getWidth()) / tw;
    const float bottom = static_cast<float>(sprite->getY() + sprite->getHeight()) / th;
    const float4 mask4[4] = {float4(left, top, 0, 0), float4(right, top, 0, 0), float4(left, bottom, 0, 0),
                             float4(right, bottom, 0, 0)};

    // TW / iw² is one texture repeat per image size only while the texture
    // and the image agree in size (power-of-two images, or drivers with
    // non-power-of-two textures); kept as designed.
    const float iw = static_cast<float>(texture->getWidth());
    const float ih = static_cast<float>(texture->getHeight());
    const float su = 1.0f / ((iw / static_cast<float>(repeated->getWidth())) * iw);
    const float sv = 1.0f / ((ih / static_cast<float>(repeated->getHeight())) * ih);
    float4 texture4[4];
    for (int i = 0; i < 4; ++i)
    {
        // Built from the corners plus the draw position, without the render-state translation, so
        // the fill pattern is tied to draw coordinates rather than the screen. With a 128-pixel
        // image and texture, su is 1/128 and the pattern repeats every 128 pixels.
        texture4[i] = float4((corners[i].x + x) * su, (corners[i].y + y) * sv, 0, 0);
        if (!std::isfinite(texture4[i].x) || !std::isfinite(texture4[i].y) || !std::isfinite(mask4[i].x) ||
            !std::isfinite(mask4[i].y))
            return;
    }

    // Set only after every check has passed, so a dropped quad never changes the pair the queued
    // quads are drawn with.
    textureImage = texture;
    maskImage = mask;
    // Two triangles per quad, (0, 1, 2) and (2, 1, 3), sharing the top-right to bottom-left
    // diagonal.
    static const int ORDER[6] = {0, 1, 2, 2, 1, 3};
    for (int i : ORDER)
    {
        positions.push_back(clip[i]);
        textureCoords.push_back(texture4[i]);
        maskCoords.push_back(mask4[i]);
    }
}

void MaskedImage::flush()
{
    if (positions.empty())
        return;
    // A batch without an effect or images cannot be drawn, so it is emptied rather than carried
    // into the next flush.
    if (!effect || !textureImage || !maskImage)
    {
        clear();
        return;
    }
    try
    {
        gfx::ShaderScope shaderScope(effect.get());
        const int count = static_cast<int>(positions.size());
        gfx::VertexFormat format;
        format.setPositionFormat(gfx::VertexFormat::V3_32);
        // Coordinate set 0 carries the fill coordinates sampled as BASEMAP, and set 1 carries the
        // mask coordinates sampled as BASEMAP1.
        format.addTextureCoordinates(gfx::VertexFormat::V2_32);
        format.addTextureCoordinates(gfx::VertexFormat::V2_32);
        lang::Ptr<gfx::Primitive> primitive =
            context->getDynamicPrimitive(gfx::Primitive::TRIANGLE_LIST, format, count, 0);
        if (primitive)
        {
            {
                // The lock is scoped to the writes, so the vertices are unlocked before render is
                // called.
                gfx::LockGuard lock(primitive.get(), gfx::ContextObject::LOCK_WRITE);
                primitive->setPositions(0, positions.data(), count);
                primitive->setTextureCoordinates(0, 0, textureCoords.data(), count);
                primitive->setTextureCoordinates(0, 1, maskCoords.data(), count);
                primitive->setVertexRangeBegin(0);
                primitive->setVertexRangeEnd(count);
            }
            // Positions are already in clip space from draw, so projection, world and view are all
            // identity.
            context->setIdentityProjection();
            effect->setTexture("BASEMAP", textureImage->getTexture());
            effect->setTexture("BASEMAP1", maskImage->getTexture());
            effect->setFloat("ALPHA_FACTOR", context->getRenderState().alpha);
            effect->setMatrix("PROJTM", context->getProjection());
            primitive->setShader(effect.get());
            const float4x4 identity(1.0f);
            effect->setMatrix(gfx::ShaderParam::WORLDTM, identity);
            effect->setMatrix(gfx::ShaderParam::VIEWTM, identity);
            for (int pass = 0; pass < shaderScope.getPassCount(); ++pass)
            {
                gfx::ShaderPassScope passScope(effect.get(), pass);
                primitive->render();
            }
        }
    }
    catch (...)
    {
        // A failed batch is dropped with its images, never drawn again a
        // frame later.
        clear();
        throw;
    }
    clear();
}

void MaskedImage::clear()
{
    positions.clear();
    textureCoords.clear();
    maskCoords.clear();
    textureImage = nullptr;
    maskImage = nullptr;
}
