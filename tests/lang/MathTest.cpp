/*
 * Checks the scalar helpers, the float2, float3, float4 and float3x3 types and quaternion rotation
 * against expected values. Most tests are tables run under SCOPED_TRACE, so a failure names its
 * case. Signed zeros and NaNs are compared by bit pattern through sameBits, because == cannot tell
 * -0 from +0 and never holds for a NaN. Results that pass through trigonometry are checked with a
 * tolerance.
 */
#include "lang/Math.h"
#include "lang/float2.h"
#include "lang/float3.h"
#include "lang/float3x3.h"
#include "lang/float4.h"
#include "lang/quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{

const float NaN = std::numeric_limits<float>::quiet_NaN();
const float INF = std::numeric_limits<float>::infinity();
const float HALF_PI = 1.57079632679489661923f;

// Compares bit patterns, so that -0 differs from +0 and a NaN equals itself.
bool sameBits(float a, float b)
{
    // Reading the floats through memcpy keeps the type pun well defined; the 4-byte copy takes
    // float to be 32 bits wide.
    uint32_t x, y;
    std::memcpy(&x, &a, 4);
    std::memcpy(&y, &b, 4);
    return x == y;
}

TEST(Scalar, SaturateClampsToUnitRange)
{
    struct Case
    {
        const char* name;
        float in, out;
    } cases[] = {
        {"below", -0.5f, 0.f}, {"above", 1.5f, 1.f}, {"inside", 0.25f, 0.25f}, {"zero", 0.f, 0.f},
        {"one", 1.f, 1.f},     {"-inf", -INF, 0.f},  {"+inf", INF, 1.f},       {"nan passes", NaN, NaN},
    };
    // The NaN case passes only if saturate returns the very bits of the input NaN, not some other
    // NaN.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(sameBits(saturate(c.in), c.out)) << saturate(c.in);
    }
}

TEST(Scalar, MinMaxSignFollowTheirComparisonWithNaN)
{
    struct Case
    {
        const char* name;
        float a, b, min, max;
    } cases[] = {
        {"ordered", 1.f, 2.f, 1.f, 2.f},
        {"reversed", 2.f, 1.f, 1.f, 2.f},
        {"nan first keeps a", NaN, 1.f, NaN, NaN},
        {"nan second keeps a", 1.f, NaN, 1.f, 1.f},
        // Equal values compare equal, so a wins both ways.
        {"+0 then -0", 0.f, -0.f, 0.f, 0.f},
        {"-0 then +0", -0.f, 0.f, -0.f, -0.f},
    };
    // The table shows that each function returns a whenever its comparison with b is false. NaN
    // first therefore gives NaN for both, NaN second gives 1 for both, and with +0 and -0 the
    // first one given wins.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(sameBits(lang::min(c.a, c.b), c.min)) << lang::min(c.a, c.b);
        EXPECT_TRUE(sameBits(lang::max(c.a, c.b), c.max)) << lang::max(c.a, c.b);
    }
    // Integer arguments exercise the non-float form of max.
    EXPECT_EQ(lang::max(3, -7), 3);
    EXPECT_EQ(lang::max(-7, 3), 3);
}

TEST(Scalar, SignAndAbs)
{
    struct Case
    {
        const char* name;
        float v, sign, abs;
    } cases[] = {
        {"positive", 2.5f, 1.f, 2.5f},
        {"negative", -2.5f, -1.f, 2.5f},
        {"tiny negative", -1e-40f, -1.f, 1e-40f},
        {"+0", 0.f, 0.f, 0.f},
        {"-0 stays -0", -0.f, 0.f, -0.f},
        {"nan", NaN, 0.f, NaN},
        {"-inf", -INF, -1.f, INF},
    };
    // sign maps both zeros and NaN to +0 and keeps -1 for a subnormal negative, while abs leaves
    // -0 as -0.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(sameBits(lang::sign(c.v), c.sign)) << lang::sign(c.v);
        EXPECT_TRUE(sameBits(lang::abs(c.v), c.abs)) << lang::abs(c.v);
    }
    // 1e300 is beyond float range, so this passes only if abs works in double here; going through
    // float would give infinity.
    EXPECT_EQ(lang::abs(-1e300), 1e300);
}

TEST(Float2, DifferenceAndLength)
{
    // (4-1, 6-2) = (3, 4), a 3-4-5 triangle, so the squared length 25 and the length 5 are both
    // exact.
    const float2 d = float2(4.f, 6.f) - float2(1.f, 2.f);
    EXPECT_EQ(d.x, 3.f);
    EXPECT_EQ(d.y, 4.f);
    EXPECT_EQ(d.lengthSquared(), 25.f);
    EXPECT_EQ(d.length(), 5.f);

    float2 s(1.f, 2.f);
    s += float2(0.5f, -4.f);
    EXPECT_EQ(s.x, 1.5f);
    EXPECT_EQ(s.y, -2.f);
}

TEST(Float3, DotCrossAndRotation)
{
    const float3 x(1.f, 0.f, 0.f), y(0.f, 1.f, 0.f);
    const float3 z = cross(x, y);
    EXPECT_EQ(z.x, 0.f);
    EXPECT_EQ(z.y, 0.f);
    EXPECT_EQ(z.z, 1.f);
    // 1*4 + 2*(-5) + 3*6 = 4 - 10 + 18 = 12.
    EXPECT_EQ(dot(float3(1.f, 2.f, 3.f), float3(4.f, -5.f, 6.f)), 12.f);

    // A quarter turn about +z takes +x to +y (counter-clockwise); the axis need not be unit length.
    const float3 r = rotate(x, float3(0.f, 0.f, 5.f), HALF_PI);
    // A tolerance is used because the sine and cosine of the float HALF_PI are not exact.
    EXPECT_NEAR(r.x, 0.f, 1e-6f);
    EXPECT_NEAR(r.y, 1.f, 1e-6f);
    EXPECT_NEAR(r.z, 0.f, 1e-6f);

    // The float2 fills x and y and the scalar fills z; operator[] indexes x, y, z in that order.
    const float3 fromXY(float2(7.f, 8.f), 9.f);
    EXPECT_EQ(fromXY[0], 7.f);
    EXPECT_EQ(fromXY[1], 8.f);
    EXPECT_EQ(fromXY[2], 9.f);
}

TEST(Float3, GuardedNormalizeGivesZeroBelowSmallestNormal)
{
    struct Case
    {
        const char* name;
        float3 in, out;
    } cases[] = {
        {"zero", {0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}},
        {"subnormal", {1e-39f, 0.f, 0.f}, {0.f, 0.f, 0.f}},
        {"3-4-5", {0.f, 3.f, 4.f}, {0.f, 0.6f, 0.8f}},
        {"negative axis", {0.f, 0.f, -2.f}, {0.f, 0.f, -1.f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The subnormal case has length 1e-39, which is below the smallest normal float (about
        // 1.18e-38), so it gives zero. The 3-4-5 case divides by 5 to give 0.6 and 0.8.
        const float3 n = normalizeSafe(c.in);
        EXPECT_FLOAT_EQ(n.x, c.out.x);
        EXPECT_FLOAT_EQ(n.y, c.out.y);
        EXPECT_FLOAT_EQ(n.z, c.out.z);
    }
    // The unguarded form has no such floor.
    EXPECT_FALSE(normalize(float3(0.f, 0.f, 0.f)).isFinite());
}

TEST(Float4, GuardedNormalizePlaneAndElements)
{
    // 1e-39 is subnormal, so the guarded form again returns zero rather than dividing by that
    // length.
    const float4 zero = normalizeSafe(float4(1e-39f, 0.f, 0.f, 0.f));
    EXPECT_EQ(zero.x, 0.f);
    const float4 n = normalizeSafe(float4(0.f, 3.f, 0.f, 4.f));
    EXPECT_FLOAT_EQ(n.y, 0.6f);
    EXPECT_FLOAT_EQ(n.w, 0.8f);
    EXPECT_EQ(float4(0.f, 3.f, 0.f, 4.f).length(), 5.f);

    // The plane y = 2 with normal +y: points on it give dot(normal, p) + w = 0.
    const float4 p = float4::plane(float3(5.f, 2.f, -1.f), float3(0.f, 1.f, 0.f));
    // From these numbers, w is minus dot(normal, point): -(0*5 + 1*2 + 0*(-1)) = -2. Then 0*9 +
    // 1*2 + 0*3 + (-2)*1 = 0 for a point with y = 2.
    EXPECT_EQ(p.w, -2.f);
    EXPECT_EQ(dot(p, float4(9.f, 2.f, 3.f, 1.f)), 0.f);

    float4 v(float2(1.f, 2.f), 3.f, 4.f);
    // operator[] returns a writable reference, so index 3 writes through to w.
    v[3] = 8.f;
    EXPECT_EQ(v.w, 8.f);
    EXPECT_EQ(float4(float3(1.f, 2.f, 3.f), 4.f)[3], 4.f);
}

TEST(Vectors, FiniteTestRejectsInfinityAndNaN)
{
    // The largest finite float must still count as finite, which separates a large value from one
    // that overflowed.
    const float big = std::numeric_limits<float>::max();
    struct Case
    {
        const char* name;
        float v;
        bool finite;
    } cases[] = {
        {"max", big, true},    {"-max", -big, true}, {"inf", INF, false},
        {"-inf", -INF, false}, {"nan", NaN, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(float3(1.f, c.v, 0.f).isFinite(), c.finite);
        EXPECT_EQ(float4(1.f, 0.f, 0.f, c.v).isFinite(), c.finite);
        float3x3 m(1.f);
        // Only element (2, 1) is replaced, so the matrix check must look at every element, not
        // only the diagonal.
        m(2, 1) = c.v;
        EXPECT_EQ(m.isFinite(), c.finite);
    }
}

TEST(Quaternion, RotationMatchesAxisAngleForAnyLength)
{
    // The quaternion holds sin and cos of half the angle: sin(pi/4) goes in z for the +z axis, and
    // w = cos(pi/4); both are sqrt(0.5).
    const quaternion q(float3(0.f, 0.f, 1.f), HALF_PI);
    EXPECT_NEAR(q.length(), 1.f, 1e-6f);
    EXPECT_NEAR(q.z, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(q.w, std::sqrt(0.5f), 1e-6f);

    // Scaling a quaternion does not change the rotation it stands for.
    const quaternion scaled(q.x * 3.f, q.y * 3.f, q.z * 3.f, q.w * 3.f);
    // scaled has length 3, so getRotation must still yield a pure rotation matrix for a quaternion
    // that is not unit length.
    for (const quaternion& r : {q, scaled})
    {
        // Filling the matrix with 7 first means every element that getRotation fails to write
        // shows up as a mismatch.
        float3x3 m(7.f);
        r.getRotation(m);
        // Row i, column j: column 0 is (0, 1, 0), the image of +x under the quarter turn about +z.
        const float expected[3][3] = {{0.f, -1.f, 0.f}, {1.f, 0.f, 0.f}, {0.f, 0.f, 1.f}};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(m(i, j), expected[i][j], 1e-6f) << i << "," << j;
    }
}

} // namespace
