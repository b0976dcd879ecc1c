#pragma once

#include "gfx/Alignment.h"
#include "gfx/Rect.h"

#include <cstdint>

namespace game
{

/// Values of gfx::Alignment::vertical.
enum VerticalAnchor : int32_t
{
    TOP = 0,
    VCENTER = 1,
    BOTTOM = 2,
    BASELINE = 3,
    VPIVOT = 4
};

/// Values of gfx::Alignment::horizontal.
enum HorizontalAnchor : int32_t
{
    LEFT = 0,
    HCENTER = 1,
    RIGHT = 2,
    HPIVOT = 3
};

/// Sets the member of `anchors` that the anchor `name` belongs to ("TOP",
/// "VCENTER", "BOTTOM", "BASELINE", "VPIVOT", "LEFT", "HCENTER", "RIGHT",
/// "HPIVOT"; case-sensitive) and keeps the other. A null or empty name
/// changes nothing; any other name throws lang::Exception "Invalid anchor: <name>".
void parseAnchor(const char* name, gfx::Alignment& anchors);

/// `result` = `rect` moved so that the point the anchors name lands on the
/// rectangle's top-left: centres by half the size (rounded down), bottom and
/// right by the full size, BASELINE/VPIVOT by `verticalOffset` and HPIVOT by
/// `horizontalOffset`. `result` may be `rect`.
void applyAnchors(gfx::Rect& result, const gfx::Rect& rect, const gfx::Alignment& anchors, int verticalOffset,
                  int horizontalOffset);

} // namespace game
