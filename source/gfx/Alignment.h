#pragma once

#include <cstdint>

namespace gfx
{

/// The anchor pair by which a sprite, composite sprite or text is placed
/// relative to a given point: the vertical anchor first, then the horizontal
/// one. Passed by value.
struct Alignment
{
    int32_t vertical;
    int32_t horizontal;

    /// Top-left.
    Alignment() : vertical(0), horizontal(0) {}
    /// Takes the horizontal anchor first; the values are not checked.
    Alignment(int horizontal, int vertical) : vertical(vertical), horizontal(horizontal) {}
};

} // namespace gfx
