/*
 * Checks that a default RenderState clips and transforms nothing. It also checks that reset()
 * returns every field to those defaults after each one was changed, that setRotation() stores its
 * angle and fills the rotation rows from it, and that copies share no state with their source.
 */
#include "gfx/RenderState.h"

#include <gtest/gtest.h>

#include <cmath>

using gfx::RenderState;

namespace
{

// Compares exactly, so any rounding in the matrix fails; the streamed indices name the failing
// element.
void expectIdentity(const float4x4& m)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(r == c ? 1.0f : 0.0f, m(r, c)) << "element " << r << "," << c;
}

// The default and reset tests both use this, so a field added to RenderState needs a check here
// before either test covers it.
void expectDefaults(const RenderState& s)
{
    // Bounds of -32000 to 32000 on both axes, wide enough that the default scissor clips nothing.
    EXPECT_EQ(gfx::Rect(-32000, -32000, 32000, 32000), s.scissor);
    EXPECT_EQ(1.0f, s.rotation[0].x);
    EXPECT_EQ(0.0f, s.rotation[0].y);
    EXPECT_EQ(0.0f, s.rotation[1].x);
    EXPECT_EQ(1.0f, s.rotation[1].y);
    EXPECT_EQ(0.0f, s.translation.x);
    EXPECT_EQ(0.0f, s.translation.y);
    EXPECT_EQ(1.0f, s.scale.x);
    EXPECT_EQ(1.0f, s.scale.y);
    EXPECT_EQ(0.0f, s.origin.x);
    EXPECT_EQ(0.0f, s.origin.y);
    EXPECT_EQ(0.0f, s.reserved.x);
    EXPECT_EQ(0.0f, s.reserved.y);
    EXPECT_EQ(1.0f, s.alpha);
    EXPECT_EQ(1.0f, s.saturation);
    EXPECT_EQ(0.0f, s.rotationAngle);
    EXPECT_FALSE(s.worldSpace);
    expectIdentity(s.matrix);
    EXPECT_TRUE(s.extraFlag);
    EXPECT_EQ(1, s.extraValue1);
    EXPECT_EQ(5, s.extraValue2);
}

} // namespace

TEST(RenderState, DefaultBlockClipsNothingAndTransformsNothing)
{
    expectDefaults(RenderState());
}

TEST(RenderState, ResetRestoresEveryField)
{
    RenderState s;
    s.scissor = gfx::Rect(1, 2, 3, 4);
    s.setRotation(1.0f);
    s.setTranslation(float2(5, 6));
    s.setScale(float2(2, 3));
    s.setOrigin(float2(7, 8));
    s.reserved = float2(9, 9);
    s.setAlpha(0.5f);
    s.saturation = 0.25f;
    s.worldSpace = true;
    s.matrix(0, 3) = 10.0f;
    s.extraFlag = false;
    s.extraValue1 = 7;
    s.extraValue2 = 8;
    // Every field set above differs from its default, so a field that reset() skips fails
    // expectDefaults.
    s.reset();
    expectDefaults(s);
}

TEST(RenderState, SetRotationStoresAngleAndRows)
{
    struct Case
    {
        const char* name;
        float angle;
        float row0x, row0y, row1x, row1y;
    };
    const float pi = 3.14159265358979f;
    // Rows are (cos, sin) and (-sin, cos). A quarter turn has cos 0 and sin 1, which gives rows
    // (0, 1) and (-1, 0).
    const Case cases[] = {
        {"zero is the identity", 0.0f, 1, 0, 0, 1},
        {"quarter turn", pi / 2, 0, 1, -1, 0},
        {"half turn", pi, -1, 0, 0, -1},
        {"negative quarter turn", -pi / 2, 0, -1, 1, 0},
        {"sixth turn", pi / 3, 0.5f, 0.8660254f, -0.8660254f, 0.5f},
    };
    // Single-precision sin and cos may differ in the last bits between C libraries.
    const float tolerance = 1e-6f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderState s;
        s.setRotation(c.angle);
        // The angle is compared exactly because it is expected back unchanged; only the rows pass
        // through sin and cos.
        EXPECT_EQ(c.angle, s.rotationAngle);
        EXPECT_NEAR(c.row0x, s.rotation[0].x, tolerance);
        EXPECT_NEAR(c.row0y, s.rotation[0].y, tolerance);
        EXPECT_NEAR(c.row1x, s.rotation[1].x, tolerance);
        EXPECT_NEAR(c.row1y, s.rotation[1].y, tolerance);
    }
}

TEST(RenderState, CopiesAreIndependent)
{
    RenderState a;
    a.setAlpha(0.5f);
    a.getMatrix()(1, 3) = 4.0f;
    // b copies a after a's changes, so resetting a must leave b's alpha and matrix element as they
    // were.
    RenderState b = a;
    a.reset();
    EXPECT_EQ(0.5f, b.getAlpha());
    EXPECT_EQ(4.0f, b.getMatrix()(1, 3));
    EXPECT_EQ(1.0f, a.getAlpha());
}
