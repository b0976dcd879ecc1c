/*
 * Implements the 3x4 affine transform. Constructors write the linear part first, through
 * setRotation, a per-column scale loop or quaternion::getRotation, and then set column 3. The
 * inverses, determinant and transformDirection work on the 3x3 taken by getRotation. The products
 * treat the missing fourth row as (0, 0, 0, 1).
 */
#include "lang/float3x4.h"

float3x4::float3x4(float d) : m{{d, 0.f, 0.f, 0.f}, {0.f, d, 0.f, 0.f}, {0.f, 0.f, d, 0.f}} {}

float3x4::float3x4(const float3x3& rotation, const float3& translation)
{
    // The default constructor leaves m unset, so these two calls must write all 12 elements
    // between them.
    setRotation(rotation);
    setTranslation(translation);
}

float3x4::float3x4(const float3x3& rotation, const float3& scale, const float3& translation)
{
    // Multiplying column c by scale[c] is rotation times diag(scale), so scaling acts before
    // rotating. For example, scale (2, 1, 1) doubles column 0 only.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = rotation.m[r][c] * scale[c];
    setTranslation(translation);
}

float3x4::float3x4(const quaternion& rotation, const float3& translation)
{
    rotation.getRotation(*this);
    // setTranslation runs last, so column 3 ends up as the translation whatever getRotation left
    // there.
    setTranslation(translation);
}

float3x4::float3x4(const quaternion& rotation, const float3& scale, const float3& translation)
{
    rotation.getRotation(*this);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] *= scale[c];
    setTranslation(translation);
}

float3x4 float3x4::rotation(const float3& axis, float angle)
{
    return float3x4(quaternion(axis, angle), float3(0.f, 0.f, 0.f));
}

float3x4 float3x4::reflection(const float4& plane)
{
    // The normal is used as given, with no normalising. For plane (0, 1, 0, -2), the plane y = 2,
    // the linear part is diag(1, -1, 1) and the translation is (0, 4, 0), so the origin maps to
    // (0, 4, 0).
    const float n[3] = {plane.x, plane.y, plane.z};
    float3x4 r;
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = (i == j ? 1.f : 0.f) - 2.f * n[i] * n[j];
        r.m[i][3] = -2.f * plane.w * n[i];
    }
    return r;
}

float3 float3x4::getColumn(int c) const
{
    assert(c >= 0 && c < 4);
    return float3(m[0][c], m[1][c], m[2][c]);
}

void float3x4::setColumn(int c, const float3& v)
{
    assert(c >= 0 && c < 4);
    m[0][c] = v.x;
    m[1][c] = v.y;
    m[2][c] = v.z;
}

float3x3 float3x4::getRotation() const
{
    // This includes any scale, since it is the raw upper 3x3.
    return float3x3(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]);
}

void float3x4::setRotation(const float3x3& r)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = r.m[i][j];
}

float3 float3x4::getScale() const
{
    // Lengths carry no sign, so a mirrored column still reports a positive scale.
    return float3(getColumn(0).length(), getColumn(1).length(), getColumn(2).length());
}

float3 float3x4::transformDirection(const float3& v) const
{
    return getRotation() * v;
}

float float3x4::determinant() const
{
    return getRotation().determinant();
}

float3x4 float3x4::inverse() const
{
    const float3x3 inv = getRotation().inverse();
    // Solving y = A x + t gives x = A^-1 y - A^-1 t, hence the negated product.
    float3 t = inv * getTranslation();
    t *= -1.f;
    return float3x4(inv, t);
}

float3x4 float3x4::inverseRigid() const
{
    // The transpose equals the inverse only when the linear part is orthonormal.
    const float3x3 rt = getRotation().transpose();
    float3 t = rt * getTranslation();
    t *= -1.f;
    return float3x4(rt, t);
}

bool float3x4::isFinite() const
{
    for (int c = 0; c < 4; ++c)
        if (!getColumn(c).isFinite())
            return false;
    return true;
}

float3x4 operator*(const float3x4& a, const float3x4& b)
{
    float3x4 r;
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
        // b's implied fourth row (0, 0, 0, 1) carries a's translation.
        r.m[i][3] += a.m[i][3];
    }
    return r;
}

float3 operator*(const float3x4& a, const float3& p)
{
    return float3(a.m[0][0] * p.x + a.m[0][1] * p.y + a.m[0][2] * p.z + a.m[0][3],
                  a.m[1][0] * p.x + a.m[1][1] * p.y + a.m[1][2] * p.z + a.m[1][3],
                  a.m[2][0] * p.x + a.m[2][1] * p.y + a.m[2][2] * p.z + a.m[2][3]);
}

float4 operator*(const float3x4& a, const float4& v)
{
    // With w = 0 the translation column drops out, and w = 1 matches the point product.
    return float4(a.m[0][0] * v.x + a.m[0][1] * v.y + a.m[0][2] * v.z + a.m[0][3] * v.w,
                  a.m[1][0] * v.x + a.m[1][1] * v.y + a.m[1][2] * v.z + a.m[1][3] * v.w,
                  a.m[2][0] * v.x + a.m[2][1] * v.y + a.m[2][2] * v.z + a.m[2][3] * v.w, v.w);
}
