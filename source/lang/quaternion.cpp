#include "lang/quaternion.h"

#include "lang/float3x3.h"
#include "lang/float3x4.h"
#include "lang/float4x4.h"

namespace
{

// Writes the rotation into the upper-left 3x3 of a matrix of any row length.
// The factor is 2 over the squared length, so that a quaternion that is not
// quite unit (accumulated rounding) still gives a pure rotation.
template <int Cols> void writeRotation(const quaternion& q, float (*m)[Cols])
{
    const float s = 2.f / q.lengthSquared();
    const float xs = q.x * s, ys = q.y * s, zs = q.z * s;
    const float wx = q.w * xs, wy = q.w * ys, wz = q.w * zs;
    const float xx = q.x * xs, xy = q.x * ys, xz = q.x * zs;
    const float yy = q.y * ys, yz = q.y * zs, zz = q.z * zs;

    m[0][0] = 1.f - (yy + zz);
    m[0][1] = xy - wz;
    m[0][2] = xz + wy;
    m[1][0] = xy + wz;
    m[1][1] = 1.f - (xx + zz);
    m[1][2] = yz - wx;
    m[2][0] = xz - wy;
    m[2][1] = yz + wx;
    m[2][2] = 1.f - (xx + yy);
}

} // namespace

quaternion::quaternion(const float3& axis, float angle)
{
    const float3 n = normalize(axis);
    const float s = std::sin(angle * 0.5f);
    x = n.x * s;
    y = n.y * s;
    z = n.z * s;
    w = std::cos(angle * 0.5f);
}

void quaternion::getRotation(float3x3& m) const
{
    writeRotation(*this, m.m);
}
void quaternion::getRotation(float3x4& m) const
{
    writeRotation(*this, m.m);
}
void quaternion::getRotation(float4x4& m) const
{
    writeRotation(*this, m.m);
}
