/*
 * Implements the plane factory, the finiteness test and the guarded normalisation of float4.
 */
#include "lang/float4.h"

#include <cfloat>
#include <cmath>

float4 float4::plane(const float3& point, const float3& normal)
{
    return float4(normal, -dot(normal, point));
}

bool float4::isFinite() const
{
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w);
}

float4 normalizeSafe(const float4& v)
{
    float len = v.length();
    // FLT_MIN is the smallest normal float, so tiny or zero vectors give zero.
    if (len < FLT_MIN)
        return float4(0.f, 0.f, 0.f, 0.f);
    float s = 1.f / len;
    return float4(v.x * s, v.y * s, v.z * s, v.w * s);
}
