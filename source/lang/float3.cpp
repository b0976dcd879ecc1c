/*
 * Out-of-line float3 helpers: a finiteness check, normalization with and without a zero-length
 * guard, and rotation through a float3x3 rotation matrix.
 */
#include "lang/float3.h"

#include "lang/float3x3.h"

#include <cfloat>
#include <cmath>

bool float3::isFinite() const
{
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

float3 normalize(const float3& v)
{
    float3 r = v;
    // A zero vector divides by zero here. normalizeSafe returns the zero vector instead.
    r *= 1.f / v.length();
    return r;
}

float3 normalizeSafe(const float3& v)
{
    float len = v.length();
    // Lengths below the smallest normal float give the zero vector rather than a huge scale.
    if (len < FLT_MIN)
        return float3(0.f, 0.f, 0.f);
    float3 r = v;
    r *= 1.f / len;
    return r;
}

float3 rotate(const float3& v, const float3& axis, float angle)
{
    return float3x3::rotation(axis, angle) * v;
}
