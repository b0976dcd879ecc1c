/*
 * Tests GameLua's Box2D contact handling. This covers the collider-type matrix that decides which
 * objects meet, the damage and reports that contacts produce, how a projectile's velocity is set
 * after it breaks a block, and what happens to script errors and forbidden calls inside contact
 * callbacks. Each test loads test::physicsScript() and builds bodies with further Lua. It then
 * calls takeLevelTables and setPhysicsEnabled before stepping by PHYSICS_STEP. The script records
 * each contact report as an entry in the global calls table: kind, two object names and two
 * values.
 */
#include "GameLua.h"
#include "PhysicsObject.h"
#include "PhysicsTestSupport.h"

#include "lang/Log.h"
#include "lua/LuaException.h"
#include "support/CapturingLogListener.h"
#include "support/GameLuaHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace
{

// Shared setup in which projectile P hits block K during the first step.
const char* hitScript = test::hitScript();

struct GameLuaCollisionTest : ::testing::Test
{
    test::GameLuaHarness harness;

    // Every test here follows this order: physics script, then test script, then takeLevelTables,
    // then physics on.
    GameLua& start(const std::string& script)
    {
        GameLua& game = harness.start(test::physicsScript());
        harness.run(script);
        game.takeLevelTables();
        game.setPhysicsEnabled(true);
        return game;
    }

    /// The recorded call `index` (from 1) as text: "kind a b x y".
    std::string call(int index)
    {
        lua::LuaTable calls = harness.game->getTable("calls");
        if (!calls.isTable(index))
            return "none";
        lua::LuaTable c = calls.getTable(index);
        char numbers[64];
        std::snprintf(numbers, sizeof numbers, "%.4f %s", c.getNumber(4),
                      c.isBoolean(5) ? (c.getBoolean(5) ? "true" : "false") : c.getString(5).c_str());
        return c.getString(1) + " " + c.getString(2) + " " + c.getString(3) + " " + numbers;
    }
};

TEST_F(GameLuaCollisionTest, CollisionMatrixDecidesWhichTypesMeet)
{
    // Symmetric matrix over collider types 0 to 5: types 1 and 2 skip each other, type 5 skips 3
    // and 4, and every other pair meets.
    const bool expected[6][6] = {
        {1, 1, 1, 1, 1, 1}, {1, 1, 0, 1, 1, 1}, {1, 0, 1, 1, 1, 1},
        {1, 1, 1, 1, 1, 0}, {1, 1, 1, 1, 1, 0}, {1, 1, 1, 0, 0, 1},
    };
    GameLua& game = start("createBox('a', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0)\n"
                          "createBox('b', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0)\n"
                          "createBox('c', '', 0, 0, 1, 1, 1, 0, 0, false, false, 0)\n");
    b2Fixture* a = game.findBody("a")->GetFixtureList();
    b2Fixture* b = game.findBody("b")->GetFixtureList();
    b2Fixture* c = game.findBody("c")->GetFixtureList();
    for (int i = 0; i < 6; ++i)
    {
        for (int j = 0; j < 6; ++j)
        {
            SCOPED_TRACE(std::to_string(i) + " " + std::to_string(j));
            // Every pair has an onBegin handler, and none has onEnd or onPreSolve.
            const GameLua::CollisionHandler& handler = game.getCollisionHandler(i, j);
            EXPECT_EQ(handler.enabled, expected[i][j]);
            EXPECT_FALSE(handler.onBegin.isEmpty());
            EXPECT_TRUE(handler.onEnd.isEmpty());
            EXPECT_TRUE(handler.onPreSolve.isEmpty());
            // Types are changed directly on the objects between pairs, and ShouldCollide reads
            // them on every call.
            test::objectOf(game, "a")->colliderType = i;
            test::objectOf(game, "b")->colliderType = j;
            test::objectOf(game, "c")->colliderType = j;
            EXPECT_EQ(game.ShouldCollide(a, b), expected[i][j]);
            // An object made with collides false meets nothing.
            EXPECT_FALSE(game.ShouldCollide(a, c));
        }
    }
    // A ray with a null first fixture reports no hit.
    EXPECT_FALSE(game.RayCollide(nullptr, a));
}

TEST_F(GameLuaCollisionTest, ContactsDealDamageAndReportIt)
{
    struct Case
    {
        const char* name;
        const char* script;
        const char* call;
        std::function<void(GameLua&)> check;
    };
    // Each expected call reads "kind name name impact value". The "loading" and "editing" cases
    // make no call and leave K at strength 2.
    const Case cases[] = {
        {"projectile breaks block", "", "projectile P K 3.0000 2",
         [](GameLua& game)
         {
             EXPECT_TRUE(game.getTable("dead").getBoolean("K"));
             EXPECT_EQ(game.findBody("K"), nullptr);
             EXPECT_NEAR(game.findBody("P")->GetLinearVelocity().x, 5.0f, 1e-3);
             EXPECT_NEAR(game.getTable("objects").getTable("world").getTable("K").getNumber("strength"),
                         -0.5f, 1e-5);
         }},
        {"defence holds", "objects.world.K.defence = 4", "projectile P K 3.0000 -1",
         [](GameLua& game)
         {
             EXPECT_TRUE(game.getTable("dead").isNil("K"));
             EXPECT_NE(game.findBody("K"), nullptr);
             EXPECT_EQ(game.getTable("objects").getTable("world").getTable("K").getNumber("strength"), 2.0f);
             EXPECT_LT(game.findBody("P")->GetLinearVelocity().x, 15.0f);
         }},
        {"damage multiplier", "blockTable.damageFactors.std.damageMultiplier.wood = 2",
         "projectile P K 6.0000 2",
         [](GameLua& game) { EXPECT_TRUE(game.getTable("dead").getBoolean("K")); }},
        // The names come in the contact's fixture order.
        {"two projectiles", "setColliderType('K', 1)", "projectile K P 3.0000 0",
         [](GameLua& game) {
             EXPECT_EQ(game.getTable("objects").getTable("world").getTable("K").getNumber("strength"), 2.0f);
         }},
        {"loading", "", "none",
         [](GameLua& game) {
             EXPECT_EQ(game.getTable("objects").getTable("world").getTable("K").getNumber("strength"), 2.0f);
         }},
        {"editing", "setEditing(true)", "none",
         [](GameLua& game) {
             EXPECT_EQ(game.getTable("objects").getTable("world").getTable("K").getNumber("strength"), 2.0f);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::GameLuaHarness h;
        GameLua& game = h.start(test::physicsScript());
        h.run(hitScript);
        h.run(c.script);
        game.takeLevelTables();
        game.setPhysicsEnabled(true);
        // Level loading is switched on only for the "loading" case.
        game.setLevelLoading(std::string(c.name) == "loading");
        game.update(GameLua::PHYSICS_STEP);
        lua::LuaTable calls = game.getTable("calls");
        std::string first = "none";
        if (calls.isTable(1))
        {
            lua::LuaTable call = calls.getTable(1);
            char numbers[64];
            std::snprintf(numbers, sizeof numbers, "%.4f %g", call.getNumber(4), call.getNumber(5));
            first = call.getString(1) + " " + call.getString(2) + " " + call.getString(3) + " " + numbers;
        }
        EXPECT_EQ(first, c.call);
        // A single step makes exactly one report.
        EXPECT_TRUE(calls.isNil(2));
        c.check(game);
    }
}

TEST_F(GameLuaCollisionTest, BrokenBlockLetsTheProjectilePassWithAThirdOfItsSpeed)
{
    GameLua& game = start(hitScript);
    game.update(GameLua::PHYSICS_STEP);
    EXPECT_EQ(call(1), "projectile P K 3.0000 2");
    EXPECT_TRUE(game.getTable("dead").getBoolean("K"));
    b2Vec2 v = game.findBody("P")->GetLinearVelocity();
    // P had speed 15 and keeps a third of it after breaking K, which gives 5.
    EXPECT_NEAR(v.x, 5.0f, 1e-3);
    EXPECT_EQ(v.y, 0.0f);
    for (int i = 0; i < 10; ++i)
        game.update(GameLua::PHYSICS_STEP);
    // With K gone, ten more steps carry P past x = 2.1.
    EXPECT_GT(game.findBody("P")->GetPosition().x, 2.1f);
}

TEST_F(GameLuaCollisionTest, LegacyPathSetsTheVelocityDuringTheStep)
{
    struct Case
    {
        const char* legacy;
        float velocity;
    };
    // Strength 2.4: the default path keeps (3 - 2.4) / 3 of the speed, the
    // legacy path 0.1 / 2 / 3 * 17.5 of it; a stored false is legacy too.
    const Case cases[] = {{"nil", 3.0f}, {"true", 4.375f}, {"false", 4.375f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.legacy);
        test::GameLuaHarness h;
        GameLua& game = h.start(test::physicsScript());
        h.run(hitScript);
        h.run(std::string("objects.world.K.strength = 2.4; objects.world.P.useLegacyCollisionPath = ") +
              c.legacy);
        game.takeLevelTables();
        game.setPhysicsEnabled(true);
        game.update(GameLua::PHYSICS_STEP);
        EXPECT_NEAR(game.findBody("P")->GetLinearVelocity().x, c.velocity, 0.01f);
        EXPECT_TRUE(game.getTable("dead").getBoolean("K"));
    }
}

TEST_F(GameLuaCollisionTest, RestingProjectileKeepsAFiniteVelocity)
{
    // No damage at all, and a negative defence that still breaks the block:
    // both paths would divide by zero.
    for (const char* legacy : {"nil", "true"})
    {
        SCOPED_TRACE(legacy);
        test::GameLuaHarness h;
        GameLua& game = h.start(test::physicsScript());
        h.run(hitScript);
        // P is at rest and K moves into it at -15, so the contact still breaks K through its
        // negative defence.
        h.run(std::string("setVelocity('P', 0, 0); setVelocity('K', -15, 0); objects.world.K.defence = -1; "
                          "objects.world.K.strength = 0.5; objects.world.P.useLegacyCollisionPath = ") +
              legacy);
        game.takeLevelTables();
        game.setPhysicsEnabled(true);
        game.update(GameLua::PHYSICS_STEP);
        EXPECT_TRUE(game.getTable("dead").getBoolean("K"));
        b2Vec2 v = game.findBody("P")->GetLinearVelocity();
        // IsValid fails on NaN or infinite components.
        EXPECT_TRUE(v.IsValid());
    }
}

TEST_F(GameLuaCollisionTest, BlocksHitEachOtherByImpact)
{
    // Momentum difference 50: impact 5.
    GameLua& game = start("setWorldGravity(0, 0)\n"
                          "createBox('A', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0)\n"
                          "createBox('B', '', 1.19, 0, 1, 1, 1, 0, 0, true, false, 0)\n"
                          "objects.world.A.strength = 10; objects.world.A.defence = 6\n"
                          "objects.world.B.strength = 3; objects.world.B.defence = 1\n"
                          "scoreTable.blocks.score = 7\n"
                          "setVelocity('A', 50, 0)\n"
                          "function removeBlocks() end\n");
    game.update(GameLua::PHYSICS_STEP);
    EXPECT_EQ(call(1), "block A B 5.0000 true");
    EXPECT_EQ(call(2), "none");
    lua::LuaTable world = game.getTable("objects").getTable("world");
    // A, with defence 6, keeps its strength of 10 after an impact of 5; B, with strength 3 and
    // defence 1, drops by 4 to -1 and is listed in deadBlocks.
    EXPECT_EQ(world.getTable("A").getNumber("strength"), 10.0f);
    EXPECT_EQ(world.getTable("B").getNumber("strength"), -1.0f);
    EXPECT_TRUE(game.getTable("deadBlocks").isTable("B"));
    EXPECT_TRUE(game.getTable("deadBlocks").isNil("A"));
    // The empty removeBlocks leaves B's entry for the check, and the block score rises from 7 to
    // 37.
    EXPECT_EQ(game.getTable("scoreTable").getTable("blocks").getNumber("score"), 37.0f);
}

TEST_F(GameLuaCollisionTest, FixtureWithoutObjectCollidesAndCallsNoScript)
{
    GameLua& game = start("createBox('ground', '', 0, 2, 10, 1, 0, 0.5, 0, true, false, 0)\n"
                          "objects.world.ground.strength = 1\n");
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(0.0f, 0.0f);
    // A body built straight through Box2D has no GameLua object behind its fixture.
    b2Body* loose = game.getWorld()->CreateBody(&def);
    b2CircleShape circle;
    circle.m_radius = 0.5f;
    loose->CreateFixture(&circle, 1.0f);
    for (int i = 0; i < 30; ++i)
        game.update(GameLua::PHYSICS_STEP);
    EXPECT_EQ(call(1), "none");
    // The loose circle comes to rest on the ground rather than falling through, and no script
    // callback runs.
    EXPECT_NEAR(loose->GetPosition().y, 2.0f - 0.5f - 0.1f - 0.5f, 0.05f);
}

TEST_F(GameLuaCollisionTest, ScriptErrorsInContactsArriveAfterTheStep)
{
    struct Case
    {
        const char* name;
        const char* script;
        /// The exception text starts with this.
        const char* message;
    };
    const Case cases[] = {
        {"error", "function projectileCollision() seq[#seq + 1] = 'p'; _G.error('boom', 0) end", "boom"},
        {"create while locked",
         "function projectileCollision() seq[#seq + 1] = 'p'; createBox('new', '', 0, 5, 1, 1, 1, 0, 0, "
         "true, false, "
         "0) end",
         "createBox(\"new\"): not allowed during a physics step (from a contact callback)"},
        {"missing factors", "objects.world.P.damageFactors = 'nothing'",
         "Tried to get value nothing from table, but type was NIL instead of TABLE"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::GameLuaHarness h;
        GameLua& game = h.start(test::physicsScript());
        h.run(hitScript);
        // A second pair of blocks meets in the same step.
        h.run("createBox('A', '', 0, 10, 1, 1, 1, 0, 0, true, false, 0)\n"
              "createBox('B', '', 1.19, 10, 1, 1, 1, 0, 0, true, false, 0)\n"
              "setVelocity('A', 50, 0)\n"
              "seq = {}\n"
              "removes = 0\n"
              "function removeBlocks() removes = removes + 1 end\n"
              "function blockCollision() seq[#seq + 1] = 'b' end\n"
              "function projectileCollision() seq[#seq + 1] = 'p' end\n");
        // The case script runs last, so it replaces the quiet projectileCollision defined just
        // above.
        h.run(c.script);
        game.takeLevelTables();
        game.setPhysicsEnabled(true);
        // The body count before the step; an error in the middle of the step must not change it.
        int bodies = game.getWorld()->GetBodyCount();
        try
        {
            game.update(GameLua::PHYSICS_STEP);
            // Reached only if the step threw nothing.
            ADD_FAILURE() << "no error";
        }
        catch (const lua::LuaException& e)
        {
            std::string text = e.what();
            EXPECT_EQ(text.substr(0, std::strlen(c.message)), c.message) << text;
            if (c.name == std::string("error"))
            {
                EXPECT_NE(text.find("Call stack:"), std::string::npos) << text;
            }
        }
        // After the exception the world is unlocked again, so later script calls can create and
        // remove bodies.
        EXPECT_FALSE(game.getWorld()->IsLocked());
        EXPECT_EQ(game.getWorld()->GetBodyCount(), bodies);
        // The step ended at the error, so removeBlocks was never called.
        EXPECT_EQ(game.getNumber("removes"), 0.0f);
        // The failing callback was the last of the step.
        lua::LuaTable seq = game.getTable("seq");
        // For "missing factors" the projectile contact fails before its callback runs, so seq is
        // empty or ends with the block's 'b'.
        if (c.name != std::string("missing factors"))
            EXPECT_EQ(seq.getString(seq.size()), "p");
        else
            EXPECT_TRUE(seq.isNil(1) || seq.getString(seq.size()) == "b");

        // Near A: a weld with a long lever is refused.
        h.run("createBox('later', '', 0, 8.5, 1, 1, 1, 0, 0, true, false, 0)\n"
              "createJoint({ type = 2, name = 'j', end1 = 'later', end2 = 'A' })\n"
              "removeObject('K')\n");
        // The game still works after the error: new objects can be made and old ones removed.
        EXPECT_NE(game.findBody("later"), nullptr);
        EXPECT_EQ(game.findBody("K"), nullptr);
        EXPECT_EQ(game.getWorld()->GetJointCount(), 1);
    }
}

} // namespace

namespace
{

TEST(CollisionMatrixStepTest, FallingObjectsMeetTheGroundByType)
{
    struct Case
    {
        int fallingType;
        int groundType;
        bool groundCollides;
        bool rests;
    };
    // Types 1 and 2 skip each other, and type 5 skips 3 and 4. A ground made with collides false
    // lets even type 0 through.
    const Case cases[] = {
        {0, 0, true, true},  {1, 2, true, false}, {2, 1, true, false}, {5, 3, true, false},
        {4, 5, true, false}, {5, 0, true, true},  {5, 5, true, true},  {0, 0, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.fallingType) + " on " + std::to_string(c.groundType) +
                     (c.groundCollides ? "" : ", ground collides false"));
        test::GameLuaHarness h;
        GameLua& game = h.start(test::physicsScript());
        h.run(std::string("createBox('ground', '', 0, 3, 10, 1, 0, 0.5, 0, ") +
              (c.groundCollides ? "true" : "false") +
              ", false, 0)\n"
              "createCircle('ball', '', 0, 0, 0.5, 1, 0.5, 0, false, 0)\n"
              "setColliderType('ground', " +
              std::to_string(c.groundType) + ")\nsetColliderType('ball', " + std::to_string(c.fallingType) +
              ")\n");
        game.takeLevelTables();
        game.setPhysicsEnabled(true);
        // Forty-five steps give the ball time to reach the ground at y = 3; y grows as the ball
        // falls.
        for (int i = 0; i < 45; ++i)
            game.update(GameLua::PHYSICS_STEP);
        float y = game.findBody("ball")->GetPosition().y;
        if (c.rests)
            EXPECT_NEAR(y, 3.0f - 0.5f - 0.1f - 0.5f, 0.05f);
        else
            EXPECT_GT(y, 4.0f);
    }
}

TEST(CollisionMatrixStepTest, PoseChangesFromContactsAreSkippedWithAWarning)
{
    struct Case
    {
        const char* script;
        const char* warning;
    };
    // Each pose or size change made from a contact callback is skipped, with exactly one warning
    // naming the call and the object.
    const Case cases[] = {
        {"setPosition('A', 5, 5)", "setPosition(\"A\"): skipped during a physics step\n"},
        {"setRotation('A', 1)", "setRotation(\"A\"): skipped during a physics step\n"},
        {"setObjectParameter('A', 2, 0)", "setObjectParameter(\"A\"): skipped during a physics step\n"},
        {"resizeCircle('P', 2)", "resizeCircle(\"P\"): skipped during a physics step\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.script);
        test::GameLuaHarness h;
        GameLua& game = h.start(test::physicsScript());
        h.run(test::hitScript());
        h.run("createBox('A', '', 0, 20, 1, 1, 1, 0, 0, true, false, 0)\n"
              "function projectileCollision() " +
              std::string(c.script) + " end\n");
        game.takeLevelTables();
        game.setPhysicsEnabled(true);
        test::CapturingLogListener log;
        game.update(GameLua::PHYSICS_STEP);
        std::vector<test::CapturedRecord> warnings = log.on("", lang::log::WARNING);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].message, c.warning);
        // A keeps its type, angle and position, and P keeps its radius of 0.5, so no part of the
        // skipped call took effect.
        b2Body* a = game.findBody("A");
        EXPECT_EQ(a->GetType(), b2_dynamicBody);
        EXPECT_EQ(a->GetAngle(), 0.0f);
        EXPECT_EQ(a->GetPosition().x, 0.0f);
        EXPECT_EQ(game.findBody("P")->GetFixtureList()->GetShape()->m_radius, 0.5f);
    }
}

} // namespace
