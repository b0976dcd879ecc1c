/*
 * Implements Rect's edge arithmetic. Each two-argument form builds its new Rect in full before
 * assigning it, so the in-place forms can pass *this as the result.
 */
#include "gfx/Rect.h"

#include <algorithm>

namespace gfx
{

int32_t Rect::getWidth() const
{
    // Subtracts in unsigned arithmetic, where wrapping is defined; for ordinary rectangles, left
    // -2 and right 3 give 5.
    return static_cast<int32_t>(static_cast<uint32_t>(right) - static_cast<uint32_t>(left));
}

int32_t Rect::getHeight() const
{
    return static_cast<int32_t>(static_cast<uint32_t>(bottom) - static_cast<uint32_t>(top));
}

void Rect::intersect(const Rect& other)
{
    intersect(other, *this);
}

void Rect::intersect(const Rect& other, Rect& result) const
{
    result = Rect(std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                  std::min(bottom, other.bottom));
}

void Rect::unite(const Rect& other)
{
    unite(other, *this);
}

void Rect::unite(const Rect& other, Rect& result) const
{
    result = Rect(std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
                  std::max(bottom, other.bottom));
}

bool Rect::overlaps(const Rect& other) const
{
    // Strict comparisons: (0, 0, 2, 2) and (2, 0, 4, 2) share only an edge and do not overlap.
    return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
}

Rect Rect::subtract(const Rect& other) const
{
    Rect result = *this;
    // This (0, 0, 10, 10) minus (0, 0, 4, 10): only other's right, 4, lies strictly inside, so the
    // result is (4, 0, 10, 10).
    if (other.right > left && other.right < right)
        result.left = other.right;
    if (other.left > left && other.left < right)
        result.right = other.left;
    if (other.bottom > top && other.bottom < bottom)
        result.top = other.bottom;
    if (other.top > top && other.top < bottom)
        result.bottom = other.top;
    return result;
}

} // namespace gfx
