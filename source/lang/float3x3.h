#pragma once

#include "lang/float3.h"

#include <cassert>

/// A single-precision 3x3 matrix, row-major: element (r, c) is float r * 3 + c.
/// Vectors are columns multiplied on the right.
struct float3x3
{
    float m[3][3];

    /// Leaves the elements unset.
    float3x3() = default;
    /// d on the diagonal, 0 elsewhere.
    explicit float3x3(float d);
    float3x3(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
             float m22);

    /// The rotation about `axis` (any length above zero) by `angle` radians.
    static float3x3 rotation(const float3& axis, float angle);
    /// An orthonormal basis whose column 2 is the normalised `direction`, column 0
    /// is perpendicular to `up` and column 1 completes a right-handed basis.
    /// `direction` must not be parallel to `up`.
    static float3x3 orthonormalBasis(const float3& direction, const float3& up = float3(0.f, 1.f, 0.f));

    float& operator()(int r, int c)
    {
        assert(r >= 0 && r < 3 && c >= 0 && c < 3);
        return m[r][c];
    }
    float operator()(int r, int c) const
    {
        assert(r >= 0 && r < 3 && c >= 0 && c < 3);
        return m[r][c];
    }

    float3 getColumn(int c) const;
    void setColumn(int c, const float3& v);

    float3x3 transpose() const;
    float determinant() const;
    /// Cofactors divided by the determinant; a singular matrix gives infinities or NaNs.
    float3x3 inverse() const;
    /// The columns made orthonormal by Gram-Schmidt, column 0 first.
    float3x3 orthonormalize() const;

    bool isFinite() const;
};

float3x3 operator*(const float3x3& a, const float3x3& b);
float3 operator*(const float3x3& a, const float3& v);
