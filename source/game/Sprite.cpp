/*
 * Draws one rectangle of a sheet's image, either axis-aligned at a point or onto four transformed
 * corners. The constructor turns the pixel rectangle into texture fractions once, and both drawing
 * paths hand those same four coordinates to the sheet's image. The order is top-left, top-right,
 * bottom-left, bottom-right. The image is fetched from the sheet on every draw, so each call
 * dereferences the sheet.
 */
#include "game/Sprite.h"

#include "game/Anchors.h"
#include "game/SpriteSheet.h"
#include "gfx/Image.h"
#include "gfx/Texture.h"
#include "lang/float3.h"

namespace game
{

Sprite::Sprite(SpriteSheet* sheet, const std::string& name, int x, int y, int width, int height, int pivotX,
               int pivotY)
    : sheet(sheet), name(name), x(static_cast<int16_t>(x)), y(static_cast<int16_t>(y)),
      width(static_cast<int16_t>(width)), height(static_cast<int16_t>(height)),
      pivotX(static_cast<int16_t>(pivotX)), pivotY(static_cast<int16_t>(pivotY))
{
    for (float2& t : textureCoords)
        t = float2(0, 0);
    gfx::Image* image = sheet ? sheet->getImage() : nullptr;
    gfx::Texture* texture = image ? image->getTexture() : nullptr;
    // A texture without area would divide by zero: such a sprite keeps the
    // zero coordinates of one without texture.
    if (!texture || texture->getWidth() <= 0 || texture->getHeight() <= 0)
        return;
    const float w = static_cast<float>(texture->getWidth());
    const float h = static_cast<float>(texture->getHeight());
    // Fractions of the texture size: x 32 and width 16 on a 128-wide texture give left 0.25 and
    // right (32 + 16) / 128 = 0.375.
    const float left = this->x / w;
    const float top = this->y / h;
    const float right = (this->x + this->width) / w;
    const float bottom = (this->y + this->height) / h;
    textureCoords[0] = float2(left, top);
    textureCoords[1] = float2(right, top);
    textureCoords[2] = float2(left, bottom);
    textureCoords[3] = float2(right, bottom);
}

Sprite::~Sprite() {}

void Sprite::draw(gfx::Context* context, float x, float y, gfx::Alignment anchors) const
{
    draw(context, x, y, static_cast<float>(width), static_cast<float>(height), anchors);
}

void Sprite::draw(gfx::Context* context, float x, float y, float width, float height,
                  gfx::Alignment anchors) const
{
    switch (anchors.vertical)
    {
    case VCENTER:
        // The halving shifts right, so an odd size rounds down: a height of 15 moves the sprite up
        // by 7.
        y -= static_cast<float>(this->height >> 1);
        break;
    case BOTTOM:
        y -= static_cast<float>(this->height);
        break;
    // A sprite has no baseline of its own, so BASELINE aligns on the pivot's y, the same as
    // VPIVOT.
    case BASELINE:
    case VPIVOT:
        y -= static_cast<float>(pivotY);
        break;
    default:
        break;
    }
    switch (anchors.horizontal)
    {
    case HCENTER:
        x -= static_cast<float>(this->width >> 1);
        break;
    case RIGHT:
        x -= static_cast<float>(this->width);
        break;
    case HPIVOT:
        x -= static_cast<float>(pivotX);
        break;
    default:
        break;
    }
    // A sheet without an image draws nothing, and no error is raised.
    if (gfx::Image* image = sheet->getImage())
        image->draw(context, x, y, width, height, textureCoords);
}

void Sprite::drawTransformed(gfx::Context* context, const float2 corners[4], const Transform& transform,
                             gfx::Shader* shader) const
{
    gfx::Image* image = sheet->getImage();
    if (!image)
        return;
    // Each corner is taken as (cx, cy, 0, 1): the matrix's third column is never read and its
    // fourth is the translation. With no rotation or scale and a translation of (5, 7), corner
    // (10, 0) lands at (15, 7).
    const float3x4& m = transform.matrix;
    float3 points[4];
    for (int i = 0; i < 4; ++i)
    {
        const float cx = corners[i].x;
        const float cy = corners[i].y;
        if (transform.full)
            points[i] = float3(m.m[0][0] * cx + m.m[0][1] * cy + m.m[0][3],
                               m.m[1][0] * cx + m.m[1][1] * cy + m.m[1][3],
                               m.m[2][0] * cx + m.m[2][1] * cy + m.m[2][3]);
        else
            points[i] = float3(m.m[0][0] * cx + m.m[0][1] * cy + m.m[0][3],
                               m.m[1][0] * cx + m.m[1][1] * cy + m.m[1][3], 0.0f);
    }
    image->drawQuad(context, points, textureCoords, shader);
}

} // namespace game
