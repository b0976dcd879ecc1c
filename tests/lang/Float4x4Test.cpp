/*
 * Tests for float4x4, a general 4x4 matrix stored row-major. They cover the diagonal constructor
 * and data layout, product order and summation order, vector products by rows, and conversion from
 * float3x4. Inverse, transpose and determinant are tested, along with the perspective, oblique
 * near plane, planar shadow and orthographic factories. Helpers build a matrix from 16 values in
 * row order, or as an identity with a translation, and compare matrices element by element.
 */
#include "lang/float4x4.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

void expectNear(const float4x4& a, const float4x4& b, float tolerance)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a(r, c), b(r, c), tolerance) << "element " << r << "," << c;
}

// Fills row i/4, column i%4 from v[i], so the 16 values read as four rows left to right; index 6
// lands at row 1, column 2.
float4x4 rows(const float (&v)[16])
{
    // Every element is written below, so the default-constructed contents are never read.
    float4x4 m;
    for (int i = 0; i < 16; ++i)
        m(i / 4, i % 4) = v[i];
    return m;
}

// A general matrix (not affine, no symmetry).
float4x4 sample()
{
    return rows({2.f, -1.f, 0.5f, 3.f, 1.f, 4.f, -2.f, 0.f, 0.f, 1.f, 5.f, -1.f, 0.25f, 0.f, 1.f, 2.f});
}

// An identity with its translation column set, which moves a point by (x,y,z).
float4x4 translation(float x, float y, float z)
{
    float4x4 m(1.f);
    m.setTranslation(float3(x, y, z));
    return m;
}

TEST(Float4x4, DiagonalConstructorAndLayout)
{
    const float4x4 d(3.f);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(d(r, c), r == c ? 3.f : 0.f);
    const float4x4 m = sample();
    // data() exposes the elements in row-major order, so row 1, column 2 sits at index 1*4+2 = 6.
    EXPECT_EQ(m.data()[1 * 4 + 2], -2.f);
    EXPECT_EQ(m.data()[3 * 4 + 0], 0.25f);
}

TEST(Float4x4, IdentityIsNeutralInProducts)
{
    const float4x4 m = sample();
    const float4x4 i(1.f);
    // The zero tolerance means a product with the identity must reproduce every element exactly.
    expectNear(i * m, m, 0.f);
    expectNear(m * i, m, 0.f);
}

TEST(Float4x4, ProductAppliesRightOperandFirst)
{
    const float4x4 t = translation(10.f, 20.f, 30.f);
    float4x4 s(2.f);
    // Puts w back to 1, so s scales x, y and z by 2 and leaves points homogeneous.
    s(3, 3) = 1.f;
    // t * s scales, then translates; s * t translates, then scales.
    const float3 ts = (t * s).transformPoint(float3(1.f, 1.f, 1.f));
    const float3 st = (s * t).transformPoint(float3(1.f, 1.f, 1.f));
    // t*s on (1,1,1) first scales to (2,2,2) and then translates to (12,22,32); s*t first
    // translates to (11,21,31) and then scales to (22,42,62).
    EXPECT_EQ(ts.x, 12.f);
    EXPECT_EQ(ts.z, 32.f);
    EXPECT_EQ(st.x, 22.f);
    EXPECT_EQ(st.z, 62.f);
}

TEST(Float4x4, ProductSumsOverKInOrder)
{
    // Row 0 of a times column 0 of b: ((1 + 1e8) - 1e8) + 0.5 is 0.5 in float;
    // any other order or grouping gives 0, 1 or 1.5.
    float4x4 a(0.f), b(0.f);
    a(0, 0) = 1.f;
    a(0, 1) = 1e8f;
    a(0, 2) = -1e8f;
    a(0, 3) = 0.5f;
    for (int k = 0; k < 4; ++k)
        b(k, 0) = 1.f;
    EXPECT_EQ((a * b)(0, 0), 0.5f);
    // The matrix-vector product keeps the same left-to-right order over k.
    EXPECT_EQ((a * float4(1.f, 1.f, 1.f, 1.f)).x, 0.5f);
}

TEST(Float4x4, VectorProductUsesRows)
{
    const float4 v = sample() * float4(1.f, 2.f, 3.f, 4.f);
    // Row 0 (2,-1,0.5,3) dotted with (1,2,3,4).
    EXPECT_EQ(v.x, 2.f - 2.f + 1.5f + 12.f);
    EXPECT_EQ(v.y, 1.f + 8.f - 6.f + 0.f);
    EXPECT_EQ(v.w, 0.25f + 0.f + 3.f + 8.f);
}

TEST(Float4x4, AffineConversionsAndParts)
{
    const float3x4 a(quaternion(float3(1.f, 0.f, 1.f), 0.8f), float3(1.f, 2.f, 3.f));
    // Converting from float3x4 adds the row (0,0,0,1) below the affine part.
    const float4x4 m(a);
    EXPECT_EQ(m(3, 0), 0.f);
    EXPECT_EQ(m(3, 3), 1.f);
    EXPECT_EQ(m(1, 3), 2.f);
    const float3 p(0.5f, -1.f, 2.f);
    const float3 q = m.transformPoint(p);
    const float3 expected = a * p;
    // Exact equality: the 4x4 point transform gives the same bits as the float3x4 one.
    EXPECT_EQ(q.x, expected.x);
    EXPECT_EQ(q.y, expected.y);
    EXPECT_EQ(q.z, expected.z);

    const float4x4 fromParts(a.getRotation(), a.getTranslation());
    expectNear(fromParts, m, 0.f);
    // Multiplying by a float3x4 directly gives exactly the same result as multiplying by its 4x4
    // form.
    expectNear(sample() * a, sample() * m, 0.f);
    EXPECT_EQ(m.getTranslation().z, 3.f);
    EXPECT_EQ(m.getRotation()(2, 1), a(2, 1));
    // A zero direction stays zero because directions skip the translation.
    EXPECT_EQ(m.transformDirection(float3(0.f, 0.f, 0.f)).x, 0.f);
}

TEST(Float4x4, InverseTransposeAndDeterminant)
{
    const float4x4 m = sample();
    expectNear(m * m.inverse(), float4x4(1.f), 1e-5f);
    expectNear(m.inverse() * m, float4x4(1.f), 1e-5f);
    // The determinant survives transposition and multiplies over products.
    EXPECT_FLOAT_EQ(m.transpose().determinant(), m.determinant());
    EXPECT_EQ(m.transpose()(3, 0), m(0, 3));
    float4x4 s(2.f);
    // Doubling all four diagonal entries multiplies the determinant by 2^4 = 16.
    EXPECT_FLOAT_EQ((m * s).determinant(), m.determinant() * 16.f);

    // Rotation times translation keeps the last row (0,0,0,1) and an orthonormal 3x3 part, and
    // both are needed for inverseRigid to match inverse.
    const float4x4 rigid = float4x4::rotation(float3(0.f, 2.f, 1.f), -0.6f) * translation(3.f, -4.f, 5.f);
    expectNear(rigid.inverseRigid(), rigid.inverse(), 1e-5f);
    expectNear(rigid.inverseRigid() * rigid, float4x4(1.f), 1e-5f);
}

TEST(Float4x4, PerspectiveMapsNearAndFarToZeroAndOne)
{
    const float fov = 1.2f, zNear = 0.5f, zFar = 100.f, aspect = 0.75f;
    // The arguments are field of view, near, far and aspect; per the expected matrix, the y scale
    // is the x scale times aspect.
    const float4x4 p = float4x4::perspective(fov, zNear, zFar, aspect);
    const float y = 1.f / std::tan(fov * 0.5f);
    const float q = zFar / (zFar - zNear);
    expectNear(
        p, rows({y, 0.f, 0.f, 0.f, 0.f, y * aspect, 0.f, 0.f, 0.f, 0.f, q, -zNear * q, 0.f, 0.f, 1.f, 0.f}),
        0.f);
    // With w = z, depth is (q*z - zNear*q)/z. At z = zNear that is 0, and at z = zFar it is
    // q*(zFar - zNear)/zFar = 1.
    for (float z : {zNear, zFar})
    {
        const float4 c = p * float4(0.f, 0.f, z, 1.f);
        EXPECT_NEAR(c.z / c.w, z == zNear ? 0.f : 1.f, 1e-6f);
    }
    // The cotangent is made positive for a negative angle.
    EXPECT_EQ(float4x4::perspective(-fov, zNear, zFar, aspect)(0, 0), y);
}

TEST(Float4x4, ObliqueNearPlaneAtDepthZero)
{
    const float4x4 p = float4x4::perspective(1.f, 1.f, 50.f, 1.f);
    // A clip plane parallel to the near plane gives the projection with that near distance.
    expectNear(p.obliqueNearPlane(float4(0.f, 0.f, 1.f, -4.f)), float4x4::perspective(1.f, 4.f, 50.f, 1.f),
               1e-5f);

    // A tilted plane: its points land on depth 0.
    const float4 plane = float4::plane(float3(0.f, 1.f, 5.f), normalize(float3(0.f, -1.f, 1.f)));
    // The tilted plane passes through (0,1,5) with normal along (0,-1,1), so it holds the points
    // where z - y = 4, and the three samples below meet that.
    const float4x4 o = p.obliqueNearPlane(plane);
    for (const float3& onPlane : {float3(0.f, 1.f, 5.f), float3(3.f, 2.f, 6.f), float3(-1.f, -1.f, 3.f)})
        EXPECT_NEAR((o * float4(onPlane, 1.f)).z, 0.f, 1e-5f);
    // A point on the view axis beyond the plane, where z - y = 20, gets positive depth.
    EXPECT_GT((o * float4(0.f, 0.f, 20.f, 1.f)).z, 0.f);
}

TEST(Float4x4, PlanarShadowsLandOnThePlane)
{
    // The ground plane y = 0.
    const float4 ground(0.f, 1.f, 0.f, 0.f);
    // Each case pairs a shadow matrix with a point and the place where its shadow should land.
    struct Case
    {
        const char* name;
        float4x4 m;
        float3 point, shadow;
    } cases[] = {
        {"point light",
         float4x4::shadowFromPoint(ground, float3(0.f, 10.f, 0.f)),
         {1.f, 5.f, 0.f},
         {2.f, 0.f, 0.f}},
        {"directional",
         float4x4::shadowAlongDirection(ground, float3(1.f, -1.f, 0.f)),
         {1.f, 5.f, 2.f},
         {6.f, 0.f, 2.f}},
        {"point on plane stays",
         float4x4::shadowFromPoint(ground, float3(3.f, 7.f, 1.f)),
         {4.f, 0.f, -2.f},
         {4.f, 0.f, -2.f}},
    };
    // From the light at (0,10,0), the ray through (1,5,0) drops 5 for each 1 in x and reaches y =
    // 0 at (2,0,0). The direction (1,-1,0) carries (1,5,2) down 5 and across 5 to (6,0,2).
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Shadow matrices give homogeneous results, so each coordinate is divided by w before the
        // comparison.
        const float4 h = c.m * float4(c.point, 1.f);
        EXPECT_NEAR(h.x / h.w, c.shadow.x, 1e-5f);
        EXPECT_NEAR(h.y / h.w, c.shadow.y, 1e-5f);
        EXPECT_NEAR(h.z / h.w, c.shadow.z, 1e-5f);
    }
}

TEST(Float4x4, OrthographicScalesAndOffsets)
{
    // The first vector scales each axis and the second offsets it, so (1,2,4) maps to (2*1-1,
    // -1*2+1, 0.5*4+0) = (1,-1,2) with w kept at 1.
    const float4x4 o = float4x4::orthographic(float3(2.f, -1.f, 0.5f), float3(-1.f, 1.f, 0.f));
    const float4 c = o * float4(1.f, 2.f, 4.f, 1.f);
    EXPECT_EQ(c.x, 1.f);
    EXPECT_EQ(c.y, -1.f);
    EXPECT_EQ(c.z, 2.f);
    EXPECT_EQ(c.w, 1.f);
    EXPECT_TRUE(o.isFinite());
    float4x4 bad = o;
    // A single NaN anywhere, even in the last row, makes isFinite false.
    bad(3, 1) = std::nanf("");
    EXPECT_FALSE(bad.isFinite());
}

} // namespace
