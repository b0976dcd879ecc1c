/*
 * Implements the row-major 3x3 matrix. Constructors fill m row by row, rotation delegates to
 * quaternion, and getColumn and setColumn carry orthonormalBasis, orthonormalize and isFinite.
 * determinant and inverse both expand along row 0, and the products are free functions working on
 * rows.
 */
#include "lang/float3x3.h"

#include "lang/quaternion.h"

float3x3::float3x3(float d) : m{{d, 0.f, 0.f}, {0.f, d, 0.f}, {0.f, 0.f, d}} {}

float3x3::float3x3(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
                   float m22)
    : m{{m00, m01, m02}, {m10, m11, m12}, {m20, m21, m22}}
{
}

float3x3 float3x3::rotation(const float3& axis, float angle)
{
    float3x3 r;
    quaternion(axis, angle).getRotation(r);
    return r;
}

float3x3 float3x3::orthonormalBasis(const float3& direction, const float3& up)
{
    const float3 z = normalize(direction);
    // When up is parallel to direction the cross product is zero and normalize gives NaNs. For
    // direction (0, 0, 1) and up (0, 1, 0), x = (1, 0, 0), y = (0, 1, 0), and the result is the
    // identity.
    const float3 x = normalize(cross(up, z));
    // z and x are unit and perpendicular, so y is already unit length and needs no normalize.
    const float3 y = cross(z, x);
    float3x3 r;
    r.setColumn(0, x);
    r.setColumn(1, y);
    r.setColumn(2, z);
    return r;
}

float3 float3x3::getColumn(int c) const
{
    assert(c >= 0 && c < 3);
    return float3(m[0][c], m[1][c], m[2][c]);
}

void float3x3::setColumn(int c, const float3& v)
{
    assert(c >= 0 && c < 3);
    m[0][c] = v.x;
    m[1][c] = v.y;
    m[2][c] = v.z;
}

float3x3 float3x3::transpose() const
{
    return float3x3(m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2], m[2][2]);
}

float float3x3::determinant() const
{
    // Cofactor expansion along row 0.
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

float3x3 float3x3::inverse() const
{
    // c00 to c02 are the cofactors of row 0. Their dot with row 0 is the determinant, so they
    // serve as both the first result column and the denominator.
    const float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const float c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const float c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    // A singular matrix makes this 1/0, so every element becomes infinite or NaN.
    const float s = 1.f / (m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02);
    // The inverse is the transposed cofactor matrix over the determinant.
    return float3x3(
        c00 * s, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * s, (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * s,
        c01 * s, (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * s, (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * s,
        c02 * s, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * s, (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * s);
}

float3x3 float3x3::orthonormalize() const
{
    float3 x = normalize(getColumn(0));
    float3 y = getColumn(1);
    // float3 has only *= for scaling, so each projection is built by copying a vector and then
    // scaling the copy.
    float3 px = x;
    px *= dot(x, y);
    y = normalize(y - px);
    float3 z = getColumn(2);
    px = x;
    px *= dot(x, z);
    float3 py = y;
    py *= dot(y, z);
    // The projections on the new x and y are taken out of z. A zero or linearly dependent column
    // leaves a zero vector here, and normalize turns it into NaNs.
    z = normalize(z - px - py);
    float3x3 r;
    r.setColumn(0, x);
    r.setColumn(1, y);
    r.setColumn(2, z);
    return r;
}

bool float3x3::isFinite() const
{
    // Three columns cover all nine elements.
    return getColumn(0).isFinite() && getColumn(1).isFinite() && getColumn(2).isFinite();
}

float3x3 operator*(const float3x3& a, const float3x3& b)
{
    float3x3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    return r;
}

float3 operator*(const float3x3& a, const float3& v)
{
    return float3(a.m[0][0] * v.x + a.m[0][1] * v.y + a.m[0][2] * v.z,
                  a.m[1][0] * v.x + a.m[1][1] * v.y + a.m[1][2] * v.z,
                  a.m[2][0] * v.x + a.m[2][1] * v.y + a.m[2][2] * v.z);
}
