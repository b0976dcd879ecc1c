#pragma once

#include "lang/float2.h"
#include "lang/float3.h"

#include <cassert>
#include <cmath>

/// A single-precision 4D vector; also holds a plane as its normal (x, y, z)
/// and distance w, so that a point p lies on it when dot(normal, p) + w = 0.
struct float4
{
    float x, y, z, w;

    /// Leaves the components unset.
    float4() = default;
    float4(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
    float4(const float3& xyz, float w) : x(xyz.x), y(xyz.y), z(xyz.z), w(w) {}
    float4(const float2& xy, float z, float w) : x(xy.x), y(xy.y), z(z), w(w) {}

    /// The plane through `point` with `normal`: (normal, -dot(normal, point)).
    static float4 plane(const float3& point, const float3& normal);

    /// index 0 to 3.
    float& operator[](int i)
    {
        assert(i >= 0 && i < 4);
        return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
    }
    float operator[](int i) const
    {
        assert(i >= 0 && i < 4);
        return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
    }

    float lengthSquared() const { return x * x + y * y + z * z + w * w; }
    float length() const { return std::sqrt(lengthSquared()); }

    /// True when every component lies within the float range (no infinity, no NaN).
    bool isFinite() const;
};

inline float dot(const float4& a, const float4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

/// v times 1/length, or the zero vector when the length is below the smallest
/// normal float (2^-126).
float4 normalizeSafe(const float4& v);
