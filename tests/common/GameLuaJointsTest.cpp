/*
 * Checks how the Lua joint functions create, configure, export and remove Box2D joints and destroy
 * links between physics objects. Each test starts the physics script in a GameLuaHarness, builds
 * bodies with createBox or createCircle, and then inspects both the Lua table objects.joints and
 * the engine-side joint records and world. Tables run with their own harness per case so that
 * every case begins with an empty world. Later tests step the physics and check joint behaviour:
 * rigid rods, spring frequency and motor reversal at limits.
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
#include <string>
#include <vector>

namespace
{

// Two boxes named 'a' and 'b', 3 units apart on the x axis. Their centres are the default anchors
// of a joint between them.
const char* twoBoxes = "createBox('a', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0)\n"
                       "createBox('b', '', 3, 0, 1, 1, 1, 0, 0, true, false, 0)\n";

struct GameLuaJointsTest : ::testing::Test
{
    test::GameLuaHarness harness;

    // Starts the physics script and then runs the test's own setup script in the same harness.
    GameLua& start(const std::string& script)
    {
        GameLua& game = harness.start(test::physicsScript());
        harness.run(script);
        return game;
    }

    // Reads the Lua table objects.joints[name] that describes one joint.
    lua::LuaTable joint(const std::string& name)
    {
        return harness.game->getTable("objects").getTable("joints").getTable(name);
    }
};

// Type 5 creates no Box2D joint, only a destroy link. Type 4 is given an x axis so that no axis
// warning is logged. The defaults are compared as Lua text: gmatch collects each field name, and
// the value is read back with tostring.
TEST_F(GameLuaJointsTest, FiveTypesWithTheirDefaults)
{
    struct Case
    {
        int type;
        b2JointType boxType;
        /// Fields with their default values as Lua text.
        const char* defaults;
    };
    const Case cases[] = {
        {1, e_distanceJoint, "frequency=4 dampingRatio=0.5 collideConnected=0"},
        {2, e_weldJoint, "collideConnected=false"},
        {3, e_revoluteJoint,
         "motor=false motorSpeed=0 maxTorque=10000 limit=false lowerLimit=0 upperLimit=3.14159274 "
         "backAndForth=false collideConnected=false"},
        {4, e_prismaticJoint,
         "limit=true lowerLimit=0 upperLimit=5 motor=true motorSpeed=0 maxTorque=10000 worldAxisX=1 "
         "worldAxisY=0 "
         "collideConnected=false backAndForth=true"},
        {5, e_unknownJoint, "destroyTimer=1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        test::GameLuaHarness h;
        GameLua& game = h.start(test::physicsScript());
        h.run(twoBoxes);
        std::string extra = c.type == 4 ? ", worldAxisX = 1" : "";
        h.run("createJoint({ type = " + std::to_string(c.type) + ", name = 'j', end1 = 'a', end2 = 'b'" +
              extra + " })");
        lua::LuaTable t = game.getTable("objects").getTable("joints").getTable("j");
        EXPECT_EQ(t.getString("name"), "j");
        EXPECT_EQ(t.getString("end1"), "a");
        EXPECT_EQ(t.getString("end2"), "b");
        EXPECT_EQ(t.getNumber("type"), static_cast<float>(c.type));
        EXPECT_EQ(t.getNumber("coordType"), 0.0f);
        h.run("text__ = ''\n"
              "for field in _G.string.gmatch('" +
              std::string(c.defaults) +
              "', '(%w+)=') do\n"
              "  text__ = text__ .. field .. '=' .. _G.tostring(objects.joints.j[field]) .. ' '\n"
              "end");
        EXPECT_EQ(game.getString("text__"), std::string(c.defaults) + " ");
        if (c.type == 5)
        {
            EXPECT_EQ(game.getDestroyLinks().size(), 1u);
            EXPECT_TRUE(game.getJointRecords().empty());
            EXPECT_EQ(game.getWorld()->GetJointCount(), 0);
        }
        else
        {
            ASSERT_EQ(game.getJointRecords().size(), 1u);
            EXPECT_EQ(game.getJointRecords()[0].joint->GetType(), c.boxType);
            EXPECT_EQ(game.getWorld()->GetJointCount(), 1);
        }
    }
}

// With coordType 0 the anchors are the body centres, giving a length of 3. With coordType 1 the
// anchors come from positional arguments 6 to 9, here 0.5,0 and 2.5,0. With coordType 2 they are
// offsets from each body, so 0.5 on 'a' and -0.5 on 'b' at x = 3 give a length of 2, while the
// table keeps the local values. frequency = 0 makes the length fixed, with min = max = length.
TEST_F(GameLuaJointsTest, DistanceAnchorsFollowTheCoordinateType)
{
    struct Case
    {
        const char* call;
        float x1, y1, x2, y2;
        float length;
    };
    const Case cases[] = {
        {"createJoint({ type = 1, name = 'j', end1 = 'a', end2 = 'b', frequency = 0 })", 0, 0, 3, 0, 3},
        {"createJoint(0, 0, 0, 0, 0, 0.5, 0, 2.5, 0, { type = 1, name = 'j', end1 = 'a', end2 = 'b', "
         "coordType = 1, "
         "frequency = 0 })",
         0.5f, 0, 2.5f, 0, 2},
        {"createJoint({ type = 1, name = 'j', end1 = 'a', end2 = 'b', coordType = 2, x1 = 0.5, y1 = 0, x2 = "
         "-0.5, "
         "y2 = 0, frequency = 0 })",
         0.5f, 0, -0.5f, 0, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        test::GameLuaHarness h;
        GameLua& game = h.start(test::physicsScript());
        h.run(twoBoxes);
        h.run(c.call);
        lua::LuaTable t = game.getTable("objects").getTable("joints").getTable("j");
        EXPECT_EQ(t.getNumber("x1"), c.x1);
        EXPECT_EQ(t.getNumber("y1"), c.y1);
        EXPECT_EQ(t.getNumber("x2"), c.x2);
        EXPECT_EQ(t.getNumber("y2"), c.y2);
        auto* joint = static_cast<b2DistanceJoint*>(game.getJointRecords().at(0).joint);
        EXPECT_FLOAT_EQ(joint->GetLength(), c.length);
        EXPECT_FLOAT_EQ(joint->GetMinLength(), c.length);
        EXPECT_FLOAT_EQ(joint->GetMaxLength(), c.length);
    }
}

// The axis (0.6,0.8) already has unit length. A missing axis and the axis (2,0) each log exactly
// one warning. The joint is created in every case.
TEST_F(GameLuaJointsTest, PrismaticAxisWithoutUnitLengthIsReported)
{
    struct Case
    {
        const char* axis;
        const char* warning;
    };
    const Case cases[] = {
        {"worldAxisX = 0.6, worldAxisY = 0.8", nullptr},
        {"", "createJoint: the prismatic joint j has no axis\n"},
        {"worldAxisX = 2", "createJoint: the axis of the prismatic joint j is made unit length\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.axis);
        test::GameLuaHarness h;
        GameLua& game = h.start(test::physicsScript());
        h.run(twoBoxes);
        test::CapturingLogListener log;
        h.run(std::string("createJoint({ type = 4, name = 'j', end1 = 'a', end2 = 'b', ") + c.axis + " })");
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
        EXPECT_EQ(game.getWorld()->GetJointCount(), 1);
    }
}

// After ten steps the revolute joint's table holds the current world anchors reported by Box2D,
// and y1 above 1 shows the values have moved since creation. The coordType 2 joint keeps exporting
// its local offsets.
TEST_F(GameLuaJointsTest, FrameUpdateExportsWorldAnchorsButLocalOnes)
{
    GameLua& game =
        start(std::string(twoBoxes) +
              "createJoint({ type = 3, name = 'rev', end1 = 'a', end2 = 'b', x1 = 1.5 })\n"
              "createJoint({ type = 1, name = 'local', end1 = 'a', end2 = 'b', coordType = 2, x1 = 0.5, "
              "x2 = -0.5 })\n");
    game.setPhysicsEnabled(true);
    for (int i = 0; i < 10; ++i)
        game.update(GameLua::PHYSICS_STEP);
    b2Joint* rev = game.getJointRecords()[0].joint;
    lua::LuaTable t = joint("rev");
    EXPECT_EQ(t.getNumber("x1"), rev->GetAnchorA().x);
    EXPECT_EQ(t.getNumber("y1"), rev->GetAnchorA().y);
    EXPECT_EQ(t.getNumber("x2"), rev->GetAnchorB().x);
    EXPECT_EQ(t.getNumber("y2"), rev->GetAnchorB().y);
    EXPECT_GT(t.getNumber("y1"), 1.0f);
    lua::LuaTable l = joint("local");
    EXPECT_EQ(l.getNumber("x1"), 0.5f);
    EXPECT_EQ(l.getNumber("y1"), 0.0f);
    EXPECT_EQ(l.getNumber("x2"), -0.5f);
}

// Only seven numbers come before the table, so argument 8 is the table where a number is expected.
// The error text is matched as a prefix, and no joint may be left behind.
TEST_F(GameLuaJointsTest, CoordinateTypeOneNeedsNineArguments)
{
    GameLua& game = start(twoBoxes);
    try
    {
        harness.run("createJoint(0, 0, 0, 0, 0, 1, 2, { type = 1, name = 'j', end1 = 'a', end2 = 'b', "
                    "coordType = 1 })");
        ADD_FAILURE() << "no error";
    }
    catch (const lua::LuaException& e)
    {
        EXPECT_EQ(std::string(e.what()).rfind("Excepted type NUMBER at stack position 8 but found TABLE", 0),
                  0u)
            << e.what();
    }
    EXPECT_TRUE(game.getJointRecords().empty());
    EXPECT_EQ(game.getWorld()->GetJointCount(), 0);
}

// Joint records are in creation order: rev, pri, dis. maxTorque becomes the prismatic joint's
// maximum motor force. An unknown name does not raise an error.
TEST_F(GameLuaJointsTest, SetJointParametersAppliesAndWritesBack)
{
    GameLua& game = start(
        std::string(twoBoxes) +
        "createBox('c', '', 6, 0, 1, 1, 1, 0, 0, true, false, 0)\n"
        "createJoint({ type = 3, name = 'rev', end1 = 'a', end2 = 'b' })\n"
        "createJoint({ type = 4, name = 'pri', end1 = 'b', end2 = 'c', worldAxisX = 1 })\n"
        "createJoint({ type = 1, name = 'dis', end1 = 'a', end2 = 'c', frequency = 0 })\n"
        "for _, name in _G.ipairs({ 'rev', 'pri' }) do\n"
        "  setJointParameters({ name = name, motor = true, motorSpeed = 2, maxTorque = 50, limit = true,"
        "    lowerLimit = -1, upperLimit = 1 })\n"
        "end\n"
        "setJointParameters({ name = 'dis', frequency = 2, dampingRatio = 0.25 })\n"
        "setJointParameters({ name = 'nobody', frequency = 2 })\n");
    auto* rev = static_cast<b2RevoluteJoint*>(game.getJointRecords()[0].joint);
    auto* pri = static_cast<b2PrismaticJoint*>(game.getJointRecords()[1].joint);
    auto* dis = static_cast<b2DistanceJoint*>(game.getJointRecords()[2].joint);
    EXPECT_TRUE(rev->IsMotorEnabled());
    EXPECT_EQ(rev->GetMotorSpeed(), 2.0f);
    EXPECT_EQ(rev->GetMaxMotorTorque(), 50.0f);
    EXPECT_TRUE(rev->IsLimitEnabled());
    EXPECT_EQ(rev->GetLowerLimit(), -1.0f);
    EXPECT_EQ(rev->GetUpperLimit(), 1.0f);
    EXPECT_EQ(pri->GetMaxMotorForce(), 50.0f);
    EXPECT_EQ(pri->GetLowerLimit(), -1.0f);
    EXPECT_EQ(pri->GetMotorSpeed(), 2.0f);
    for (const char* name : {"rev", "pri"})
    {
        SCOPED_TRACE(name);
        lua::LuaTable t = joint(name);
        EXPECT_TRUE(t.getBoolean("motor"));
        EXPECT_EQ(t.getNumber("motorSpeed"), 2.0f);
        EXPECT_EQ(t.getNumber("maxTorque"), 50.0f);
        EXPECT_TRUE(t.getBoolean("limit"));
        EXPECT_EQ(t.getNumber("lowerLimit"), -1.0f);
        EXPECT_EQ(t.getNumber("upperLimit"), 1.0f);
    }
    // A spring now: free in length, stiffness from the effective mass (two
    // boxes of mass 1 on their centres: 0.5) and 2 Hz.
    EXPECT_EQ(joint("dis").getNumber("frequency"), 2.0f);
    EXPECT_EQ(joint("dis").getNumber("dampingRatio"), 0.25f);
    EXPECT_LT(dis->GetMinLength(), dis->GetMaxLength());
    // Expected spring values for 2 Hz with an effective mass of 0.5: omega = 4π ≈ 12.566,
    // stiffness = 0.5·omega² ≈ 78.96 and damping = 2·0.5·0.25·omega ≈ 3.14.
    double omega = 2.0 * 3.141592653589793 * 2.0;
    EXPECT_NEAR(dis->GetStiffness(), 0.5 * omega * omega, 1e-3);
    EXPECT_NEAR(dis->GetDamping(), 2.0 * 0.5 * 0.25 * omega, 1e-4);
}

// Removing 'a' removes the weld, link1 and link3 at once, since all three have 'a' as end1. link1
// arms the destroy timer of 'c' with 2.5, while link2 between 'b' and 'c' remains.
TEST_F(GameLuaJointsTest, RemovingAnEndRemovesItsJointsAndArmsDestroyLinks)
{
    GameLua& game =
        start(std::string(twoBoxes) +
              "createBox('c', '', 6, 0, 1, 1, 1, 0, 0, true, false, 0)\n"
              "createJoint({ type = 2, name = 'weld', end1 = 'a', end2 = 'b' })\n"
              "createJoint({ type = 5, name = 'link1', end1 = 'a', end2 = 'c', destroyTimer = 2.5 })\n"
              "createJoint({ type = 5, name = 'link2', end1 = 'b', end2 = 'c', destroyTimer = 4 })\n"
              "createJoint({ type = 5, name = 'link3', end1 = 'a', end2 = 'nobody' })\n");
    harness.run("removeObject('a')");
    EXPECT_TRUE(game.getJointRecords().empty());
    EXPECT_EQ(game.getWorld()->GetJointCount(), 0);
    lua::LuaTable joints = game.getTable("objects").getTable("joints");
    EXPECT_TRUE(joints.isNil("weld"));
    EXPECT_TRUE(joints.isNil("link1"));
    EXPECT_TRUE(joints.isNil("link3"));
    PhysicsObject* c = test::objectOf(game, "c");
    EXPECT_TRUE(c->destroyTimerActive);
    EXPECT_EQ(c->destroyTimer, 2.5f);

    // Removing the far end of a link removes it and arms nothing.
    c->destroyTimerActive = false;
    harness.run("removeObject('c')");
    EXPECT_TRUE(game.getDestroyLinks().empty());
    EXPECT_TRUE(joints.isNil("link2"));
    EXPECT_FALSE(test::objectOf(game, "b")->destroyTimerActive);
}

// Of the two joints named 'j', only the first, the weld, is removed, so the revolute one remains.
// A destroy link is removed by name as well, and an unknown name is ignored.
TEST_F(GameLuaJointsTest, DestroyJointTakesTheFirstOfAName)
{
    GameLua& game =
        start(std::string(twoBoxes) + "createJoint({ type = 2, name = 'j', end1 = 'a', end2 = 'b' })\n"
                                      "createJoint({ type = 3, name = 'j', end1 = 'a', end2 = 'b' })\n"
                                      "createJoint({ type = 5, name = 'link', end1 = 'a', end2 = 'b' })\n"
                                      "destroyJoint('j')\n"
                                      "destroyJoint('link')\n"
                                      "destroyJoint('nobody')\n");
    ASSERT_EQ(game.getJointRecords().size(), 1u);
    EXPECT_EQ(game.getJointRecords()[0].joint->GetType(), e_revoluteJoint);
    EXPECT_EQ(game.getWorld()->GetJointCount(), 1);
    EXPECT_TRUE(game.getDestroyLinks().empty());
    EXPECT_TRUE(game.getTable("objects").getTable("joints").isNil("link"));
}

// 'b' is turned to 3.2, past the upper limit of π. A positive speed of 1 is reversed to -1, while
// -1 already moves back toward the range and stays as it is.
TEST_F(GameLuaJointsTest, CheckJointLimitsReversesAMotorPastItsLimit)
{
    struct Case
    {
        float speed;
        float expected;
    };
    const Case cases[] = {{1.0f, -1.0f}, {-1.0f, -1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.speed);
        test::GameLuaHarness h;
        GameLua& game = h.start(test::physicsScript());
        h.run(twoBoxes);
        h.run("createJoint({ type = 3, name = 'j', end1 = 'a', end2 = 'b', motor = true, limit = true, "
              "upperLimit = 3.14159265, motorSpeed = " +
              std::to_string(c.speed) + " })\nsetRotation('b', 3.2)\ncheckJointLimits('j')");
        auto* joint = static_cast<b2RevoluteJoint*>(game.getJointRecords()[0].joint);
        EXPECT_NEAR(joint->GetJointAngle(), 3.2f, 1e-5);
        EXPECT_EQ(joint->GetMotorSpeed(), c.expected);
    }
}

// 'bob' starts at (3,1) relative to 'top' at the origin, so the rod length is sqrt(9 + 1) =
// sqrt(10). The distance must stay within 0.01 of that on every one of 60 steps.
TEST_F(GameLuaJointsTest, RigidDistanceJointKeepsItsLength)
{
    GameLua& game =
        start("createBox('top', '', 0, 0, 1, 1, 0, 0, 0, true, false, 0)\n"
              "createCircle('bob', '', 3, 1, 0.5, 1, 0, 0, false, 0)\n"
              "createJoint({ type = 1, name = 'rod', end1 = 'top', end2 = 'bob', frequency = 0 })\n");
    game.setPhysicsEnabled(true);
    float length = std::sqrt(10.0f);
    b2Body* top = game.findBody("top");
    b2Body* bob = game.findBody("bob");
    for (int i = 0; i < 60; ++i)
    {
        game.update(GameLua::PHYSICS_STEP);
        EXPECT_NEAR((bob->GetPosition() - top->GetPosition()).Length(), length, 0.01f) << i;
    }
    // It swung.
    EXPECT_GT(bob->GetPosition().y, 1.5f);
}

TEST_F(GameLuaJointsTest, SpringSwingsAtItsFrequency)
{
    // Without gravity, 'q' starts 3 from 'p', which sets the rest length. Moving 'q' to 3.5 then
    // stretches the spring by 0.5, which is why previous starts at 0.5.
    GameLua& game = start("setWorldGravity(0, 0)\n"
                          "createCircle('p', '', 0, 0, 0.5, 1, 0, 0, false, 0)\n"
                          "createCircle('q', '', 3, 0, 0.5, 3, 0, 0, false, 0)\n"
                          "createJoint({ type = 1, name = 's', end1 = 'p', end2 = 'q', frequency = 1, "
                          "dampingRatio = 0 })\n"
                          "setPosition('q', 3.5, 0)\n");
    game.setPhysicsEnabled(true);
    b2Body* p = game.findBody("p");
    b2Body* q = game.findBody("q");
    std::vector<double> crossings;
    double previous = 0.5;
    for (int i = 1; i <= 120; ++i)
    {
        game.update(GameLua::PHYSICS_STEP);
        double stretch = (q->GetPosition() - p->GetPosition()).Length() - 3.0;
        if ((previous > 0) != (stretch > 0))
        {
            // Linear interpolation between the two steps.
            double t = (i - 1 + previous / (previous - stretch)) / 30.0;
            crossings.push_back(t);
        }
        previous = stretch;
    }
    ASSERT_GE(crossings.size(), 3u);
    // Crossings 0 and 2 are one full period apart, which should be 1 second for 1 Hz.
    double period = crossings[2] - crossings[0];
    EXPECT_NEAR(period, 1.0, 0.1);
}

TEST_F(GameLuaJointsTest, RevoluteMotorSwingsBackAndForthBetweenItsLimits)
{
    // checkJointLimits runs in the per-step hook, so the motor is checked after every step. Two
    // speed changes bring the speed back to its starting value of 1.
    GameLua& game = start("createBox('base', '', 0, 0, 1, 1, 0, 0, 0, true, false, 0)\n"
                          "createBox('arm', '', 0, 0, 2, 0.2, 1, 0, 0, true, false, 0)\n"
                          "createJoint({ type = 3, name = 'm', end1 = 'base', end2 = 'arm', motor = true, "
                          "motorSpeed = 1, limit = true, lowerLimit = 0, upperLimit = 1.5707963 })\n"
                          "function applyForcesAtPhysicsStep() checkJointLimits('m') end\n");
    game.setPhysicsEnabled(true);
    auto* joint = static_cast<b2RevoluteJoint*>(game.getJointRecords()[0].joint);
    std::vector<int> reversals;
    float speed = joint->GetMotorSpeed();
    for (int i = 0; i < 300 && reversals.size() < 2; ++i)
    {
        game.update(GameLua::PHYSICS_STEP);
        if (joint->GetMotorSpeed() != speed)
        {
            speed = joint->GetMotorSpeed();
            reversals.push_back(i);
        }
    }
    ASSERT_EQ(reversals.size(), 2u);
    EXPECT_EQ(speed, 1.0f);
}

} // namespace
