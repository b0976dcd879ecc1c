/*
 * Checks water behaviour at two levels. WaterForce::compute is fed a table of inputs and compared
 * with expected forces. The GameLuaWaterTest fixture runs a Lua scene through GameLua::waterStep
 * and update, then checks splashes, damping, per-object timers, deaths, warnings and object
 * removal during splash callbacks. SetUp loads a script that defines the two splash particle types
 * and records every playWaterSplash call in a Lua list, so tests can read both the particles in
 * play and the call count. Tests that step physics by hand call waterStep before the world step
 * and clear forces afterwards.
 */
#include "SceneTestSupport.h"

#include "WaterForce.h"

#include "lang/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace test;

namespace
{

// Marks a missing floatability in the case table, and also serves as an unusable maximum depth.
const float NaN = std::numeric_limits<float>::quiet_NaN();

// Every case shares mass 2, gravityY 20 and submersion 10, so expected forces are written as -40
// (2 × 20) times a factor. For example, -74 is -40 × 1.85, and the half-depth row at maxDepth 20
// gives -40 × 1.45 = -58.
TEST(WaterForceTest, BuoyancyDragTiltAndHeavyGrenades)
{
    struct Case
    {
        const char* name;
        float vx, vy;
        float maxDepth;
        int colliderType;
        bool circle;
        float angle;
        float floatability; // NaN: none
        bool heavy;
        float fx, fy, offsetX;
        bool finite;
    };
    // Read the tilt rows as pairs: angle 0.5 gives offsetX 0.07, 2.0 gives -0.07, 0.5 plus 2π
    // gives 0.07 again, 0.1 gives none, and circles give none at any angle. Drag rows use 6² = 36,
    // so speed 6 adds 8.64 against the motion. Floatability 0.5 halves -74 to -37. A zero or NaN
    // maximum depth still expects -74, but with depthTermFinite false.
    const Case cases[] = {
        {"deep box at rest", 0, 0, 5, 0, false, 0, NaN, false, 0, -74, 0, true},
        {"half depth", 0, 0, 20, 0, false, 0, NaN, false, 0, -40 * (0.4f + 1.05f), 0, true},
        {"projectile rising", 0, -1, 5, 3, true, 0, NaN, false, 0, -40 * (1.2f + 1.05f), 0, true},
        {"floatability", 0, 0, 5, 0, false, 0, 0.5f, false, 0, -37, 0, true},
        {"drag sideways", 6, 0, 5, 0, true, 0, NaN, false, -0.5f * 36 * 0.48f, -74, 0, true},
        {"drag downward", 0, 6, 5, 0, true, 0, NaN, false, 0, -74 - 0.5f * 36 * 0.48f, 0, true},
        {"fast upward cut", 0, -21, 5, 0, true, 0, NaN, false, 0, 0, 0, true},
        {"tilted right", 0, 0, 5, 0, false, 0.5f, NaN, false, 0, -74, 0.07f, true},
        {"tilted past a right angle", 0, 0, 5, 0, false, 2.0f, NaN, false, 0, -74, -0.07f, true},
        {"tilted a full turn on", 0, 0, 5, 0, false, 0.5f + 6.2831855f, NaN, false, 0, -74, 0.07f, true},
        {"level enough", 0, 0, 5, 0, false, 0.1f, NaN, false, 0, -74, 0, true},
        {"circles do not tilt", 0, 0, 5, 0, true, 0.5f, NaN, false, 0, -74, 0, true},
        {"heavy grenade sinking", 0, 2, 5, 0, true, 0, NaN, true, 35, -74 * 3.5f, 0, true},
        {"heavy grenade still", 0, 0, 5, 0, true, 0, NaN, true, 35, -74, 0, true},
        {"no maximum depth", 0, 0, 0, 0, false, 0, NaN, false, 0, -74, 0, false},
        {"NaN maximum depth", 0, 0, NaN, 0, false, 0, NaN, false, 0, -74, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WaterForce::Input in;
        in.mass = 2;
        in.gravityY = 20;
        in.submersion = 10;
        in.velocityX = c.vx;
        in.velocityY = c.vy;
        in.maxBuoyancyDepth = c.maxDepth;
        in.colliderType = c.colliderType;
        in.circle = c.circle;
        // Boxes get radius -1, so only circle cases carry a real radius.
        in.radius = c.circle ? 1.0f : -1.0f;
        in.angle = c.angle;
        // hasFloatability is derived from the NaN marker, so no case needs a separate flag.
        in.hasFloatability = !std::isnan(c.floatability);
        in.floatability = c.floatability;
        in.heavyGrenade = c.heavy;
        WaterForce::Result out = WaterForce::compute(in);
        EXPECT_NEAR(c.fx, out.fx, 1e-3);
        EXPECT_NEAR(c.fy, out.fy, 1e-3);
        EXPECT_FLOAT_EQ(c.offsetX, out.offsetX);
        // No case expects a vertical offset.
        EXPECT_EQ(0.0f, out.offsetY);
        EXPECT_EQ(c.finite, out.depthTermFinite);
    }
}

// Both splash particles have empty emitter boxes, and playWaterSplash only appends the tostring of
// its argument, so tests count calls with #splashes. Water level 0 and a maximum buoyancy depth of
// 0.5 are defaults that tests override with run.
const char* SPLASHES = R"(
particleTable = { particles = {
  waterSplash = { sprites = {"P1"}, lifeTime = 10, emitter_box = {} },
  waterSplashUp = { sprites = {"P2"}, lifeTime = 10, emitter_box = {} } } }
splashes = {}
function playWaterSplash(projectile) splashes[#splashes + 1] = _G.tostring(projectile) end
deadBlocks = {}
physicsToWorld = 20
waterMaxBuoyancyDepth = 0.5
objects.waterLevel = 0
)";

class GameLuaWaterTest : public SceneFixture
{
protected:
    // Physics is enabled after start so that waterStep and update act on the bodies.
    void SetUp() override
    {
        start(SPLASHES);
        harness.game->setPhysicsEnabled(true);
    }

    GameLua& game() { return *harness.game; }

    /// A dynamic circle at (0, y) moving down at `speed`.
    PhysicsObject* falling(const std::string& name, float y, float speed)
    {
        PhysicsObject* object = harness.addCircle(name, 0.0f, y, 0.5f, 1.0f);
        object->body->SetLinearVelocity(b2Vec2(0.0f, speed));
        return object;
    }

    // Reads an object's Lua table under objects.world, where its water timers, flags and strength
    // are stored.
    lua::LuaTable tableOf(const std::string& name)
    {
        return game().getTable("objects").getTable("world").getTable(name);
    }

    // Consecutive particles from one definition collapse into one name. One splash burst therefore
    // counts once, while a waterSplash followed by a waterSplashUp gives two entries.
    std::vector<std::string> splashNames()
    {
        std::vector<std::string> names;
        for (const Particles::Particle& p : particles().getInGame())
            if (names.empty() || names.back() != p.definition->name)
                names.push_back(p.definition->name);
        return names;
    }

    /// The vertical velocity after one water step and one world step from rest.
    float velocityAfterStep(PhysicsObject* object, float speed = 0.0f)
    {
        // Waking the body makes the world step move it even if it fell asleep while still.
        object->body->SetLinearVelocity(b2Vec2(0.0f, speed));
        object->body->SetAwake(true);
        game().waterStep(1.0f);
        game().getWorld()->Step(GameLua::PHYSICS_STEP, 10, 10);
        // Clearing forces stops this step's water force from adding to the next call.
        game().getWorld()->ClearForces();
        return object->body->GetLinearVelocity().y;
    }
};

// With timeSinceLevelStart at 3, entry speed 20 gives waterSplash and speed 10 gives
// waterSplashUp. At 2 seconds there are no particles and no playWaterSplash call. In every case
// damping becomes 0.5 and waterTimerIsActive is set.
TEST_F(GameLuaWaterTest, EnteringSplashesByTheSpeedAfterTheFirstTwoSeconds)
{
    struct Case
    {
        float levelSeconds;
        float speed;
        std::vector<std::string> splashes;
        int calls;
    };
    const Case cases[] = {
        {3, 20, {"waterSplash"}, 1},
        {3, 10, {"waterSplashUp"}, 1},
        {2, 20, {}, 0},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.speed);
        particles().clearAll();
        // Above ground, where the in-game particles live.
        run("objects.waterLevel = 5 splashes = {} timeSinceLevelStart = " + std::to_string(c.levelSeconds));
        // A fresh name per case keeps the previous object's Lua table out of the next case.
        std::string name = "o" + std::to_string(index++);
        PhysicsObject* object = falling(name, -4.0f, c.speed);
        game().update(GameLua::PHYSICS_STEP);
        EXPECT_EQ(c.splashes, splashNames());
        EXPECT_EQ(std::to_string(c.calls), eval("#splashes"));
        EXPECT_EQ(0.5f, object->body->GetLinearDamping());
        EXPECT_TRUE(tableOf(name).getBoolean("waterTimerIsActive"));
        run("removeObject('" + name + "')");
    }
}

// The water level is 0. At y -4 the object is four units out and stays damped. At -6 it is past
// five units, so damping returns to 0, the flag clears and an upward splash plays.
TEST_F(GameLuaWaterTest, LeavingByMoreThanFiveUnitsResetsDampingAndFlag)
{
    run("timeSinceLevelStart = 3");
    PhysicsObject* object = falling("a", 1.0f, 0.0f);
    game().waterStep(1.0f);
    ASSERT_EQ(0.5f, object->body->GetLinearDamping());

    object->y = -4.0f;
    game().waterStep(1.0f);
    EXPECT_EQ(0.5f, object->body->GetLinearDamping());

    // Cleared so the only particles left come from leaving the water.
    particles().clearAll();
    object->y = -6.0f;
    object->body->SetLinearVelocity(b2Vec2(0.0f, -8.0f));
    game().waterStep(1.0f);
    EXPECT_EQ(0.0f, object->body->GetLinearDamping());
    EXPECT_FALSE(tableOf("a").getBoolean("waterTimerIsActive"));
    EXPECT_EQ(std::vector<std::string>{"waterSplashUp"}, splashNames());
}

// Positive y is downward here, so negative velocity means the water pushes up. timeWithoutMoving
// counts 1, then 2, on still steps. The third still step gets no force, so gravity alone makes
// velocity positive and the count stays at 2. Starting at speed 1 counts as moving: the count
// resets to 0 and the force returns, keeping velocity below 1.
TEST_F(GameLuaWaterTest, StillObjectsLoseTheForceAfterTwoSecondsUntilTheyMove)
{
    PhysicsObject* object = falling("a", 1.0f, 0.0f);
    EXPECT_LT(velocityAfterStep(object), 0.0f);
    EXPECT_EQ(1.0f, tableOf("a").getNumber("timeWithoutMoving"));
    EXPECT_LT(velocityAfterStep(object), 0.0f);
    EXPECT_EQ(2.0f, tableOf("a").getNumber("timeWithoutMoving"));
    EXPECT_GT(velocityAfterStep(object), 0.0f);
    EXPECT_EQ(2.0f, tableOf("a").getNumber("timeWithoutMoving"));
    EXPECT_LT(velocityAfterStep(object, 1.0f), 1.0f);
    EXPECT_EQ(0.0f, tableOf("a").getNumber("timeWithoutMoving"));
}

// A sleeping object of collider type 4 in the water has its strength set to 0 and is listed in
// deadBlocks after a single step.
TEST_F(GameLuaWaterTest, SunkenTypeFourObjectsDie)
{
    PhysicsObject* object = falling("a", 1.0f, 0.0f);
    object->colliderType = 4;
    object->body->SetAwake(false);
    game().waterStep(1.0f);
    EXPECT_EQ(0.0f, tableOf("a").getNumber("strength"));
    EXPECT_TRUE(game().getTable("deadBlocks").isTable("a"));
}

// With waterLevel nil, even a fast type-4 object gets no damping, no water fields and no strength
// change.
TEST_F(GameLuaWaterTest, WithoutAWaterLevelNothingChanges)
{
    run("objects.waterLevel = nil");
    PhysicsObject* object = falling("a", 1.0f, 20.0f);
    object->colliderType = 4;
    game().waterStep(1.0f);
    EXPECT_EQ(0.0f, object->body->GetLinearDamping());
    EXPECT_FALSE(tableOf("a").isBoolean("waterTimerIsActive"));
    EXPECT_FALSE(tableOf("a").isNumber("timeWithoutMoving"));
    EXPECT_FALSE(tableOf("a").isNumber("strength"));
}

// Settings 0, nil and NaN (0/0 in Lua) must all keep velocity finite and still push up on the
// first two steps. Five steps log exactly one warning, and loading a level allows exactly one
// more.
TEST_F(GameLuaWaterTest, AnUnusableMaximumDepthGivesFullBuoyancyAndOneWarning)
{
    const char* settings[] = {"0", "nil", "0/0"};
    for (const char* setting : settings)
    {
        SCOPED_TRACE(setting);
        // Rebuilding the harness per setting resets the once-per-level warning state.
        harness.destroy();
        SetUp();
        run(std::string("waterMaxBuoyancyDepth = ") + setting);
        PhysicsObject* object = falling("a", 1.0f, 0.0f);
        // Drops records from setup so that only the stepping warnings are counted.
        log.take();
        for (int i = 0; i < 5; ++i)
        {
            float v = velocityAfterStep(object);
            EXPECT_TRUE(std::isfinite(v));
            // From the third step on the still object gets no force.
            if (i < 2)
            {
                EXPECT_LT(v, 0.0f);
            }
        }
        int warnings = 0;
        for (const CapturedRecord& r : log.take())
            if (r.level == lang::log::WARNING)
                ++warnings;
        EXPECT_EQ(1, warnings);

        // A new level warns again.
        run("loadLevel('/levels/none', '')");
        log.take();
        velocityAfterStep(object);
        warnings = 0;
        for (const CapturedRecord& r : log.take())
            if (r.level == lang::log::WARNING)
                ++warnings;
        EXPECT_EQ(1, warnings);
    }
}

// Passes when stepping and updating finish without failure while the splash callback removes the
// object being handled, the other object, both, or loads a new level.
TEST_F(GameLuaWaterTest, SplashScriptsThatRemoveObjectsEndTheStepSafely)
{
    struct Case
    {
        const char* script;
    };
    const Case cases[] = {
        {"function playWaterSplash() removeObject('a') end"},
        {"function playWaterSplash() removeObject('b') end"},
        {"function playWaterSplash() removeObject('a') removeObject('b') end"},
        {"function playWaterSplash() blockTable = {} loadLevel('/levels/none', '') end"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.script);
        run(std::string("timeSinceLevelStart = 3 ") + c.script);
        falling("a", 1.0f, 20.0f);
        falling("b", 1.0f, 20.0f);
        game().waterStep(1.0f);
        game().update(GameLua::PHYSICS_STEP);
        // Clears both objects before the next case reuses the names a and b.
        run("removeObject('a') removeObject('b')");
    }
}

} // namespace
