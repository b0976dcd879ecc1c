/*
 * Tests the native drawing calls a game script makes, checked against what a fake render context
 * records. Each test places objects through Lua calls such as createBox, empties the fake
 * context's records, runs one draw call and then reads the context's call log, sprite calls and
 * batched draws. drawOrder pairs each "image.draw" log entry with the next sprite call in order,
 * so the two records must stay in step. ScopeTest reuses the same fixture for the launcher scope
 * dots. Without a camera offset, one world unit lands on 20 screen pixels.
 */
#include "ObjectsTestSupport.h"

#include "MaskedImage.h"
#include "PhysicsObject.h"

#include "lua/LuaException.h"

#include <box2d/box2d.h>

#include <cmath>

namespace
{

using test::FakeSpriteCall;

class GameLuaObjectsTest : public test::ObjectsFixture
{
protected:
    GameLuaObjectsTest() { start(); }

    // b2SetMaxTranslation is a free function, so it sets process-wide state; setting it back to 2
    // here keeps a test that lowers it through setMaxTranslation from affecting the tests after
    // it.
    ~GameLuaObjectsTest() override { b2SetMaxTranslation(2.0f); }

    /// A box of the sprite "BOX" at (x, y) world units.
    void box(const std::string& name, float x, float y, bool moving, int type, bool textured, float z)
    {
        // std::to_string writes floats with six decimals, e.g. "3.000000", which Lua parses as a
        // number; the 1, 1 is the box size and the moving flag is sent as 1 or 0.
        run("createBox('" + name + "', 'BOX', " + std::to_string(x) + ", " + std::to_string(y) + ", 1, 1, " +
            (moving ? "1" : "0") + ", 0.5, 0, true, false, " + std::to_string(z) + ")");
        run("setColliderType('" + name + "', " + std::to_string(type) + ")");
        // Only textured boxes get the "tex" sheet; untextured ones keep the plain "BOX" sprite.
        if (textured)
            run("setTexture('" + name + "', 'tex')");
    }

    /// Events of the last draws in order: the pivot's screen x of each plain
    /// sprite draw, rounded, or -1 for a masked batch.
    std::vector<int> drawOrder()
    {
        // Log entries other than the two draw kinds are skipped, so only the order of draws is
        // compared.
        std::vector<int> order;
        size_t call = 0;
        for (const std::string& entry : context().log.calls)
        {
            if (entry == "image.draw")
            {
                // at() throws if the log holds more "image.draw" entries than recorded sprite
                // calls.
                const FakeSpriteCall& c = context().spriteCalls.at(call++);
                order.push_back(static_cast<int>(std::lround(pivotOnScreen(c, spriteOf(c)).x)));
            }
            else if (entry == "primitive.render")
            {
                order.push_back(-1);
            }
        }
        return order;
    }

    // Run before each draw so the records hold only that draw's output.
    void clearRecords()
    {
        context().log.calls.clear();
        context().spriteCalls.clear();
        context().draws.clear();
    }
};

TEST_F(GameLuaObjectsTest, TheTextureSheetIsFoundByItsKey)
{
    ASSERT_NE(nullptr, resources()->getSpriteSheet("tex"));
}

// Covers every mix of moving, collider type 3, 4 or 0, textured, and z just below or at 5: 2·3·2·2
// = 24 objects.
TEST_F(GameLuaObjectsTest, ObjectsAreDrawnInTheirPasses)
{
    struct Case
    {
        bool moving;
        int type;
        bool textured;
        float z;
    };
    std::vector<Case> cases;
    for (bool moving : {false, true})
        for (int type : {3, 4, 0})
            for (bool textured : {true, false})
                for (float z : {4.9f, 5.0f})
                    cases.push_back({moving, type, textured, z});

    // Object i stands at x = i + 1 world units: its pivot lands at 20 (i + 1).
    for (size_t i = 0; i < cases.size(); ++i)
    {
        // Zero padding keeps name order equal to index order, e.g. "o09" before "o10".
        char name[8];
        std::snprintf(name, sizeof name, "o%02d", static_cast<int>(i));
        box(name, static_cast<float>(i + 1), 5, cases[i].moving, cases[i].type, cases[i].textured, cases[i].z);
    }
    // The expected draw order is built from the same cases. Anything at z 5 or more goes last.
    // Below that come static untextured objects not of type 3, then one masked batch, then moving
    // type 0 objects, then all of types 3 and 4. One object can be in two passes; a static
    // untextured type 4 object shows up in pass 1 and again in pass 3.
    std::vector<int> pass1, pass2, pass3, pass4;
    bool masked = false;
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const Case& c = cases[i];
        const int x = static_cast<int>(20 * (i + 1));
        if (c.z >= 5.0f)
        {
            pass4.push_back(x);
            continue;
        }
        // A static textured object goes into the masked batch. Pass 3 still draws it on its own if
        // it is of type 3 or 4.
        if (!c.moving && c.textured)
            masked = true;
        if (!c.moving && !c.textured && c.type != 3)
            pass1.push_back(x);
        if (c.moving && c.type != 3 && c.type != 4)
            pass2.push_back(x);
        if (c.type == 3 || c.type == 4)
            pass3.push_back(x);
    }
    // Without at least one static textured object below z 5 there would be no batch, and the -1 in
    // the expected order would be wrong.
    ASSERT_TRUE(masked);
    std::vector<int> expected = pass1;
    expected.push_back(-1);
    for (const std::vector<int>* pass : {&pass2, &pass3, &pass4})
        expected.insert(expected.end(), pass->begin(), pass->end());

    clearRecords();
    run("drawGameNative()");
    EXPECT_EQ(expected, drawOrder());
    // The whole masked pass is a single batched draw of six vertices per object.
    ASSERT_EQ(1u, context().draws.size());
    // Static textured objects of types 3, 4 and 0.
    EXPECT_EQ(3 * 6, context().draws[0].vertexEnd);
}

TEST_F(GameLuaObjectsTest, TwoHundredTexturedStaticObjectsMakeOneMaskedDraw)
{
    // Lays the objects out in 10 rows of 20, two world units apart: x = (i % 20)·2 + 1 and y = 1 +
    // i / 20.
    for (int i = 0; i < 200; ++i)
        box("t" + std::to_string(1000 + i), static_cast<float>(i % 20) * 2 + 1,
            1 + static_cast<float>(i / 20), false, 0, true, 0);
    clearRecords();
    run("drawGameNative()");
    ASSERT_EQ(1u, context().draws.size());
    // Six vertices each: 200 · 6 = 1200, in one batch with no per-sprite calls.
    EXPECT_EQ(1200, context().draws[0].vertexEnd);
    EXPECT_EQ(1200u, context().draws[0].positions.size());
    EXPECT_TRUE(context().spriteCalls.empty());
}

TEST_F(GameLuaObjectsTest, FrontObjectsOfTypesOneAndFive)
{
    // Shifts the camera by (10, 20) pixels. The front passes apply that shift scaled by depth.
    run("setTopLeft(10, 20)");
    box("wobble", 5, -5, false, 5, false, 5);
    box("far", 10, -5, false, 1, false, 6);
    clearRecords();
    run("drawGameNative()");
    ASSERT_EQ(3u, context().spriteCalls.size());
    // "far" comes first by name: half the translation, twice the scale.
    const FakeSpriteCall& far = context().spriteCalls[0];
    // A type 1 object at z 6 gets half the top-left shift, (-5, -10), and a scale of 2.
    EXPECT_FLOAT_EQ(-5.0f, far.renderState.translation.x);
    EXPECT_FLOAT_EQ(-10.0f, far.renderState.translation.y);
    EXPECT_FLOAT_EQ(2.0f, far.renderState.scale.x);
    const float2 farAt = pivotOnScreen(far, sprite("BOX"));
    // Its 200-pixel position is halved to 100, shifted by -5 and then doubled: 2·(100 − 5) = 190.
    EXPECT_NEAR(2 * (10 * 10 - 5), farAt.x, 1e-3);
    // "wobble" twice, 10 pixels apart along its phase (0).
    const float2 a = pivotOnScreen(context().spriteCalls[1], sprite("BOX"));
    const float2 b = pivotOnScreen(context().spriteCalls[2], sprite("BOX"));
    // "wobble" sits at 5·20 = 100 px minus the 10 px shift, and its two copies lie 5 px to either
    // side: 85 and 95.
    EXPECT_NEAR(100 - 10 - 5, a.x, 1e-3);
    EXPECT_NEAR(100 - 10 + 5, b.x, 1e-3);
    EXPECT_NEAR(a.y, b.y, 1e-3);
}

TEST_F(GameLuaObjectsTest, ARotatedObjectIsDrawnAboutItsPivot)
{
    box("r", 3, -2, true, 0, false, 0);
    run("setRotation('r', 0.5)");
    clearRecords();
    run("drawGameNative()");
    ASSERT_EQ(1u, context().spriteCalls.size());
    const FakeSpriteCall& c = context().spriteCalls[0];
    EXPECT_FLOAT_EQ(0.5f, c.renderState.rotationAngle);
    // The expected origin (16, 8) is the point in the sprite that the rotation turns about.
    EXPECT_FLOAT_EQ(16.0f, c.renderState.origin.x);
    EXPECT_FLOAT_EQ(8.0f, c.renderState.origin.y);
    const float2 at = pivotOnScreen(c, sprite("BOX"));
    // The pivot stays at the unrotated position 20·(3, −2) = (60, −40).
    EXPECT_NEAR(60.0f, at.x, 1e-3);
    EXPECT_NEAR(-40.0f, at.y, 1e-3);
}

TEST_F(GameLuaObjectsTest, TrailsDrawWithTheNamesOfTheirSet)
{
    // Four points go into set 1 and one puff into set 2.
    run("for i = 1, 4 do addToTrajectory(1, i * 10, 5) end addPuffToTrajectory(2, 50, 5)");
    clearRecords();
    run("drawGameNative()");
    std::vector<std::string> names;
    for (const FakeSpriteCall& c : context().spriteCalls)
        names.push_back(nameOf(c));
    // Set 1's points cycle through three trail sprites (1, 2, 3, 1), and the puff is drawn as
    // PROJECTILE_SPECIAL.
    EXPECT_EQ((std::vector<std::string>{"TRAIL_WHITE_1", "TRAIL_WHITE_2", "TRAIL_WHITE_3", "TRAIL_WHITE_1",
                                        "PROJECTILE_SPECIAL"}),
              names);

    // Starting a new trajectory moves on to set 3, and all 4 + 1 + 1 = 6 points are still drawn.
    run("startNewTrajectory() addToTrajectory(3, 70, 5)");
    EXPECT_EQ(3, harness.game->getTrajectorySet());
    clearRecords();
    run("drawGameNative()");
    EXPECT_EQ(6u, context().spriteCalls.size());

    // Starting another one reports set 0. After that only the single point of set 3 is drawn, at
    // 70 px.
    run("startNewTrajectory()");
    EXPECT_EQ(0, harness.game->getTrajectorySet());
    clearRecords();
    run("drawGameNative()");
    ASSERT_EQ(1u, context().spriteCalls.size());
    EXPECT_NEAR(70.0f, pivotOnScreen(context().spriteCalls[0], sprite("TRAIL_WHITE_1")).x, 1e-3);
}

class ScopeTest : public GameLuaObjectsTest
{
protected:
    // Clears the records, runs the given Lua call and returns each sprite call's pivot, measured
    // with the launcher dot sprite.
    std::vector<float2> dots(const std::string& call)
    {
        clearRecords();
        run(call);
        std::vector<float2> out;
        for (const FakeSpriteCall& c : context().spriteCalls)
            out.push_back(pivotOnScreen(c, sprite("PARTICLE_LAUNCHERDOT")));
        return out;
    }
};

TEST_F(ScopeTest, DotsFollowThePredictedPath)
{
    // Sets physicsToWorld to 1 so dot positions come out in the same units as rubberBandPos.
    run("rubberBandPos = {x = 100, y = 200} g_launcher_scope_animation = 0 physicsToWorld = 1");
    std::vector<float2> still = dots("drawLauncherScopeNative(0, 0, 0)");
    // With no pull, the 15 dots start at the band and fall straight down: x stays 100 and y grows.
    ASSERT_EQ(15u, still.size());
    EXPECT_NEAR(100.0f, still[0].x, 1e-3);
    EXPECT_NEAR(200.0f, still[0].y, 1e-3);
    EXPECT_FLOAT_EQ(1.0f, context().spriteCalls[0].renderState.scale.x);
    for (const float2& d : still)
        EXPECT_NEAR(100.0f, d.x, 1e-3);
    EXPECT_GT(still[14].y, still[1].y);

    // Capped to 1 / (1/30) = 30 per second: (300, 400) becomes (18, 24).
    run("setMaxTranslation(1)");
    // The pull (300, 400) is 500 long; capped to 30 per second it becomes 0.06·(300, 400) = (18,
    // 24).
    std::vector<float2> capped = dots("drawLauncherScopeNative(300, 400, 0)");
    ASSERT_EQ(15u, capped.size());
    const float dt = 1.0f / 30.0f;
    const float u = dt * dt * 20.0f;
    // Dot i is 0.2·i seconds along, k = t / dt steps, e.g. i = 1 gives k = 6. The expected point
    // is found by linear interpolation between whole steps m and m + 1.
    for (size_t i = 0; i < capped.size(); ++i)
    {
        SCOPED_TRACE(i);
        const float t = 0.2f * static_cast<float>(i);
        const float k = t / dt;
        const float m = std::floor(k);
        // Position after j steps: the velocity is applied j times, and a fall of (j² + j)/2 ·
        // dt²·20 is added, which is the sum of the growing downward steps.
        auto p = [&](float j)
        {
            const float fall = (j * j + j) / 2 * u;
            return float2(100 + 18 * dt * j, 200 + 24 * dt * j + fall);
        };
        const float2 a = p(m), b = p(m + 1);
        EXPECT_NEAR(a.x + (b.x - a.x) * (k - m), capped[i].x, 1e-3);
        EXPECT_NEAR(a.y + (b.y - a.y) * (k - m), capped[i].y, 1e-3);
    }
}

TEST_F(ScopeTest, TheProjectileCountsOnlyWithAForce)
{
    run("rubberBandPos = {x = 100, y = 200} g_launcher_scope_animation = 0 physicsToWorld = 1 "
        "currentProjectileName = 'shot'");
    box("shot", 5, -5, true, 3, false, 0);
    // The same pull is measured with a projectile object, with no projectile, and with the
    // projectile under a force of 100.
    const std::vector<float2> without = dots("drawLauncherScopeNative(50, -50, 0)");
    run("currentProjectileName = 'none'");
    const std::vector<float2> none = dots("drawLauncherScopeNative(50, -50, 0)");
    run("currentProjectileName = 'shot'");
    const std::vector<float2> pushed = dots("drawLauncherScopeNative(50, -50, 100)");
    ASSERT_EQ(without.size(), none.size());
    ASSERT_EQ(without.size(), pushed.size());
    // Without a force the named projectile does not change the path.
    for (size_t i = 0; i < without.size(); ++i)
        EXPECT_EQ(without[i].y, none[i].y);
    // A force of 100 makes the last dot end up lower on screen (larger y).
    EXPECT_GT(pushed.back().y, without.back().y);
}

TEST_F(ScopeTest, WithoutTheBandPositionTheScopeFails)
{
    try
    {
        run("drawLauncherScopeNative(1, 1, 0)");
        FAIL() << "no exception";
    }
    catch (const lua::LuaException& e)
    {
        // Only the message part is matched, so any prefix the Lua layer adds to the error does not
        // matter.
        EXPECT_NE(std::string::npos,
                  std::string(e.what()).find(
                      "Tried to get value rubberBandPos from table, but type was NIL instead of TABLE"))
            << e.what();
    }
}

TEST_F(GameLuaObjectsTest, TheRubberBandIsOneQuadAlongTheBand)
{
    clearRecords();
    // A band from (0, 0) to (100, 0) with width 10 is expected to become a quad 5 units to each
    // side, at z 0.001.
    run("drawRubberband(0, 0, 100, 0, 10, 'BAND')");
    ASSERT_EQ(1u, context().spriteCalls.size());
    const FakeSpriteCall& c = context().spriteCalls[0];
    EXPECT_EQ("drawQuad", c.operation);
    const float3 corners[4] = {float3(0, -5, 0.001f), float3(100, -5, 0.001f), float3(0, 5, 0.001f),
                               float3(100, 5, 0.001f)};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(corners[i].x, c.corners[i].x, 1e-5);
        EXPECT_NEAR(corners[i].y, c.corners[i].y, 1e-5);
        EXPECT_NEAR(corners[i].z, c.corners[i].z, 1e-7);
    }
    // The sprite (8, 48, 16 x 8) of a 64 x 64 texture; its height runs along the band.
    const float2 coords[4] = {float2(0.125f, 0.75f), float2(0.125f, 0.875f), float2(0.375f, 0.75f),
                              float2(0.375f, 0.875f)};
    // The texture coordinates are the sprite rectangle divided by 64: 8/64 = 0.125, 24/64 = 0.375,
    // 48/64 = 0.75 and 56/64 = 0.875. The first two corners run along the band and step through
    // the sprite's height.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(coords[i].x, c.textureCoords[i].x);
        EXPECT_FLOAT_EQ(coords[i].y, c.textureCoords[i].y);
    }
    clearRecords();
    // An unknown sprite name draws nothing.
    run("drawRubberband(0, 0, 100, 0, 10, 'NOSUCH')");
    EXPECT_TRUE(context().spriteCalls.empty());
}

TEST_F(GameLuaObjectsTest, LevelLimitsAreTruncatedAndFreezeObjectsOutside)
{
    struct Case
    {
        const char* limits;
        bool frozen[4];
    };
    // With no limits set, all four boxes are expected to freeze. With limits −5.7 and 99.9,
    // truncated to −5 and 99, only x = −6 and x = 99.5 lie outside and freeze.
    const Case cases[] = {
        {"", {true, true, true, true}},
        {"setLevelLimits(-5.7, 0, 99.9, 0)", {true, true, false, false}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.limits);
        // Each case starts from a fresh game, so the limits of one case do not carry over to the
        // next.
        restart(c.limits);
        const float xs[4] = {-6, 99.5f, -4.5f, 98.5f};
        for (int i = 0; i < 4; ++i)
            box("b" + std::to_string(i), xs[i], 5, true, 0, false, 0);
        // Freezing is expected after one 0.05 s update with physics enabled.
        run("setPhysicsEnabled(true)");
        harness.game->update(0.05f);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.frozen[i],
                      harness.game->getTable("objects").getTable("world").getTable("b" + std::to_string(i)).getBoolean(
                          "frozen"))
                << i;
    }
    // The limits read here are those of the last case, truncated toward zero.
    EXPECT_EQ(-5, harness.game->getLevelLimits()[0]);
    EXPECT_EQ(99, harness.game->getLevelLimits()[1]);
}

TEST_F(GameLuaObjectsTest, TheRollingSoundReachesTheFrameUpdate)
{
    run("createCircle('ball', 'BOX', 5, -5, 0.5, 1, 0.5, 0, false, 0) setRollingSound('ball', 'roll') "
        "setAngularVelocity('ball', 40) setPhysicsEnabled(true)");
    harness.game->update(0.05f);
    // After one update, the spinning ball's rolling sound is expected among the volumes of that
    // frame.
    EXPECT_EQ(1u, harness.game->getLastRollingVolumes().count("roll"));
}

TEST_F(GameLuaObjectsTest, ReleasedSheetsLeaveObjectsAndParticlesDrawable)
{
    run("particleTable = { particles = { p = { sprites = {'P1'}, lifeTime = 5, minScaleBegin = 1, "
        "maxScaleBegin = 1, emitter_box = {} } } } "
        "particles.addParticles('p', 3, 5, -5, 1, 1, 0, true, false)");
    box("s", 2, 2, false, 0, true, 0);
    box("m", 4, -2, true, 0, false, 0);
    // Both sheets are released while objects and particles still use them.
    run("setSprite('m', 'TALL') _G.res.releaseSpriteSheet('sheet.dat') _G.res.releaseSpriteSheet('tex')");
    EXPECT_EQ(nullptr, resources()->getSpriteSheet("tex"));
    run("setPhysicsEnabled(true)");
    clearRecords();
    harness.game->update(0.02f);
    run("drawGameNative() drawParticlesNative() drawLevelParticlesNative(0)");
    // After an update and all three draw calls, the expectation is still one masked draw and some
    // sprite calls.
    EXPECT_EQ(1u, context().draws.size());
    EXPECT_FALSE(context().spriteCalls.empty());
}

TEST_F(GameLuaObjectsTest, UnknownNamesChangeNothing)
{
    box("k", 2, -2, false, 0, false, 0);
    // These calls name no object, or give "k" a sheet or sprite that does not exist.
    run("setSprite('nobody', 'BOX') setTexture('nobody', 'tex') setRollingSound('nobody', 'x') "
        "setTexture('k', 'no sheet') setSprite('k', 'NO SPRITE')");
    // None of them adds an entry to the script's world table.
    EXPECT_EQ(0, harness.game->getTable("objects").getTable("world").isTable("nobody"));
    clearRecords();
    run("drawGameNative()");
    // With an unknown sprite, "k" is not drawn at all: there are no sprite calls and no batches.
    EXPECT_TRUE(context().spriteCalls.empty());
    EXPECT_TRUE(context().draws.empty());
}

} // namespace
