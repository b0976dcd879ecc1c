#pragma once

#include "lang/float3.h"

#include <cmath>

struct float3x3;
struct float3x4;
struct float4x4;

/// A rotation as a quaternion; w is the scalar part. A plain value.
struct quaternion
{
    float x, y, z, w;

    /// Leaves the components unset.
    quaternion() = default;
    quaternion(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
    /// The rotation about `axis` (any length above zero) by `angle` radians:
    /// (normalised axis * sin(angle/2), cos(angle/2)).
    quaternion(const float3& axis, float angle);

    float lengthSquared() const { return x * x + y * y + z * z + w * w; }
    float length() const { return std::sqrt(lengthSquared()); }

    /// Writes the rotation into the linear part (rows and columns 0 to 2) of `m`;
    /// the other elements stay as they were. A quaternion of any length above
    /// zero gives the rotation of its normalised form.
    void getRotation(float3x3& m) const;
    void getRotation(float3x4& m) const;
    void getRotation(float4x4& m) const;
};
