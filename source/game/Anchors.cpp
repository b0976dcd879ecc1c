/*
 * Turns anchor names into gfx::Alignment values through a fixed table, and shifts rectangles so
 * the anchored point lands on their top-left. parseAnchor sets one axis per call, so "BOTTOM"
 * followed by "RIGHT" builds a full alignment.
 */
#include "game/Anchors.h"

#include "lang/Exception.h"

#include <cstring>

namespace game
{

namespace
{

struct AnchorName
{
    const char* name;
    // Chooses which member of gfx::Alignment receives value.
    bool vertical;
    int32_t value;
};

const AnchorName ANCHOR_NAMES[] = {
    {"TOP", true, TOP},           {"VCENTER", true, VCENTER}, {"BOTTOM", true, BOTTOM},
    {"BASELINE", true, BASELINE}, {"VPIVOT", true, VPIVOT},   {"LEFT", false, LEFT},
    {"HCENTER", false, HCENTER},  {"RIGHT", false, RIGHT},    {"HPIVOT", false, HPIVOT},
};

/// Wrapping subtraction: anchoring a rectangle at the edge of the int range
/// must not be undefined behaviour.
int32_t minus(int32_t a, int32_t b)
{
    // Unsigned subtraction wraps modulo 2^32, so INT32_MIN minus 1 comes back as INT32_MAX instead
    // of overflowing.
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

} // namespace

void parseAnchor(const char* name, gfx::Alignment& anchors)
{
    if (name == nullptr || *name == 0)
        return;
    for (const AnchorName& entry : ANCHOR_NAMES)
    {
        if (std::strcmp(entry.name, name) != 0)
            continue;
        if (entry.vertical)
            anchors.vertical = entry.value;
        else
            anchors.horizontal = entry.value;
        return;
    }
    throw lang::Exception(lang::Format("Invalid anchor: {0}", std::string(name)));
}

void applyAnchors(gfx::Rect& result, const gfx::Rect& rect, const gfx::Alignment& anchors, int verticalOffset,
                  int horizontalOffset)
{
    int32_t dy = 0;
    switch (anchors.vertical)
    {
    case VCENTER:
        // The shift halves the height and rounds down, so a height of 7 gives dy 3.
        dy = rect.getHeight() >> 1;
        break;
    case BOTTOM:
        dy = rect.getHeight();
        break;
    case BASELINE:
    case VPIVOT:
        dy = verticalOffset;
        break;
    // TOP, and any value not listed, leaves the rectangle where it is vertically.
    default:
        break;
    }
    int32_t dx = 0;
    switch (anchors.horizontal)
    {
    case HCENTER:
        dx = rect.getWidth() >> 1;
        break;
    case RIGHT:
        dx = rect.getWidth();
        break;
    case HPIVOT:
        dx = horizontalOffset;
        break;
    default:
        break;
    }
    // All four values are read before result is assigned, which is why result may be rect. For
    // example, rect (10, 20, 50, 60) with width and height 40, anchored BOTTOM and RIGHT, gives
    // (-30, -20, 10, 20).
    result =
        gfx::Rect(minus(rect.left, dx), minus(rect.top, dy), minus(rect.right, dx), minus(rect.bottom, dy));
}

} // namespace game
