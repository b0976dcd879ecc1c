/*
 * Arranges sprites at offsets and draws them as one. addPart and removePart keep the part list and
 * recompute the bounding box after each change. draw uses that box to turn the anchors into an
 * offset to the composition's origin. Parts whose sprite is null stay in the list but are skipped
 * by both. Under a render-state rotation, each part's offset is rotated and each sprite turns
 * about its own pivot, with the render state's origin put back afterwards.
 */
#include "game/CompoSprite.h"

#include "game/Anchors.h"
#include "gfx/Context.h"
#include "gfx/RenderState.h"

#include <algorithm>
#include <cassert>

namespace game
{

namespace
{

/// Puts the render state's origin back when the drawing ends, also when a
/// part's drawing throws.
class OriginRestorer
{
public:
    // The origin is saved here so the destructor can restore exactly what was set before the first
    // part changed it.
    explicit OriginRestorer(gfx::RenderState& state) : state(state), saved(state.getOrigin()) {}
    ~OriginRestorer() { state.setOrigin(saved); }
    OriginRestorer(const OriginRestorer&) = delete;
    OriginRestorer& operator=(const OriginRestorer&) = delete;

private:
    gfx::RenderState& state;
    float2 saved;
};

} // namespace

CompoSprite::CompoSprite() : width(0), height(0), originX(0), originY(0) {}

CompoSprite::~CompoSprite() {}

void CompoSprite::addPart(const std::string& spriteName, Sprite* sprite, float x, float y)
{
    Part part;
    part.spriteName = spriteName;
    part.sprite = sprite;
    // A null sprite leaves the sheet null too; updateBounds and draw skip such a part.
    part.sheet = sprite ? sprite->getSheet() : nullptr;
    part.x = x;
    part.y = y;
    parts.push_back(part);
    // The bounds are recomputed on every change, so draw's anchors always see the current width
    // and height.
    updateBounds();
}

void CompoSprite::removePart(int index)
{
    assert(index >= 0 && index < static_cast<int>(parts.size()));
    // Parts after `index` move down by one, so indexes held by callers shift.
    parts.erase(parts.begin() + index);
    updateBounds();
}

void CompoSprite::updateBounds()
{
    // Positions beyond 2^29 are clamped, so that the bounds and the anchor
    // sums of draw stay inside int; file positions are 16-bit anyway.
    const float limit = static_cast<float>(1 << 29);
    // With no drawable part the box stays all zero, giving width, height and origin 0.
    long long minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool first = true;
    for (const Part& part : parts)
    {
        if (!part.sprite)
            continue;
        const Sprite& s = *part.sprite;
        // Truncated toward zero; NaN counts as the upper limit.
        const long long px = static_cast<long long>(std::max(-limit, std::min(limit, part.x)));
        const long long py = static_cast<long long>(std::max(-limit, std::min(limit, part.y)));
        const long long left = px - s.getPivotX();
        const long long top = py - s.getPivotY();
        const long long right = left + s.getWidth();
        const long long bottom = top + s.getHeight();
        if (first)
        {
            minX = left, minY = top, maxX = right, maxY = bottom;
            first = false;
            continue;
        }
        minX = std::min(minX, left);
        minY = std::min(minY, top);
        maxX = std::max(maxX, right);
        maxY = std::max(maxY, bottom);
    }
    // The origin is the offset from the box's top-left corner to the composition's origin; a box
    // from minX -6 gives originX 6.
    width = static_cast<int32_t>(maxX - minX);
    height = static_cast<int32_t>(maxY - minY);
    originX = static_cast<int32_t>(-minX);
    originY = static_cast<int32_t>(-minY);
}

void CompoSprite::draw(gfx::Context* context, float x, float y, gfx::Alignment anchors) const
{
    // TOP puts the box's top edge at y. VCENTER puts its middle there: height 20 and originY 6
    // give y += 6 - 10 = -4. Other values leave (x, y) at the composition's origin.
    switch (anchors.vertical)
    {
    case TOP:
        y += static_cast<float>(originY);
        break;
    case VCENTER:
        y += static_cast<float>(originY - (height >> 1));
        break;
    case BOTTOM:
        y += static_cast<float>(originY - height);
        break;
    default:
        break;
    }
    switch (anchors.horizontal)
    {
    case LEFT:
        x += static_cast<float>(originX);
        break;
    case HCENTER:
        x += static_cast<float>(originX - (width >> 1));
        break;
    case RIGHT:
        x += static_cast<float>(originX - width);
        break;
    default:
        break;
    }
    const gfx::Alignment atPivot(HPIVOT, VPIVOT);
    gfx::RenderState& state = context->getRenderState();
    // Without rotation, each sprite's pivot is placed at its offset from the composition's origin.
    if (state.rotationAngle == 0)
    {
        for (const Part& part : parts)
            if (part.sprite)
                part.sprite->draw(context, x + part.x, y + part.y, atPivot);
        return;
    }
    // The cosine and sine are taken from the first row of the render state's rotation.
    const float cosA = state.rotation[0].x;
    const float sinA = state.rotation[0].y;
    // The restorer puts the origin back on return and also when a sprite's draw throws.
    OriginRestorer restorer(state);
    for (const Part& part : parts)
    {
        if (!part.sprite)
            continue;
        const Sprite& s = *part.sprite;
        // The origin becomes the sprite's pivot, so the rotation turns the sprite about its pivot.
        state.setOrigin(float2(static_cast<float>(s.getPivotX()), static_cast<float>(s.getPivotY())));
        // The offset is rotated about the composition's origin: at 90 degrees (cos 0, sin 1), a
        // part at (10, 0) lands at (0, 10).
        const float px = cosA * part.x - sinA * part.y;
        const float py = sinA * part.x + cosA * part.y;
        s.draw(context, x + px, y + py, atPivot);
    }
}

} // namespace game
