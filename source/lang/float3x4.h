#pragma once

#include "lang/float3.h"
#include "lang/float3x3.h"
#include "lang/float4.h"
#include "lang/quaternion.h"

#include <cassert>

/// A single-precision affine transform, row-major 3 rows of 4: columns 0 to 2
/// hold the linear part, column 3 the translation, and the fourth row is taken
/// as (0, 0, 0, 1). Element (r, c) is float r * 4 + c. Points are columns
/// multiplied on the right; A * B applies B first.
struct float3x4
{
    float m[3][4];

    /// Leaves the elements unset.
    float3x4() = default;
    /// d on the diagonal of the linear part, 0 elsewhere.
    explicit float3x4(float d);
    float3x4(const float3x3& rotation, const float3& translation);
    /// Linear part = rotation with column c multiplied by scale[c].
    float3x4(const float3x3& rotation, const float3& scale, const float3& translation);
    float3x4(const quaternion& rotation, const float3& translation);
    float3x4(const quaternion& rotation, const float3& scale, const float3& translation);

    /// The rotation about `axis` (any length above zero) by `angle` radians, no translation.
    static float3x4 rotation(const float3& axis, float angle);
    /// The reflection in `plane` (normal n of unit length, distance d):
    /// linear part I - 2 n n^T, translation -2 d n.
    static float3x4 reflection(const float4& plane);

    float& operator()(int r, int c)
    {
        assert(r >= 0 && r < 3 && c >= 0 && c < 4);
        return m[r][c];
    }
    float operator()(int r, int c) const
    {
        assert(r >= 0 && r < 3 && c >= 0 && c < 4);
        return m[r][c];
    }

    /// Column c, 0 to 3 (3 is the translation).
    float3 getColumn(int c) const;
    void setColumn(int c, const float3& v);

    float3x3 getRotation() const;
    void setRotation(const float3x3& r);
    float3 getTranslation() const { return getColumn(3); }
    void setTranslation(const float3& t) { setColumn(3, t); }
    /// The lengths of the three linear columns.
    float3 getScale() const;

    /// The linear part applied to v, without the translation.
    float3 transformDirection(const float3& v) const;
    void transformDirectionInPlace(float3& v) const { v = transformDirection(v); }

    /// Determinant of the linear part.
    float determinant() const;
    /// The inverse affine map; a singular linear part gives infinities or NaNs.
    float3x4 inverse() const;
    /// The inverse when the linear part is a pure rotation: R^T and -R^T * t.
    float3x4 inverseRigid() const;

    bool isFinite() const;
};

/// The composition: (a * b) * p = a * (b * p).
float3x4 operator*(const float3x4& a, const float3x4& b);
/// The point p moved by the transform: x' = m00 x + m01 y + m02 z + m03, and so on.
float3 operator*(const float3x4& a, const float3& p);
/// v as a column with the fourth row (0, 0, 0, 1): w is unchanged.
float4 operator*(const float3x4& a, const float4& v);
