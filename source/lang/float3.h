#pragma once

#include "lang/float2.h"

#include <cassert>
#include <cmath>

/// A single-precision 3D vector; a plain value.
struct float3
{
    float x, y, z;

    /// Leaves the components unset.
    float3() = default;
    float3(float x, float y, float z) : x(x), y(y), z(z) {}
    float3(const float2& xy, float z) : x(xy.x), y(xy.y), z(z) {}

    /// index 0 to 2.
    float& operator[](int i)
    {
        assert(i >= 0 && i < 3);
        return i == 0 ? x : (i == 1 ? y : z);
    }
    float operator[](int i) const
    {
        assert(i >= 0 && i < 3);
        return i == 0 ? x : (i == 1 ? y : z);
    }

    float3& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }

    float length() const { return std::sqrt(x * x + y * y + z * z); }

    /// True when every component lies within the float range (no infinity, no NaN).
    bool isFinite() const;
};

inline float3 operator-(const float3& a, const float3& b)
{
    return float3(a.x - b.x, a.y - b.y, a.z - b.z);
}

inline float dot(const float3& a, const float3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline float3 cross(const float3& a, const float3& b)
{
    return float3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

/// v times 1/length, without a guard: a zero vector gives infinities or NaNs.
float3 normalize(const float3& v);

/// v times 1/length, or the zero vector when the length is below the smallest
/// normal float (2^-126).
float3 normalizeSafe(const float3& v);

/// v rotated about `axis` (any length above zero) by `angle` radians.
float3 rotate(const float3& v, const float3& axis, float angle);
