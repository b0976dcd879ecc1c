#pragma once

#include "gfx/Alignment.h"
#include "lang/Object.h"
#include "lang/float2.h"
#include "lang/float3x4.h"

#include <cstdint>
#include <string>

namespace gfx
{
class Context;
class Shader;
} // namespace gfx

namespace game
{

class SpriteSheet;

/// A named rectangle of a sheet's image with a pivot. Only
/// SpriteSheet::addSprite creates sprites; a sprite points back at its sheet
/// without retaining it, so whoever keeps a sprite beyond the sheet's holder
/// keeps the sheet too.
class Sprite : public lang::Object
{
public:
    /// A transform for drawTransformed: with `full` set the whole matrix
    /// applies, otherwise only the first two rows (z stays 0).
    struct Transform
    {
        float3x4 matrix;
        int32_t full;
    };

    /// The six numbers are kept as 16-bit values, as in the files.
    Sprite(SpriteSheet* sheet, const std::string& name, int x, int y, int width, int height, int pivotX,
           int pivotY);
    ~Sprite() override;

    /// At its own size, placed at (x, y) by the anchors.
    void draw(gfx::Context* context, float x, float y, gfx::Alignment anchors) const;
    /// Stretched to width x height; the anchor offsets still come from the
    /// sprite's own size and pivot.
    void draw(gfx::Context* context, float x, float y, float width, float height,
              gfx::Alignment anchors) const;
    /// The sprite's region onto four corners (top-left, top-right,
    /// bottom-left, bottom-right) after `transform`.
    void drawTransformed(gfx::Context* context, const float2 corners[4], const Transform& transform,
                         gfx::Shader* shader) const;

    SpriteSheet* getSheet() const { return sheet; }
    const std::string& getName() const { return name; }
    int getX() const { return x; }
    int getY() const { return y; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    int getPivotX() const { return pivotX; }
    int getPivotY() const { return pivotY; }
    /// Top-left, top-right, bottom-left, bottom-right, as fractions of the
    /// texture's size.
    const float2* getTextureCoords() const { return textureCoords; }

private:
    SpriteSheet* sheet;
    std::string name;
    int16_t x;
    int16_t y;
    int16_t width;
    int16_t height;
    int16_t pivotX;
    int16_t pivotY;
    float2 textureCoords[4];
};

} // namespace game
