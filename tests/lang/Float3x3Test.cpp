/*
 * Tests for float3x3 check that elements are stored row by row and that a product applies its
 * right operand first. They also check that determinant, inverse, orthonormalization, basis
 * construction and axis rotation give orthonormal or identity results within small tolerances.
 * Matrices come from the nine-value constructor, the diagonal constructor or the static factories,
 * and each is compared element by element through expectNear.
 */
#include "lang/float3x3.h"

#include <gtest/gtest.h>

namespace
{

// Reports every one of the nine elements that is off by more than the tolerance, naming its row
// and column, so one call can list several mismatches.
void expectNear(const float3x3& a, const float3x3& b, float tolerance)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(a(r, c), b(r, c), tolerance) << "element " << r << "," << c;
}

// A matrix without symmetry, so that a swapped index shows.
float3x3 sample()
{
    return float3x3(2.f, -1.f, 0.5f, 3.f, 4.f, -2.f, 1.f, 0.f, 5.f);
}

TEST(Float3x3, ElementsAreRowMajor)
{
    const float3x3 m = sample();
    // Row-major storage puts element (1,2) at offset 1*3+2 = 5 from element (0,0).
    EXPECT_EQ(&m.m[0][0] + 5, &m.m[1][2]);
    EXPECT_EQ(m(1, 2), -2.f);
    // Column 1 takes the second entry of each row: -1 from row 0 and 4 from row 1.
    EXPECT_EQ(m.getColumn(1).x, -1.f);
    EXPECT_EQ(m.getColumn(1).y, 4.f);
    EXPECT_EQ(m.transpose()(2, 1), -2.f);

    float3x3 s(0.f);
    s.setColumn(2, float3(7.f, 8.f, 9.f));
    // setColumn(2, ...) writes one value per row, so row 1 gets the y component 8 and the other
    // columns stay zero.
    EXPECT_EQ(s(1, 2), 8.f);
    EXPECT_EQ(s(1, 1), 0.f);
}

TEST(Float3x3, ProductAppliesRightOperandFirst)
{
    const float3x3 a = sample();
    const float3x3 b = float3x3::rotation(float3(1.f, 2.f, 3.f), 0.7f);
    const float3 v(0.3f, -1.f, 2.f);
    const float3 chained = a * (b * v);
    const float3 combined = (a * b) * v;
    EXPECT_NEAR(chained.x, combined.x, 1e-5f);
    EXPECT_NEAR(chained.y, combined.y, 1e-5f);
    EXPECT_NEAR(chained.z, combined.z, 1e-5f);
    const float3 av = a * v;
    // Row 1 of the sample is (3, 4, -2), so the y of a*v is that row's dot product with v.
    EXPECT_EQ(av.y, 3.f * 0.3f + 4.f * -1.f + -2.f * 2.f);
}

TEST(Float3x3, InverseAndDeterminant)
{
    const float3x3 m = sample();
    // Cofactor expansion along row 0: 2*(4*5 - (-2)*0) = 40, then -(-1)*(3*5 - (-2)*1) = 17, then
    // 0.5*(3*0 - 4*1) = -2, for 55.
    EXPECT_FLOAT_EQ(m.determinant(), 2.f * 20.f + 1.f * 17.f + 0.5f * -4.f);
    expectNear(m * m.inverse(), float3x3(1.f), 1e-6f);
    expectNear(m.inverse() * m, float3x3(1.f), 1e-6f);
}

TEST(Float3x3, OrthonormalizeKeepsFirstColumnDirection)
{
    const float3x3 m(2.f, 1.f, 0.f, 0.f, 1.f, 1.f, 0.f, 0.f, 3.f);
    // The first input column (2,0,0) is only normalized, so it becomes (1,0,0).
    const float3x3 o = m.orthonormalize();
    expectNear(o.transpose() * o, float3x3(1.f), 1e-6f);
    EXPECT_FLOAT_EQ(o(0, 0), 1.f);
    // Column 1 stays in the plane of the first two input columns, on the same side.
    EXPECT_NEAR(o(2, 1), 0.f, 1e-6f);
    EXPECT_GT(o(1, 1), 0.f);
    // A determinant of +1 rather than -1 shows a right-handed result.
    EXPECT_NEAR(o.determinant(), 1.f, 1e-6f);
}

TEST(Float3x3, BasisLooksAlongDirection)
{
    const float3x3 b = float3x3::orthonormalBasis(float3(0.f, 0.f, 2.f));
    // A direction along +z of any length gives the identity, so the normalized direction becomes
    // column 2.
    expectNear(b, float3x3(1.f), 1e-6f);

    const float3x3 t = float3x3::orthonormalBasis(float3(1.f, 1.f, 0.f), float3(0.f, 0.f, 1.f));
    expectNear(t.transpose() * t, float3x3(1.f), 1e-6f);
    EXPECT_NEAR(t.determinant(), 1.f, 1e-6f);
    // Column 2 is the normalized direction (1,1,0)/sqrt(2), so its x element is sqrt(0.5).
    EXPECT_FLOAT_EQ(t(0, 2), std::sqrt(0.5f));
    // Column 0 is perpendicular to the up vector.
    EXPECT_NEAR(t(2, 0), 0.f, 1e-6f);
}

TEST(Float3x3, RotationIsOrthonormalAndKeepsItsAxis)
{
    const float3 axis(1.f, -2.f, 0.5f);
    const float3x3 r = float3x3::rotation(axis, 1.2f);
    expectNear(r.transpose() * r, float3x3(1.f), 1e-6f);
    // A rotation leaves its own axis in place.
    const float3 moved = r * axis;
    EXPECT_NEAR(moved.x, axis.x, 1e-5f);
    EXPECT_NEAR(moved.y, axis.y, 1e-5f);
    EXPECT_NEAR(moved.z, axis.z, 1e-5f);
}

} // namespace
