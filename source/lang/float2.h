#pragma once

#include <cmath>

/// A single-precision 2D vector; a plain value.
struct float2
{
    float x, y;

    /// Leaves the components unset.
    float2() = default;
    float2(float x, float y) : x(x), y(y) {}

    float2& operator+=(const float2& o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }

    float lengthSquared() const { return x * x + y * y; }
    float length() const { return std::sqrt(lengthSquared()); }
};

inline float2 operator-(const float2& a, const float2& b)
{
    return float2(a.x - b.x, a.y - b.y);
}
