#pragma once

#include "lang/float3.h"
#include "lang/float3x3.h"
#include "lang/float3x4.h"
#include "lang/float4.h"

#include <cassert>

/// A single-precision 4x4 matrix, row-major: element (r, c) is float r * 4 + c.
/// Vectors are columns multiplied on the right; A * B applies B first.
struct float4x4
{
    float m[4][4];

    /// Leaves the elements unset.
    float4x4() = default;
    /// d on the diagonal, 0 elsewhere (1 gives the identity).
    explicit float4x4(float d);
    /// The affine matrix with the last row (0, 0, 0, 1).
    explicit float4x4(const float3x4& a);
    float4x4(const float3x3& rotation, const float3& translation);

    /// The rotation about `axis` (any length above zero) by `angle` radians.
    static float4x4 rotation(const float3& axis, float angle);

    /// A perspective projection that maps view depth zNear..zFar to 0..1, with
    /// y = |1 / tan(fov / 2)| and q = zFar / (zFar - zNear): rows (y, 0, 0, 0),
    /// (0, y * aspect, 0, 0), (0, 0, q, -zNear * q), (0, 0, 1, 0). `fov` in radians.
    static float4x4 perspective(float fov, float zNear, float zFar, float aspect);
    /// A parallel projection: p' = scale * p + offset, component by component, w = 1.
    static float4x4 orthographic(const float3& scale, const float3& offset);
    /// Projects points onto `plane` along the rays from `light` (planar shadows
    /// of a point light).
    static float4x4 shadowFromPoint(const float4& plane, const float3& light);
    /// Projects points onto `plane` along `direction` (planar shadows of a
    /// directional light); `direction` must not be parallel to the plane.
    static float4x4 shadowAlongDirection(const float4& plane, const float3& direction);

    float& operator()(int r, int c)
    {
        assert(r >= 0 && r < 4 && c >= 0 && c < 4);
        return m[r][c];
    }
    float operator()(int r, int c) const
    {
        assert(r >= 0 && r < 4 && c >= 0 && c < 4);
        return m[r][c];
    }

    /// The 16 floats in row-major order.
    const float* data() const { return &m[0][0]; }

    float3x3 getRotation() const;
    void setRotation(const float3x3& r);
    float3 getTranslation() const;
    void setTranslation(const float3& t);

    /// (x, y, z) of this * (p, 1), without a division by w.
    float3 transformPoint(const float3& p) const;
    /// (x, y, z) of this * (v, 0).
    float3 transformDirection(const float3& v) const;

    float4x4 transpose() const;
    float determinant() const;
    /// The adjugate times 1/determinant; a singular matrix gives infinities or NaNs.
    float4x4 inverse() const;
    /// The inverse when the upper 3x3 is a pure rotation and the last row is
    /// (0, 0, 0, 1): R^T and -R^T * t.
    float4x4 inverseRigid() const;
    /// This projection with its near plane moved onto `clipPlane` (in view
    /// space, its normal pointing to the kept side), keeping depth in 0..1.
    float4x4 obliqueNearPlane(const float4& clipPlane) const;

    bool isFinite() const;
};

/// The row-major product: (a * b)[r][c] = sum over k of a[r][k] * b[k][c], k from 0.
float4x4 operator*(const float4x4& a, const float4x4& b);
/// b taken as a 4x4 matrix with the last row (0, 0, 0, 1).
float4x4 operator*(const float4x4& a, const float3x4& b);
/// Component i is row i of a dotted with v.
float4 operator*(const float4x4& a, const float4& v);
