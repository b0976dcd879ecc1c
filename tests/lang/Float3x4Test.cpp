/*
 * Tests for float3x4, an affine map stored as three rows of four with the translation in column 3.
 * They cover layout, point and direction transforms, summation order, composition, general and
 * rigid inverses, and the constructors and accessors for rotation, per-column scale and
 * translation. Reflection across a plane and axis rotation are checked too. Matrices are built
 * from a 3x3 part plus translation, from a quaternion with optional scale, or from the static
 * factories, and the two expectNear overloads compare them.
 */
#include "lang/float3x4.h"

#include <gtest/gtest.h>

namespace
{

void expectNear(const float3x4& a, const float3x4& b, float tolerance)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a(r, c), b(r, c), tolerance) << "element " << r << "," << c;
}

void expectNear(const float3& a, const float3& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

float3x4 sample()
{
    // The same 3x3 part as in the float3x3 sample, with translation (1,-2,3).
    float3x4 m(float3x3(2.f, -1.f, 0.5f, 3.f, 4.f, -2.f, 1.f, 0.f, 5.f), float3(1.f, -2.f, 3.f));
    return m;
}

TEST(Float3x4, TranslationLivesInColumnThree)
{
    const float3x4 m(float3x3(1.f), float3(1.f, 2.f, 3.f));
    // With four values per row, element (1,3) sits at offset 1*4+3 = 7.
    EXPECT_EQ(&m.m[0][0] + 7, &m.m[1][3]);
    EXPECT_EQ(m(1, 3), 2.f);
    // Transforming the origin yields just the translation column.
    const float3 p = m * float3(0.f, 0.f, 0.f);
    EXPECT_EQ(p.x, 1.f);
    EXPECT_EQ(p.y, 2.f);
    EXPECT_EQ(p.z, 3.f);
    // Directions ignore the translation.
    const float3 d = m.transformDirection(float3(4.f, 5.f, 6.f));
    EXPECT_EQ(d.x, 4.f);
    EXPECT_EQ(d.z, 6.f);
}

TEST(Float3x4, PointTransformSumsLeftToRight)
{
    // ((1 + 1e8) - 1e8) + 0.5 is 0.5 in float; any other order or grouping
    // gives 0, 1 or 1.5.
    float3x4 m(0.f);
    m(0, 0) = 1.f;
    m(0, 1) = 1e8f;
    m(0, 2) = -1e8f;
    m(0, 3) = 0.5f;
    EXPECT_EQ((m * float3(1.f, 1.f, 1.f)).x, 0.5f);

    const float3x4 s = sample();
    const float3 p(0.25f, -3.f, 1.5f);
    // Row 1 (3, 4, -2) dotted with p, then the translation's y of -2 added last.
    EXPECT_EQ((s * p).y, 3.f * 0.25f + 4.f * -3.f + -2.f * 1.5f + -2.f);
}

TEST(Float3x4, ProductComposesMaps)
{
    const float3x4 a = sample();
    const float3x4 b(quaternion(float3(0.f, 1.f, 1.f), 0.4f), float3(2.f, 0.f, -1.f),
                     float3(-3.f, 0.5f, 2.f));
    const float3 p(0.7f, 1.1f, -0.2f);
    // Applying b and then a to a point matches applying the product, so a*b maps with b first.
    expectNear((a * b) * p, a * (b * p), 1e-5f);

    // A float4 is transformed as a column with w unchanged.
    const float4 v = a * float4(p, 0.5f);
    const float3 expected = a.transformDirection(p);
    // The w of 0.5 scales the translation column, whose x is 1, and this is added to the direction
    // part.
    EXPECT_NEAR(v.x, expected.x + 0.5f * 1.f, 1e-6f);
    EXPECT_EQ(v.w, 0.5f);
}

TEST(Float3x4, InversesUndoTheMap)
{
    const float3x4 a = sample();
    expectNear(a * a.inverse(), float3x4(1.f), 1e-5f);
    // Only the 3x3 part enters the determinant: 2*20 + 1*17 + 0.5*(-4) = 55.
    EXPECT_FLOAT_EQ(a.determinant(), 55.f);

    const float3x4 rigid(quaternion(float3(1.f, 2.f, 3.f), 1.3f), float3(4.f, -5.f, 6.f));
    expectNear(rigid.inverseRigid() * rigid, float3x4(1.f), 1e-5f);
    // For a rotation plus translation, inverseRigid agrees with the general inverse.
    expectNear(rigid.inverseRigid(), rigid.inverse(), 1e-5f);
}

TEST(Float3x4, ScaleIsPerColumn)
{
    const float3x3 r = float3x3::rotation(float3(0.f, 0.f, 1.f), 0.3f);
    const float3x4 m(r, float3(2.f, 3.f, 4.f), float3(0.f, 0.f, 0.f));
    // getScale returns each column's length, which here is the scales 2, 3 and 4 applied to a
    // rotation's unit columns.
    expectNear(m.getScale(), float3(2.f, 3.f, 4.f), 1e-6f);
    // The zero tolerance shows the constructor scales column 1 by exactly 3.
    expectNear(m.getColumn(1), float3(r(0, 1) * 3.f, r(1, 1) * 3.f, r(2, 1) * 3.f), 0.f);

    const float3x4 q(quaternion(float3(0.f, 0.f, 1.f), 0.3f), float3(2.f, 3.f, 4.f), float3(1.f, 1.f, 1.f));
    // The quaternion form with the same axis and angle gives the same first column as the float3x3
    // rotation form.
    expectNear(q.getRotation().getColumn(0), m.getColumn(0), 1e-6f);
    expectNear(q.getTranslation(), float3(1.f, 1.f, 1.f), 0.f);

    float3x4 set(1.f);
    // setRotation and setTranslation each write only their own columns, so neither disturbs the
    // other.
    set.setRotation(r);
    set.setTranslation(float3(9.f, 8.f, 7.f));
    EXPECT_EQ(set(2, 3), 7.f);
    EXPECT_EQ(set(1, 0), r(1, 0));
}

TEST(Float3x4, ReflectionMirrorsAcrossPlane)
{
    // The plane x = 2.
    const float3x4 m = float3x4::reflection(float4::plane(float3(2.f, 0.f, 0.f), float3(1.f, 0.f, 0.f)));
    // (3,5,-1) lies 1 in front of x = 2 and lands 1 behind it at x = 1, while a point on the plane
    // stays put.
    expectNear(m * float3(3.f, 5.f, -1.f), float3(1.f, 5.f, -1.f), 0.f);
    expectNear(m * float3(2.f, 7.f, 7.f), float3(2.f, 7.f, 7.f), 0.f);
    // Reflecting twice gives exactly the identity.
    expectNear(m * m, float3x4(1.f), 0.f);

    const float3x4 rot = float3x4::rotation(float3(0.f, 1.f, 0.f), 0.5f);
    EXPECT_TRUE(rot.isFinite());
    EXPECT_EQ(rot.getTranslation().x, 0.f);
    float3 dir(1.f, 0.f, 0.f);
    rot.transformDirectionInPlace(dir);
    EXPECT_NEAR(dir.x, std::cos(0.5f), 1e-6f);
    // Rotating +x by 0.5 about +y gives (cos 0.5, 0, -sin 0.5).
    EXPECT_NEAR(dir.z, -std::sin(0.5f), 1e-6f);
}

} // namespace
