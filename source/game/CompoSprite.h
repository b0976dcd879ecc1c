#pragma once

#include "game/Sprite.h"
#include "game/SpriteSheet.h"
#include "gfx/Alignment.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gfx
{
class Context;
} // namespace gfx

namespace game
{

/// An arrangement of sprites at offsets, drawn as one.
class CompoSprite : public lang::Object
{
public:
    /// A part retains its sprite and the sprite's sheet, so that releasing
    /// the sheet or replacing the sprite elsewhere leaves the part valid.
    struct Part
    {
        std::string spriteName;
        lang::Ptr<Sprite> sprite;
        lang::Ptr<SpriteSheet> sheet;
        /// Position of the sprite's pivot relative to the composition's origin.
        float x;
        float y;
    };

    CompoSprite();
    ~CompoSprite() override;

    /// Appends a part and recomputes the bounds. A null sprite is kept as a
    /// part that neither counts nor draws.
    void addPart(const std::string& spriteName, Sprite* sprite, float x, float y);
    /// `index` must be below the part count.
    void removePart(int index);
    /// Draws every part, placed at (x, y) by the anchors; turns with the
    /// render state's rotation, each part about its own pivot.
    void draw(gfx::Context* context, float x, float y, gfx::Alignment anchors) const;
    /// Recomputes width, height and origin from the parts.
    void updateBounds();

    const std::vector<Part>& getParts() const { return parts; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    int getOriginX() const { return originX; }
    int getOriginY() const { return originY; }

private:
    std::vector<Part> parts;
    int32_t width;
    int32_t height;
    int32_t originX;
    int32_t originY;
};

} // namespace game
