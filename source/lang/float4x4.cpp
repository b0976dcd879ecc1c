/*
 * Implements the 4x4 matrix: affine conversions, projections, planar shadows, inverses and
 * products. float3x4 inputs are widened by appending the row (0, 0, 0, 1). determinant and inverse
 * share the 2x2 minors computed once by Minors, and obliqueNearPlane builds on inverse.
 * transformPoint and transformDirection go through the float4 product.
 */
#include "lang/float4x4.h"

#include "lang/Math.h"
#include "lang/quaternion.h"

#include <cmath>

float4x4::float4x4(float d)
    : m{{d, 0.f, 0.f, 0.f}, {0.f, d, 0.f, 0.f}, {0.f, 0.f, d, 0.f}, {0.f, 0.f, 0.f, d}}
{
}

float4x4::float4x4(const float3x4& a)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = a.m[r][c];
    // The appended row makes the result the same affine map as a.
    m[3][0] = 0.f;
    m[3][1] = 0.f;
    m[3][2] = 0.f;
    m[3][3] = 1.f;
}

float4x4::float4x4(const float3x3& rotation, const float3& translation)
    : float4x4(float3x4(rotation, translation))
{
}

float4x4 float4x4::rotation(const float3& axis, float angle)
{
    return float4x4(float3x4(quaternion(axis, angle), float3(0.f, 0.f, 0.f)));
}

float4x4 float4x4::perspective(float fov, float zNear, float zFar, float aspect)
{
    // abs keeps the scale positive whatever sign tan gives. For fov = pi / 2, tan(pi / 4) = 1, so
    // y = 1.
    const float y = lang::abs(1.f / std::tan(fov * 0.5f));
    // For zNear = 1 and zFar = 101, q = 1.01. View z = 1 gives 1.01 - 1.01 = 0 over w = 1, which
    // is 0. View z = 101 gives 101 over w = 101, which is 1.
    const float q = zFar / (zFar - zNear);
    float4x4 r(0.f);
    r.m[0][0] = y;
    // aspect multiplies the row-1 scale, while row 0 gets y alone.
    r.m[1][1] = y * aspect;
    r.m[2][2] = q;
    r.m[2][3] = -zNear * q;
    // Row 3 copies view z into w, so the later divide by w gives the perspective.
    r.m[3][2] = 1.f;
    return r;
}

float4x4 float4x4::orthographic(const float3& scale, const float3& offset)
{
    // Starting from the identity keeps m[3][3] = 1 and the other off-diagonal elements at 0.
    float4x4 r(1.f);
    for (int i = 0; i < 3; ++i)
    {
        r.m[i][i] = scale[i];
        r.m[i][3] = offset[i];
    }
    return r;
}

namespace
{

// (plane . light) I - light plane^T: every point goes to where the line from
// a homogeneous light position (w = 1) or direction (w = 0) meets the plane.
float4x4 planarProjection(const float4& plane, const float4& light)
{
    // A point p maps to d p - light (plane . p). For plane y = 0 and light (0, 2, 0, 1), d = 2,
    // and p = (1, 1, 0, 1) maps to (2, 0, 0, 1). That is where the ray from the light through p
    // meets the plane.
    const float d = dot(plane, light);
    float4x4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = (i == j ? d : 0.f) - light[i] * plane[j];
    return r;
}

} // namespace

float4x4 float4x4::shadowFromPoint(const float4& plane, const float3& light)
{
    return planarProjection(plane, float4(light, 1.f));
}

float4x4 float4x4::shadowAlongDirection(const float4& plane, const float3& direction)
{
    // With w = 0, the output w for a point is d, so a direction parallel to the plane gives w = 0.
    return planarProjection(plane, float4(direction, 0.f));
}

float3x3 float4x4::getRotation() const
{
    return float3x3(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]);
}

void float4x4::setRotation(const float3x3& r)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = r.m[i][j];
}

float3 float4x4::getTranslation() const
{
    return float3(m[0][3], m[1][3], m[2][3]);
}

void float4x4::setTranslation(const float3& t)
{
    m[0][3] = t.x;
    m[1][3] = t.y;
    m[2][3] = t.z;
}

float3 float4x4::transformPoint(const float3& p) const
{
    // w = 1 picks up the translation column. The projected w is dropped.
    const float4 r = *this * float4(p, 1.f);
    return float3(r.x, r.y, r.z);
}

float3 float4x4::transformDirection(const float3& v) const
{
    // w = 0 drops the translation column.
    const float4 r = *this * float4(v, 0.f);
    return float3(r.x, r.y, r.z);
}

float4x4 float4x4::transpose() const
{
    float4x4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m[j][i];
    return r;
}

namespace
{

// The 2x2 minors of rows 0-1 (s) and rows 2-3 (c) that the determinant and the
// adjugate share (Laplace expansion along the first two rows).
struct Minors
{
    // The s values come from rows 0 and 1, and the c values from rows 2 and 3. Each is a minor
    // over one pair of columns.
    float s0, s1, s2, s3, s4, s5;
    float c0, c1, c2, c3, c4, c5;

    explicit Minors(const float (*a)[4])
    {
        s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
        s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
        s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
        s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
        s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
        s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
        c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
        c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
        c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
        c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
        c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
        c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
    }

    // Each row-0/1 minor is paired with its complementary row-2/3 minor, with alternating signs.
    float determinant() const { return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0; }
};

} // namespace

float float4x4::determinant() const
{
    return Minors(m).determinant();
}

float4x4 float4x4::inverse() const
{
    const Minors k(m);
    const float(*a)[4] = m;
    // A singular matrix gives 1/0, so every element is infinite or NaN.
    const float s = 1.f / k.determinant();
    float4x4 r;
    // Each entry is a signed cofactor written at the transposed position, using one row's elements
    // and the minors of the other row pair.
    r.m[0][0] = (a[1][1] * k.c5 - a[1][2] * k.c4 + a[1][3] * k.c3) * s;
    r.m[0][1] = (-a[0][1] * k.c5 + a[0][2] * k.c4 - a[0][3] * k.c3) * s;
    r.m[0][2] = (a[3][1] * k.s5 - a[3][2] * k.s4 + a[3][3] * k.s3) * s;
    r.m[0][3] = (-a[2][1] * k.s5 + a[2][2] * k.s4 - a[2][3] * k.s3) * s;
    r.m[1][0] = (-a[1][0] * k.c5 + a[1][2] * k.c2 - a[1][3] * k.c1) * s;
    r.m[1][1] = (a[0][0] * k.c5 - a[0][2] * k.c2 + a[0][3] * k.c1) * s;
    r.m[1][2] = (-a[3][0] * k.s5 + a[3][2] * k.s2 - a[3][3] * k.s1) * s;
    r.m[1][3] = (a[2][0] * k.s5 - a[2][2] * k.s2 + a[2][3] * k.s1) * s;
    r.m[2][0] = (a[1][0] * k.c4 - a[1][1] * k.c2 + a[1][3] * k.c0) * s;
    r.m[2][1] = (-a[0][0] * k.c4 + a[0][1] * k.c2 - a[0][3] * k.c0) * s;
    r.m[2][2] = (a[3][0] * k.s4 - a[3][1] * k.s2 + a[3][3] * k.s0) * s;
    r.m[2][3] = (-a[2][0] * k.s4 + a[2][1] * k.s2 - a[2][3] * k.s0) * s;
    r.m[3][0] = (-a[1][0] * k.c3 + a[1][1] * k.c1 - a[1][2] * k.c0) * s;
    r.m[3][1] = (a[0][0] * k.c3 - a[0][1] * k.c1 + a[0][2] * k.c0) * s;
    r.m[3][2] = (-a[3][0] * k.s3 + a[3][1] * k.s1 - a[3][2] * k.s0) * s;
    r.m[3][3] = (a[2][0] * k.s3 - a[2][1] * k.s1 + a[2][2] * k.s0) * s;
    return r;
}

float4x4 float4x4::inverseRigid() const
{
    // Row 3 is ignored, and the rebuilt matrix gets (0, 0, 0, 1) again.
    const float3x3 rt = getRotation().transpose();
    float3 t = rt * getTranslation();
    t *= -1.f;
    return float4x4(rt, t);
}

float4x4 float4x4::obliqueNearPlane(const float4& clipPlane) const
{
    // The clip-space corner opposite the plane, taken back to view space; the
    // new depth row puts the plane at depth 0 and that corner at depth 1.
    const float4 q = inverse() * float4(lang::sign(clipPlane.x), lang::sign(clipPlane.y), 1.f, 1.f);
    // This scaling makes row 2 dotted with q equal 1. A plane with zero dot against q makes s
    // infinite.
    const float s = 1.f / dot(clipPlane, q);
    float4x4 r = *this;
    // Only row 2 changes. The x, y and w rows of the projection are kept.
    r.m[2][0] = clipPlane.x * s;
    r.m[2][1] = clipPlane.y * s;
    r.m[2][2] = clipPlane.z * s;
    r.m[2][3] = clipPlane.w * s;
    return r;
}

bool float4x4::isFinite() const
{
    for (int i = 0; i < 4; ++i)
        if (!float4(m[i][0], m[i][1], m[i][2], m[i][3]).isFinite())
            return false;
    return true;
}

float4x4 operator*(const float4x4& a, const float4x4& b)
{
    float4x4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] =
                a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

float4x4 operator*(const float4x4& a, const float3x4& b)
{
    // b is widened to a full 4x4 on every call.
    return a * float4x4(b);
}

float4 operator*(const float4x4& a, const float4& v)
{
    return float4(a.m[0][0] * v.x + a.m[0][1] * v.y + a.m[0][2] * v.z + a.m[0][3] * v.w,
                  a.m[1][0] * v.x + a.m[1][1] * v.y + a.m[1][2] * v.z + a.m[1][3] * v.w,
                  a.m[2][0] * v.x + a.m[2][1] * v.y + a.m[2][2] * v.z + a.m[2][3] * v.w,
                  a.m[3][0] * v.x + a.m[3][1] * v.y + a.m[3][2] * v.z + a.m[3][3] * v.w);
}
