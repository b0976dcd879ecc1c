#pragma once

#include <cstdint>

namespace gfx
{

/// A rectangle in pixels, y downward: left and top inside, right and bottom
/// the first column and row past it. A plain value.
class Rect
{
public:
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;

    /// (0, 0, 0, 0).
    Rect() : left(0), top(0), right(0), bottom(0) {}
    /// (0, 0, width, height).
    Rect(int32_t width, int32_t height) : left(0), top(0), right(width), bottom(height) {}
    Rect(int32_t left, int32_t top, int32_t right, int32_t bottom)
        : left(left), top(top), right(right), bottom(bottom)
    {
    }

    /// right - left and bottom - top; they wrap instead of overflowing for
    /// rectangles wider than the int range.
    int32_t getWidth() const;
    int32_t getHeight() const;

    /// Keeps the part inside `other`: the larger left and top, the smaller
    /// right and bottom. Rectangles that do not overlap give an inverted one.
    void intersect(const Rect& other);
    void intersect(const Rect& other, Rect& result) const;

    /// Grows to cover `other` too: the smaller left and top, the larger right
    /// and bottom.
    void unite(const Rect& other);
    void unite(const Rect& other, Rect& result) const;

    /// True when the two share at least one pixel; touching edges do not count.
    bool overlaps(const Rect& other) const;

    /// A copy with each edge of `other` that lies strictly inside this
    /// rectangle's span moved onto the opposite edge: other's right becomes
    /// the left, its left the right, its bottom the top, its top the bottom.
    /// Every test uses this rectangle's edges as they were.
    Rect subtract(const Rect& other) const;

    bool operator==(const Rect& other) const
    {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }
    bool operator!=(const Rect& other) const { return !(*this == other); }
};

} // namespace gfx
