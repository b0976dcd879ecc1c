/*
 * Tests how the game's Lua natives create, change and remove Box2D-backed physics objects, and how
 * world settings and log messages come out. Each test starts a game with a physics script through
 * GameLuaHarness, runs Lua, then checks three things: the PhysicsObject, its b2Body and the
 * script's objects.world table. Some tests build a new harness for each case so that no state
 * passes from one case to the next. Messages are captured with CapturingLogListener and checked by
 * level, text and origin.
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

struct GameLuaPhysicsTest : ::testing::Test
{
    test::GameLuaHarness harness;

    // The physics script is always loaded first, and the extra script is run only if it is not
    // empty.
    GameLua& start(const std::string& script = std::string())
    {
        GameLua& game = harness.start(test::physicsScript());
        if (!script.empty())
            harness.run(script);
        return game;
    }
    // Looks up a named object in the running game.
    PhysicsObject* object(const std::string& name) { return test::objectOf(*harness.game, name); }
};

// Table-driven cases, each on its own game. Each case runs one Lua snippet and passes its object
// "o" to a check. One case ends its outline table with nil before a fifth point, and only the
// three points before the gap are expected to become vertices.
TEST_F(GameLuaPhysicsTest, NativesChangeObjectsAsScriptsAsk)
{
    struct Case
    {
        const char* name;
        const char* script;
        std::function<void(GameLua&, PhysicsObject*)> check;
    };
    const Case cases[] = {
        {"static box", "createBox('o', '', 1, 2, 2, 1, 0, 0.5, 0.2, true, false, 3)",
         [](GameLua& game, PhysicsObject* o)
         {
             // A moving flag of 0 makes a static body with angular damping 1 and a table mass of
             // 0.
             EXPECT_EQ(o->body->GetType(), b2_staticBody);
             EXPECT_EQ(o->body->GetAngularDamping(), 1.0f);
             lua::LuaTable t = game.getTable("objects").getTable("world").getTable("o");
             EXPECT_EQ(t.getString("type"), "box");
             EXPECT_EQ(t.getNumber("mass"), 0.0f);
             // Boxes report a radius of −1, and circles report −1 for width and height.
             EXPECT_EQ(t.getNumber("radius"), -1.0f);
             EXPECT_EQ(t.getNumber("width"), 2.0f);
             EXPECT_EQ(t.getNumber("z_order"), 3.0f);
             EXPECT_EQ(o->colliderType, 0);
             EXPECT_TRUE(o->collides);
         }},
        {"dynamic circle", "createCircle('o', '', 1, 2, 0.5, 2, 0.3, 0.1, false, 0)",
         [](GameLua& game, PhysicsObject* o)
         {
             EXPECT_EQ(o->body->GetType(), b2_dynamicBody);
             lua::LuaTable t = game.getTable("objects").getTable("world").getTable("o");
             EXPECT_EQ(t.getString("type"), "circle");
             EXPECT_EQ(t.getNumber("width"), -1.0f);
             EXPECT_EQ(t.getNumber("height"), -1.0f);
             EXPECT_EQ(t.getNumber("radius"), 0.5f);
             b2MassData mass;
             o->body->GetFixtureList()->GetMassData(&mass);
             EXPECT_EQ(t.getNumber("mass"), mass.mass);
             // The mass is density · π · r²: 2 · π · 0.25 ≈ 1.571, and it matches the fixture's
             // own mass data.
             EXPECT_NEAR(t.getNumber("mass"), 2.0f * 3.14159265f * 0.25f, 1e-5);
         }},
        {"triangle",
         "createPolygon('o', '', 0, 0, {{x = 0, y = 0}, {x = 1, y = 0}, {x = 0, y = 1}}, 1, 0, 0, true, "
         "false, 0)",
         [](GameLua&, PhysicsObject* o)
         {
             EXPECT_EQ(o->vertices.size(), 3u);
             EXPECT_EQ(o->body->GetFixtureList()->GetShape()->GetType(), b2Shape::e_polygon);
         }},
        {"outline ends at a gap",
         "createPolygon('o', '', 0, 0, {{x = 0, y = 0}, {x = 1, y = 0}, {x = 0, y = 1}, nil, {x = 5, y = "
         "5}}, 1, 0, 0, "
         "true, false, 0)",
         [](GameLua&, PhysicsObject* o) { EXPECT_EQ(o->vertices.size(), 3u); }},
        {"setRotation -1", "createBox('o', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0); setRotation('o', -1)",
         [](GameLua& game, PhysicsObject* o)
         {
             // An angle of −1 wraps into [0, 2π) as 2π − 1 ≈ 5.2831855. The object, both poses,
             // the table and the body all hold it.
             EXPECT_EQ(o->angle, 5.2831855f);
             EXPECT_EQ(o->poses[0].angle, 5.2831855f);
             EXPECT_EQ(o->poses[1].angle, 5.2831855f);
             EXPECT_EQ(game.getTable("objects").getTable("world").getTable("o").getNumber("angle"),
                       5.2831855f);
             EXPECT_NEAR(o->body->GetAngle(), 5.2831855f, 1e-6);
         }},
        {"setRotation 7", "createBox('o', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0); setRotation('o', 7)",
         [](GameLua&, PhysicsObject* o) { EXPECT_EQ(o->angle, std::fmod(7.0f, 6.2831855f)); }},
        {"setPosition",
         "createBox('o', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0); setRotation('o', 1); setPosition('o', 3, "
         "4)",
         [](GameLua& game, PhysicsObject* o)
         {
             // Moving the object keeps its angle of 1, and every stored pose takes the new
             // position.
             EXPECT_EQ(o->body->GetPosition(), b2Vec2(3.0f, 4.0f));
             EXPECT_NEAR(o->body->GetAngle(), 1.0f, 1e-6);
             for (const PhysicsObject::Pose& pose : o->poses)
             {
                 EXPECT_EQ(pose.x, 3.0f);
                 EXPECT_EQ(pose.y, 4.0f);
             }
             EXPECT_EQ(o->x, 3.0f);
             lua::LuaTable t = game.getTable("objects").getTable("world").getTable("o");
             EXPECT_EQ(t.getNumber("x"), 3.0f);
             EXPECT_EQ(t.getNumber("y"), 4.0f);
         }},
        {"impulse at the body position",
         "createCircle('o', '', 0, 0, 1, 1, 0, 0, false, 0); applyImpulse('o', 3, 0)",
         [](GameLua&, PhysicsObject* o)
         {
             // An impulse at the centre only moves the body, while an impulse at the point (0, 1)
             // also makes it spin.
             EXPECT_GT(o->body->GetLinearVelocity().x, 0.0f);
             EXPECT_EQ(o->body->GetAngularVelocity(), 0.0f);
         }},
        {"impulse at a point",
         "createCircle('o', '', 0, 0, 1, 1, 0, 0, false, 0); applyImpulse('o', 3, 0, 0, 1)",
         [](GameLua&, PhysicsObject* o)
         {
             EXPECT_GT(o->body->GetLinearVelocity().x, 0.0f);
             EXPECT_NE(o->body->GetAngularVelocity(), 0.0f);
         }},
        {"force",
         "createCircle('o', '', 0, 0, 1, 1, 0, 0, false, 0); setSleeping('o', true); applyForceNative('o', "
         "1, 2, 0, 0)",
         [](GameLua& game, PhysicsObject* o)
         {
             // A force wakes the sleeping body, and one physics step then gives it a positive x
             // velocity.
             EXPECT_TRUE(o->body->IsAwake());
             game.stepWorld(GameLua::PHYSICS_STEP);
             EXPECT_GT(o->body->GetLinearVelocity().x, 0.0f);
         }},
        {"stretch 1.9 truncates to 1",
         "createBox('o', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0); setObjectParameter('o', 6, 1.9)",
         [](GameLua&, PhysicsObject* o) { EXPECT_TRUE(o->stretchEnabled); }},
        {"stretch 2",
         "createBox('o', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0); setObjectParameter('o', 6, 1.9); "
         "setObjectParameter('o', 6, 2)",
         [](GameLua&, PhysicsObject* o) { EXPECT_FALSE(o->stretchEnabled); }},
        {"stretch factors",
         "createBox('o', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0); setObjectParameter('o', 5.7, 0.25)",
         [](GameLua&, PhysicsObject* o)
         {
             // Parameter 5.7 is truncated to 5, which sets every stretch factor. In the cases
             // above, parameter 6 with 1.9 is truncated to 1 and turns stretching on, and a value
             // of 2 turns it off.
             for (float s : o->stretch)
                 EXPECT_EQ(s, 0.25f);
         }},
        {"phase", "createBox('o', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0); setObjectParameter('o', 7, 0)",
         [](GameLua&, PhysicsObject* o)
         {
             // Parameter 7 is expected to pick a phase in [0, 2π] and reset the countdown to 0.
             EXPECT_GE(o->phase, 0.0f);
             EXPECT_LE(o->phase, 6.2831855f);
             EXPECT_EQ(o->countdown, 0.0f);
         }},
        {"body type",
         "createBox('o', '', 0, 0, 1, 1, 0, 0, 0, true, false, 0); setObjectParameter('o', 2, 1)",
         [](GameLua&, PhysicsObject* o) { EXPECT_EQ(o->body->GetType(), b2_dynamicBody); }},
        {"density keeps the mass",
         "createBox('o', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0); setDensity('o', 5)",
         [](GameLua& game, PhysicsObject* o)
         {
             // The fixture takes the new density of 5, but the body and table mass stay at 1.
             EXPECT_EQ(o->density, 5.0f);
             EXPECT_EQ(o->body->GetFixtureList()->GetDensity(), 5.0f);
             EXPECT_EQ(o->body->GetMass(), 1.0f);
             EXPECT_EQ(game.getTable("objects").getTable("world").getTable("o").getNumber("mass"), 1.0f);
         }},
        {"material",
         "createBox('o', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0); setFriction('o', 0.7); "
         "setRestitution('o', 0.4)",
         [](GameLua&, PhysicsObject* o)
         {
             EXPECT_EQ(o->body->GetFixtureList()->GetFriction(), 0.7f);
             EXPECT_EQ(o->body->GetFixtureList()->GetRestitution(), 0.4f);
             EXPECT_EQ(o->friction, 0.7f);
         }},
        {"resizeCircle", "createCircle('o', '', 0, 0, 1, 1, 0, 0, false, 0); resizeCircle('o', 2)",
         [](GameLua& game, PhysicsObject* o)
         {
             // Resizing leaves a single fixture with radius 2, while the table still holds the
             // radius of 1 it was created with.
             EXPECT_EQ(o->body->GetFixtureList()->GetShape()->m_radius, 2.0f);
             EXPECT_EQ(o->body->GetFixtureList()->GetNext(), nullptr);
             EXPECT_EQ(game.getTable("objects").getTable("world").getTable("o").getNumber("radius"), 1.0f);
         }},
        {"velocities and damping",
         "createCircle('o', '', 0, 0, 1, 1, 0, 0, false, 0); setVelocity('o', 1, 2); setAngularVelocity('o', "
         "3); "
         "setLinearDamping('o', 0.5); setColliderType('o', 4); setScale('o', 2)",
         [](GameLua&, PhysicsObject* o)
         {
             EXPECT_EQ(o->body->GetLinearVelocity(), b2Vec2(1.0f, 2.0f));
             EXPECT_EQ(o->body->GetAngularVelocity(), 3.0f);
             EXPECT_EQ(o->body->GetLinearDamping(), 0.5f);
             EXPECT_EQ(o->colliderType, 4);
             EXPECT_EQ(o->drawScale, 2.0f);
         }},
        {"sleeping", "createCircle('o', '', 0, 0, 1, 1, 0, 0, false, 0); setSleeping('o', true)",
         [](GameLua&, PhysicsObject* o) { EXPECT_FALSE(o->body->IsAwake()); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new harness for each case keeps bodies named "o" from piling up across cases.
        test::GameLuaHarness h;
        GameLua& game = h.start(test::physicsScript());
        h.run(c.script);
        PhysicsObject* o = test::objectOf(game, "o");
        ASSERT_NE(o, nullptr);
        c.check(game, o);
    }
}

TEST_F(GameLuaPhysicsTest, WorldAndViewSettings)
{
    struct Case
    {
        const char* script;
        uint32_t colour;
    };
    // The channels are truncated and clamped to 0..255: 300 → FF, −5 → 00, 127.9 → 7F. NaN gives
    // 0, and the packed result is 0xRRGGBB with the top byte zero.
    const Case cases[] = {
        {"setBGColor(300, -5, 127.9)", 0xFF007Fu},
        {"setBGColor(0, 255, 1)", 0x00FF01u},
        {"setBGColor(0/0, 0/0, 0/0)", 0x000000u},
    };
    GameLua& game = start();
    // Before any setBGColor call, the colour reads as all ones, top byte included.
    EXPECT_EQ(game.getBackgroundColour(), 0xFFFFFFFFu);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.script);
        harness.run(c.script);
        EXPECT_EQ(game.getBackgroundColour(), c.colour);
    }

    // With a minimum world scale of 0.5, a scale of 2.5 is set as both the zoom and the tween
    // start.
    harness.run("minWorldScale = 0.5; setWorldScale(2.5); setWorldGravity(1, -3); setPhysicsEnabled(true); "
                "enabled = isPhysicsEnabled()");
    EXPECT_EQ(harness.app.zoom, 2.5f);
    EXPECT_EQ(harness.app.tweenStart, 2.5f);
    EXPECT_EQ(game.getWorld()->GetGravity(), b2Vec2(1.0f, -3.0f));
    EXPECT_TRUE(game.isPhysicsEnabled());
    EXPECT_TRUE(game.getBoolean("enabled"));
}

TEST_F(GameLuaPhysicsTest, WorldScaleHoldsOverFrames)
{
    GameLua& game = start("zoomLevel = 2; setWorldScale(2)");
    EXPECT_EQ(harness.app.previousZoom, 2.0f);
    // One second of 1/30 s frames must not move the zoom away from 2.
    for (int frame = 0; frame < 30; ++frame)
        game.update(1.0f / 30.0f);
    EXPECT_EQ(game.getNumber("zoomLevel"), 2.0f);
    EXPECT_EQ(harness.app.zoom, 2.0f);
}

TEST_F(GameLuaPhysicsTest, MessagesAreLoggedAsWritten)
{
    start();
    test::CapturingLogListener log;
    // The script is expected to log exactly three records: one from print, one for the unknown
    // body and one for the unknown sprite.
    harness.run("print('100%s')\n"
                "setLinearDamping('nobody', 1)\n"
                "createPolygon('p', 'NO_SUCH_SPRITE', 0, 0, {{x = 0, y = 0}, {x = 1, y = 0}, {x = 0, y = "
                "1}}, 1, 0, 0, true, "
                "false, 0)\n"
                "createBox('b', 'NO_SUCH_SPRITE', 0, 3, 1, 1, 1, 0, 0, true, false, 0)\n");
    std::vector<test::CapturedRecord> records = log.take();
    ASSERT_EQ(records.size(), 3u);

    // print passes "%s" through as text, with no file, function or channel.
    EXPECT_EQ(records[0].message, "100%s");
    EXPECT_EQ(records[0].level, lang::log::INFO);
    EXPECT_FALSE(records[0].hasFile);
    EXPECT_EQ(records[0].function, "");
    EXPECT_EQ(records[0].channel, "");

    EXPECT_EQ(records[1].message, "Body name : nobody");
    EXPECT_EQ(records[1].level, lang::log::ERROR);
    EXPECT_EQ(records[2].message, "Sprite not found: NO_SUCH_SPRITE\n");
    EXPECT_EQ(records[2].level, lang::log::ERROR);
}

TEST_F(GameLuaPhysicsTest, UnknownNamesChangeNothing)
{
    GameLua& game = start(
        "createBox('b', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0)\n"
        "for _, f in _G.ipairs({ setVelocity, setFriction, setDensity, setRestitution }) do\n"
        "  f('nobody', 1, 1)\n"
        "end\n"
        "applyImpulse('nobody', 1, 1); applyForceNative('nobody', 1, 1, 0, 0)\n"
        "setPosition('nobody', 1, 1); setRotation('nobody', 1); resizeCircle('nobody', 1)\n"
        "setColliderType('nobody', 1); setObjectParameter('nobody', 2, 1); setSleeping('nobody', true)\n"
        "removeObject('nobody')\n");
    // Each native called with an unknown name leaves the game with its single object, body and
    // table entry.
    EXPECT_EQ(game.getPhysicsObjects().size(), 1u);
    EXPECT_EQ(game.getWorld()->GetBodyCount(), 1);
    EXPECT_EQ(game.getTable("objects").getTable("world").size(), 1);
    EXPECT_EQ(game.findBody("nobody"), nullptr);
    EXPECT_NE(game.findBody("b"), nullptr);
}

TEST_F(GameLuaPhysicsTest, ASecondObjectOfANameReplacesTheFirst)
{
    GameLua& game = start("createCircle('a', '', 0, 0, 1, 1, 0, 0, true, 0)\n"
                          "createBox('other', '', 5, 0, 1, 1, 1, 0, 0, true, false, 0)\n"
                          "createJoint({ type = 2, name = 'j', end1 = 'a', end2 = 'other' })\n"
                          "createBox('a', '', 2, 0, 1, 1, 1, 0, 0, true, false, 0)\n");
    // Creating a second "a" destroys the first one's body and the joint attached to it, so two
    // bodies, no joints and no joint records are expected.
    EXPECT_EQ(game.getPhysicsObjects().size(), 2u);
    EXPECT_EQ(game.getWorld()->GetBodyCount(), 2);
    EXPECT_EQ(game.getWorld()->GetJointCount(), 0);
    EXPECT_TRUE(game.getJointRecords().empty());
    lua::LuaTable world = game.getTable("objects").getTable("world");
    EXPECT_EQ(world.size(), 2);
    EXPECT_EQ(world.getTable("a").getString("type"), "box");
    EXPECT_EQ(object("a")->body, game.findBody("a"));
    EXPECT_EQ(game.findBody("a")->GetPosition().x, 2.0f);

    // The old record left the velocity overrides with the body: a step
    // that applies them touches only live records.
    game.setPhysicsEnabled(true);
    // The test only expects this step to finish. It steps the world after the replacement.
    game.update(0.04f);
}

TEST_F(GameLuaPhysicsTest, RemovedObjectLeavesWorldRecordsAndOverrides)
{
    GameLua& game = start("createCircle('a', '', 0, 0, 1, 1, 0, 0, true, 0)\n"
                          "removeObject('a')\n");
    EXPECT_TRUE(game.getPhysicsObjects().empty());
    EXPECT_EQ(game.getWorld()->GetBodyCount(), 0);
    // The step runs with no objects and no bodies left.
    game.setPhysicsEnabled(true);
    game.update(0.04f);
}

TEST_F(GameLuaPhysicsTest, PolygonOutlinesAreTakenAsTheirHull)
{
    struct Case
    {
        const char* points;
        int count;
        const char* warning;
    };
    // A counter-clockwise square is taken as it is. A clockwise one is turned round with a
    // warning, and a pentagon dented at (1, 0.2) is replaced by its four-point hull with a
    // warning.
    const Case cases[] = {
        {"{{x = 0, y = 0}, {x = 1, y = 0}, {x = 1, y = 1}, {x = 0, y = 1}}", 4, nullptr},
        {"{{x = 0, y = 0}, {x = 0, y = 1}, {x = 1, y = 1}, {x = 1, y = 0}}", 4,
         "createPolygon: the outline of p runs clockwise; it is turned round\n"},
        {"{{x = 0, y = 0}, {x = 2, y = 0}, {x = 1, y = 0.2}, {x = 2, y = 2}, {x = 0, y = 2}}", 4,
         "createPolygon: the outline of p is not convex; its convex hull is used\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.points);
        // A new game for each case means each looks up its own "p" and sees only its own warnings.
        test::GameLuaHarness h;
        GameLua& game = h.start(test::physicsScript());
        test::CapturingLogListener log;
        h.run(std::string("createPolygon('p', '', 0, 0, ") + c.points + ", 1, 0, 0, true, false, 0)");
        const b2PolygonShape* shape =
            static_cast<const b2PolygonShape*>(game.findBody("p")->GetFixtureList()->GetShape());
        EXPECT_EQ(shape->m_count, c.count);
        // Every polygon fixture is expected to have a skin radius of 0.1, whatever its outline.
        EXPECT_EQ(shape->m_radius, 0.1f);
        std::vector<test::CapturedRecord> warnings = log.on("", lang::log::WARNING);
        if (c.warning == nullptr)
        {
            EXPECT_TRUE(warnings.empty());
        }
        else
        {
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_EQ(warnings[0].message, c.warning);
        }
    }
}

} // namespace
