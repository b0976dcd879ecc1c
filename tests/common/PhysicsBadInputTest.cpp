/*
 * Feeds the physics natives bad values from Lua scripts and checks that each call is refused with
 * one exact LuaException text while the Box2D world keeps its bodies, joints, destroy links and
 * the revolute joint `j` as they were. It also checks that the world still steps with finite poses
 * afterwards. A second test runs values lying right on the accepted bounds, and a third sends
 * random polygons to createPolygon to show that accepted outlines never stop Box2D. Every run uses
 * a fresh harness in one fixed order: start with the physics script, run the scene scripts, take
 * the level tables, enable physics, then run the script under test.
 */
#include "GameLua.h"
#include "PhysicsObject.h"
#include "PhysicsTestSupport.h"

#include "lua/LuaException.h"
#include "support/GameLuaHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

namespace
{

/// Beside the hit of test::hitScript: a box `a` and a circle `b` far away,
/// joined by the revolute joint `j` (limits 0 and pi), a destroy link `l`,
/// and an object `gone` that was removed again.
const char* sceneScript = "createBox('a', '', 0, 20, 1, 1, 1, 0, 0, true, false, 0)\n"
                          "createCircle('b', '', 3, 20, 0.5, 1, 0, 0, false, 0)\n"
                          "createJoint({ type = 3, name = 'j', end1 = 'a', end2 = 'b', limit = true })\n"
                          "createJoint({ type = 5, name = 'l', end1 = 'a', end2 = 'b' })\n"
                          "createBox('gone', '', 9, 20, 1, 1, 1, 0, 0, true, false, 0)\n"
                          "removeObject('gone')\n"
                          "nan = 0 / 0\n"
                          "inf = 1 / 0\n";

// Each case gets its own harness and scene, so neither a refused call nor the following steps can
// carry state into the next case.
TEST(PhysicsBadInputTest, RefusedScriptValuesChangeNothing)
{
    // One script that must be refused, with the whole text it must fail with and whether it runs
    // inside the physics step.
    struct Case
    {
        // Lua source run as it stands; it may hold several statements, and only the first refusal
        // reaches the test.
        const char* script;
        /// The whole text of the exception.
        const char* message;
        /// The script runs from a contact callback of the next step.
        bool inContact;
    };
    // Groups by the rule enforced: not finite, out of range, sizes, densities too small for a
    // normal mass, products that would overflow in the solver, material signs, polygon shape, type
    // ranges, joint ends, limits, and calls from a contact callback. Finite values such as -2^63
    // or 1e30 hit the range checks, not the finite checks. In `setDensity('b', 1e-40)
    // resizeCircle(...)` the expected text names only setDensity, because the first refusal ends
    // the script. The `'gone'` case shows that the density check is reached for a name whose
    // object was removed.
    const Case cases[] = {
        // Positions, angles, velocities, impulses, forces, gravity.
        {"createBox('n', '', nan, 5, 1, 1, 1, 0, 0, true, false, 0)",
         "createBox(\"n\"): x is not a finite number", false},
        {"createBox('n', '', 0, inf, 1, 1, 1, 0, 0, true, false, 0)",
         "createBox(\"n\"): y is not a finite number", false},
        {"createCircle('n', '', -inf, 0, 1, 1, 0, 0, false, 0)",
         "createCircle(\"n\"): x is not a finite number", false},
        {"createPolygon('n', '', 0, nan, {{x = 0, y = 0}, {x = 1, y = 0}, {x = 0, y = 1}}, 1, 0, 0, true, "
         "false, 0)",
         "createPolygon(\"n\"): y is not a finite number", false},
        {"setPosition('a', inf, 0)", "setPosition(\"a\"): x is not a finite number", false},
        {"setRotation('a', nan)", "setRotation(\"a\"): angle is not a finite number", false},
        {"setRotation('a', -inf)", "setRotation(\"a\"): angle is not a finite number", false},
        {"setVelocity('b', nan, 0)", "setVelocity(\"b\"): vx is not a finite number", false},
        {"setVelocity('b', 0, -inf)", "setVelocity(\"b\"): vy is not a finite number", false},
        {"setAngularVelocity('b', inf)", "setAngularVelocity(\"b\"): w is not a finite number", false},
        {"applyImpulse('b', nan, 0)", "applyImpulse(\"b\"): ix is not a finite number", false},
        {"applyImpulse('b', 1, 1, 0, inf)", "applyImpulse(\"b\"): py is not a finite number", false},
        {"applyForceNative('b', 1, -inf, 0, 0)", "applyForceNative(\"b\"): fy is not a finite number", false},
        {"applyForceNative('b', 1, 1, nan, 0)", "applyForceNative(\"b\"): px is not a finite number", false},
        {"setWorldGravity(0, nan)", "setWorldGravity: y is not a finite number", false},
        {"setWorldGravity(inf, 20)", "setWorldGravity: x is not a finite number", false},
        // Sizes.
        {"createBox('n', '', 0, 5, nan, 1, 1, 0, 0, true, false, 0)",
         "createBox(\"n\"): width is not a finite number", false},
        {"createBox('n', '', 0, 5, 0, 1, 1, 0, 0, true, false, 0)", "createBox(\"n\"): width must be above 0",
         false},
        {"createBox('n', '', 0, 5, 1, -1, 1, 0, 0, true, false, 0)",
         "createBox(\"n\"): height must be above 0", false},
        {"createCircle('n', '', 0, 0, 0, 1, 0, 0, false, 0)", "createCircle(\"n\"): radius must be above 0",
         false},
        {"createCircle('n', '', 0, 0, inf, 1, 0, 0, false, 0)",
         "createCircle(\"n\"): radius is not a finite number", false},
        {"resizeCircle('b', -1)", "resizeCircle(\"b\"): radius must be above 0", false},
        // Finite values beyond what Box2D computes with.
        {"createCircle('n', '', 0, 0, 1e30, 2, 0.5, 0, false, 0)",
         "createCircle(\"n\"): radius must be from 0.005 to 10000", false},
        {"createCircle('n', '', 0, 0, 0.004, 2, 0.5, 0, false, 0)",
         "createCircle(\"n\"): radius must be from 0.005 to 10000", false},
        {"createBox('n', '', 0, 5, 1e-45, 1, 1, 0, 0, true, false, 0)",
         "createBox(\"n\"): width must be from 0.005 to 10000", false},
        {"createBox('n', '', 0, 5, 1, 10001, 1, 0, 0, true, false, 0)",
         "createBox(\"n\"): height must be from 0.005 to 10000", false},
        {"resizeCircle('b', 1e-30)", "resizeCircle(\"b\"): radius must be from 0.005 to 10000", false},
        {"createBox('n', '', 1e30, 5, 1, 1, 1, 0, 0, true, false, 0)",
         "createBox(\"n\"): x must be from -1000000 to 1000000", false},
        {"createCircle('n', '', 0, -1000001, 1, 1, 0, 0, false, 0)",
         "createCircle(\"n\"): y must be from -1000000 to 1000000", false},
        {"setPosition('a', 0, -2^63)", "setPosition(\"a\"): y must be from -1000000 to 1000000", false},
        {"applyImpulse('b', 1, 1, 1e7, 0)", "applyImpulse(\"b\"): px must be from -1000000 to 1000000",
         false},
        {"applyForceNative('b', 1, 1, 0, -1e30)",
         "applyForceNative(\"b\"): py must be from -1000000 to 1000000", false},
        {"createJoint({ type = 3, name = 'n', end1 = 'a', end2 = 'b', x1 = 1e30 })",
         "createJoint(\"n\"): x1 must be from -1000000 to 1000000", false},
        {"createJoint(0, 0, 0, 0, 0, 2e6, 0, 1, 1, { type = 1, name = 'n', end1 = 'a', end2 = 'b', coordType "
         "= 1 })",
         "createJoint(\"n\"): an anchor must be from -1000000 to 1000000", false},
        {"createPolygon('n', '', 0, 0, {{x = -2^63, y = 0}, {x = 1, y = 0}, {x = 0, y = 1}}, 1, 0, 0, true, "
         "false, 0)",
         "createPolygon(\"n\"): point 1 must lie within 10000 of the position", false},
        {"createPolygon('n', '', 0, 0, {{x = 0, y = 0}, {x = 1, y = 0}, {x = 0, y = 10001}}, 1, 0, 0, true, "
         "false, 0)",
         "createPolygon(\"n\"): point 3 must lie within 10000 of the position", false},
        // Box2D would find no inertia left once it moves this one to its centroid.
        {"createPolygon('n', '', 0, 0, {{x = 7000, y = 7000}, {x = 7001, y = 7000}, {x = 7000, y = 7001}}, "
         "1, "
         "0, 0, true, false, 0)",
         "createPolygon(\"n\"): the points lie too far from the position for the size of their outline",
         false},
        {"createCircle('n', '', 0, 0, 1e4, 1e38, 0.5, 0, false, 0)",
         "createCircle(\"n\"): density must be from 0 to 1000000", false},
        {"setDensity('a', 1e30)", "setDensity(\"a\"): density must be from 0 to 1000000", false},
        // Densities so small that the mass or the inertia is no normal number.
        {"createCircle('n', '', 0, 0, 1, 1e-45, 0.5, 0, true, 0)",
         "createCircle(\"n\"): density must be 0 or from 1e-06 to 1000000", false},
        {"createBox('n', '', 0, 5, 0.005, 0.005, 1e-34, 0, 0, true, false, 0)",
         "createBox(\"n\"): density must be 0 or from 1e-06 to 1000000", false},
        {"createBox('n', '', 0, 5, 1, 1, 1e-40, 0, 0, true, false, 0)",
         "createBox(\"n\"): density must be 0 or from 1e-06 to 1000000", false},
        {"setDensity('b', 1e-40) resizeCircle('b', 0.7)",
         "setDensity(\"b\"): density must be 0 or from 1e-06 to 1000000", false},
        {"setDensity('gone', 1e-40) setObjectParameter('b', 2, 1)",
         "setDensity(\"gone\"): density must be 0 or from 1e-06 to 1000000", false},
        // Finite values whose products overflow in the solver.
        {"setWorldGravity(0, -3e38)", "setWorldGravity: y must be from -10000 to 10000", false},
        {"setWorldGravity(1e5, 0)", "setWorldGravity: x must be from -10000 to 10000", false},
        {"applyImpulse('b', 3e38, 0)", "applyImpulse(\"b\"): ix must be from -1e+24 to 1e+24", false},
        {"applyImpulse('b', 1e6, 0)",
         "applyImpulse(\"b\"): ix and iy would speed the object beyond 10000 m/s", false},
        {"applyImpulse('b', 0, 100, 1e6, 20)",
         "applyImpulse(\"b\"): ix and iy would turn the object beyond 1000 rad/s", false},
        {"applyForceNative('b', 0, -3e38, 0, 0)", "applyForceNative(\"b\"): fy must be from -1e+24 to 1e+24",
         false},
        {"for i = 1, 3 do applyForceNative('b', 1e6, 0, 3, 20) end",
         "applyForceNative(\"b\"): fx and fy with the forces before them in this step would change the speed "
         "of "
         "the object by more than 10000 m/s or 1000 rad/s",
         false},
        {"setVelocity('b', 1e30, 0)", "setVelocity(\"b\"): vx must be from -10000 to 10000", false},
        {"setAngularVelocity('b', -1e5)", "setAngularVelocity(\"b\"): w must be from -1000 to 1000", false},
        {"setLinearDamping('b', 1e30)", "setLinearDamping(\"b\"): damping must be from 0 to 10000", false},
        {"setFriction('a', 3e38)", "setFriction(\"a\"): friction must be from 0 to 1000", false},
        {"setRestitution('a', 1e30)", "setRestitution(\"a\"): restitution must be from 0 to 1000", false},
        {"setMaxTranslation(1e30)", "setMaxTranslation: value must be from 0 to 100", false},
        {"createJoint({ type = 1, name = 'n', end1 = 'a', end2 = 'b', frequency = 1e30 })",
         "createJoint(\"n\"): frequency must not be above 1000", false},
        {"createJoint({ type = 1, name = 'n', end1 = 'a', end2 = 'b', dampingRatio = 1e30 })",
         "createJoint(\"n\"): dampingRatio must be from 0 to 1000", false},
        {"createJoint({ type = 3, name = 'n', end1 = 'a', end2 = 'b', motorSpeed = 1e30 })",
         "createJoint(\"n\"): motorSpeed must be from -1000 to 1000", false},
        {"createJoint({ type = 4, name = 'n', end1 = 'a', end2 = 'b', worldAxisX = 1, maxTorque = 3e38 })",
         "createJoint(\"n\"): maxTorque must be from 0 to 1e+24", false},
        {"createJoint({ type = 3, name = 'n', end1 = 'a', end2 = 'b', lowerLimit = -1e30 })",
         "createJoint(\"n\"): lowerLimit must be from -1000000 to 1000000", false},
        {"createJoint({ type = 3, name = 'n', end1 = 'a', end2 = 'b', x1 = 1e6 })",
         "createJoint(\"n\"): end1 and end2 are too light for joint anchors this far from their centres",
         false},
        {"createJoint({ type = 2, name = 'n', end1 = 'a', end2 = 'b', x1 = 500, x2 = 500 })",
         "createJoint(\"n\"): x1, y1, x2 and y2 put the weld too far from the centres of end1 and end2",
         false},
        {"setJointParameters({ name = 'j', motorSpeed = 1e30 })",
         "setJointParameters(\"j\"): motorSpeed must be from -1000 to 1000", false},
        // Material values.
        {"createBox('n', '', 0, 5, 1, 1, -1, 0, 0, true, false, 0)",
         "createBox(\"n\"): density must not be negative", false},
        {"createBox('n', '', 0, 5, 1, 1, 1, -0.5, 0, true, false, 0)",
         "createBox(\"n\"): friction must not be negative", false},
        {"createCircle('n', '', 0, 0, 1, 1, 0, nan, false, 0)",
         "createCircle(\"n\"): restitution is not a finite number", false},
        {"setDensity('a', -1)", "setDensity(\"a\"): density must not be negative", false},
        {"setFriction('a', -1)", "setFriction(\"a\"): friction must not be negative", false},
        {"setFriction('a', nan)", "setFriction(\"a\"): friction is not a finite number", false},
        {"setRestitution('a', inf)", "setRestitution(\"a\"): restitution is not a finite number", false},
        {"setLinearDamping('b', -30)", "setLinearDamping(\"b\"): damping must not be negative", false},
        // Polygons.
        {"createPolygon('n', '', 0, 0, {{x = 0, y = 0}, {x = 1, y = 0}}, 1, 0, 0, true, false, 0)",
         "createPolygon(\"n\"): a polygon needs 3 to 8 points, not 2", false},
        {"pts = {} for i = 1, 9 do pts[i] = { x = _G.math.cos(i * 0.6), y = _G.math.sin(i * 0.6) } end\n"
         "createPolygon('n', '', 0, 0, pts, 1, 0, 0, true, false, 0)",
         "createPolygon(\"n\"): a polygon needs 3 to 8 points, not 9", false},
        {"createPolygon('n', '', 0, 0, {{x = 0, y = 0}, {x = 1, y = 0}, {x = 1, y = 0}, {x = 0, y = 1}}, 1, "
         "0, 0, "
         "true, false, 0)",
         "createPolygon(\"n\"): point 3 repeats an earlier point", false},
        {"createPolygon('n', '', 0, 0, {{x = 0, y = 0}, {x = 1, y = 1}, {x = 2, y = 2}, {x = 3, y = 3}}, 1, "
         "0, 0, "
         "true, false, 0)",
         "createPolygon(\"n\"): the points enclose no area (repeated or collinear points)", false},
        {"createPolygon('n', '', 0, 0, {{x = 0, y = 0}, {x = nan, y = 0}, {x = 0, y = 1}}, 1, 0, 0, true, "
         "false, 0)",
         "createPolygon(\"n\"): point 2 is not finite", false},
        // Collider types.
        {"setColliderType('a', -1)", "setColliderType(\"a\"): type must be 0 to 5, not -1", false},
        {"setColliderType('a', 6)", "setColliderType(\"a\"): type must be 0 to 5, not 6", false},
        // Joint types and ends.
        {"createJoint({ type = 0, name = 'n', end1 = 'a', end2 = 'b' })",
         "createJoint(\"n\"): type must be 1 to 5", false},
        {"createJoint({ type = 6, name = 'n', end1 = 'a', end2 = 'b' })",
         "createJoint(\"n\"): type must be 1 to 5", false},
        {"createJoint({ type = nan, name = 'n', end1 = 'a', end2 = 'b' })",
         "createJoint(\"n\"): type must be 1 to 5", false},
        {"createJoint({ name = 'n', end1 = 'a', end2 = 'b' })", "createJoint(\"n\"): type is missing", false},
        {"createJoint({ type = 2, name = 'n', end1 = 'a', end2 = 'nobody' })",
         "createJoint(\"n\"): end2 \"nobody\" names no object", false},
        {"createJoint({ type = 3, name = 'n', end1 = 'gone', end2 = 'b' })",
         "createJoint(\"n\"): end1 \"gone\" names no object", false},
        {"createJoint({ type = 1, name = 'n', end1 = 'a', end2 = 'a' })",
         "createJoint(\"n\"): end1 and end2 name the same object", false},
        // Joint anchors, limits and motor speeds.
        {"createJoint({ type = 2, name = 'n', end1 = 'a', end2 = 'b', x1 = nan })",
         "createJoint(\"n\"): x1 is not a finite number", false},
        {"createJoint({ type = 1, name = 'n', end1 = 'a', end2 = 'b', coordType = 2, y2 = inf })",
         "createJoint(\"n\"): y2 is not a finite number", false},
        {"createJoint(0, 0, 0, 0, 0, nan, 0, 1, 1, { type = 1, name = 'n', end1 = 'a', end2 = 'b', coordType "
         "= 1 })",
         "createJoint(\"n\"): an anchor is not a finite number", false},
        {"createJoint({ type = 1, name = 'n', end1 = 'a', end2 = 'b', frequency = inf })",
         "createJoint(\"n\"): frequency is not a finite number", false},
        {"createJoint({ type = 3, name = 'n', end1 = 'a', end2 = 'b', lowerLimit = 1, upperLimit = 0 })",
         "createJoint(\"n\"): lowerLimit is above upperLimit", false},
        {"createJoint({ type = 4, name = 'n', end1 = 'a', end2 = 'b', worldAxisX = 1, lowerLimit = 6 })",
         "createJoint(\"n\"): lowerLimit is above upperLimit", false},
        {"createJoint({ type = 3, name = 'n', end1 = 'a', end2 = 'b', upperLimit = nan })",
         "createJoint(\"n\"): upperLimit is not a finite number", false},
        {"createJoint({ type = 4, name = 'n', end1 = 'a', end2 = 'b', motorSpeed = -inf })",
         "createJoint(\"n\"): motorSpeed is not a finite number", false},
        {"createJoint({ type = 4, name = 'n', end1 = 'a', end2 = 'b', worldAxisY = nan })",
         "createJoint(\"n\"): worldAxisY is not a finite number", false},
        {"setJointParameters({ name = 'j', lowerLimit = 5 })",
         "setJointParameters(\"j\"): lowerLimit is above upperLimit", false},
        {"setJointParameters({ name = 'j', motor = true, upperLimit = -1 })",
         "setJointParameters(\"j\"): lowerLimit is above upperLimit", false},
        {"setJointParameters({ name = 'j', motorSpeed = nan })",
         "setJointParameters(\"j\"): motorSpeed is not a finite number", false},
        // From inside a contact callback.
        {"createBox('n', '', 0, 5, 1, 1, 1, 0, 0, true, false, 0)",
         "createBox(\"n\"): not allowed during a physics step (from a contact callback)", true},
        {"removeObject('a')",
         "removeObject(\"a\"): not allowed during a physics step (from a contact callback)", true},
        {"createJoint({ type = 2, name = 'n', end1 = 'a', end2 = 'b' })",
         "createJoint(\"n\"): not allowed during a physics step (from a contact callback)", true},
        {"destroyJoint('j')",
         "destroyJoint(\"j\"): not allowed during a physics step (from a contact callback)", true},
    };
    for (const Case& c : cases)
    {
        // Labels every failure below with the script of the case.
        SCOPED_TRACE(c.script);
        test::GameLuaHarness h;
        GameLua& game = h.start(test::physicsScript());
        // hitScript runs before sceneScript, so the scene is added beside its hit; the contact
        // cases rely on a collision there calling projectileCollision in the next step.
        h.run(test::hitScript());
        h.run(sceneScript);
        // Same order as in stepWith: level tables are taken before physics is enabled.
        game.takeLevelTables();
        game.setPhysicsEnabled(true);
        // Counts taken after the scene is built and before the case runs; any partial creation or
        // removal by a refused call shows up as a difference.
        b2World* world = game.getWorld();
        int bodies = world->GetBodyCount();
        int joints = world->GetJointCount();
        size_t links = game.getDestroyLinks().size();
        // The first joint record is taken to be the revolute `j` from sceneScript, with limits 0
        // and pi and no motor; the setJointParameters cases must leave it so.
        auto* revolute = static_cast<b2RevoluteJoint*>(game.getJointRecords().at(0).joint);

        // A script that is not refused leaves this text, so the comparison fails with a readable
        // value.
        std::string message = "<none>";
        try
        {
            // The script becomes the body of projectileCollision and runs only when update steps
            // the world and reports a contact; its exception comes out of game.update.
            if (c.inContact)
            {
                h.run(std::string("function projectileCollision() ") + c.script + " end");
                game.update(GameLua::PHYSICS_STEP);
            }
            else
            {
                h.run(c.script);
            }
        }
        catch (const lua::LuaException& e)
        {
            // The whole message is compared, including the call name and the quoted object name.
            message = e.what();
        }
        EXPECT_EQ(message, c.message);
        // An exception thrown from a contact callback must not leave the world marked as inside a
        // step.
        EXPECT_FALSE(world->IsLocked());
        EXPECT_EQ(world->GetBodyCount(), bodies);
        EXPECT_EQ(world->GetJointCount(), joints);
        EXPECT_EQ(game.getDestroyLinks().size(), links);
        // Every creating case uses the name `n`, so an entry under objects.world would mean a
        // half-made object was left behind.
        EXPECT_EQ(game.getTable("objects").getTable("world").isNil("n"), true);
        // Checks the refused setJointParameters cases: lowerLimit stays 0 and the motor stays off,
        // even for the case that also passes motor = true.
        EXPECT_EQ(revolute->GetLowerLimit(), 0.0f);
        EXPECT_FALSE(revolute->IsMotorEnabled());

        // The world still steps, with every pose finite.
        h.run("function projectileCollision() end");
        // Five further steps after the refusal, with the callback now empty so the contact cases
        // do not throw again.
        for (int i = 0; i < 5; ++i)
            game.update(GameLua::PHYSICS_STEP);
        // Every body is walked, including those of hitScript, so a refused value that still
        // reached Box2D shows up as a non-finite pose.
        for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
        {
            EXPECT_TRUE(body->GetPosition().IsValid());
            EXPECT_TRUE(std::isfinite(body->GetAngle()));
        }
    }
}

/// Runs `script` in a stepping world and steps it on; a Box2D assertion
/// would end the test program here.
void stepWith(const std::string& script)
{
    // Unlike the refusal test, no hitScript runs here; the scene is sceneScript alone.
    test::GameLuaHarness h;
    GameLua& game = h.start(test::physicsScript());
    h.run(sceneScript);
    game.takeLevelTables();
    game.setPhysicsEnabled(true);
    // Counted before the script, so the check after stepping allows exactly the one body that each
    // case creates.
    int bodies = game.getWorld()->GetBodyCount();
    h.run(script);
    // Thirty steps give the solver time to use the bound values; as the comment above says, a
    // Box2D assertion would end the program here.
    for (int i = 0; i < 30; ++i)
        game.update(GameLua::PHYSICS_STEP);
    // Each case must create exactly one body; joints and world settings do not change the count.
    EXPECT_EQ(game.getWorld()->GetBodyCount(), bodies + 1);
}

// Each case sits on an edge of the ranges refused above: position 1e6, size 1e4 and 0.005, density
// 1e6 and 1e-6, speed 1e4, turn rate -1e3 rad/s and gravity 1e4.
TEST(PhysicsBadInputTest, ValuesAtTheBoundsAreTaken)
{
    // The polygon 70 from its position with density 1e-3 is taken, where the outline 7000 away is
    // refused. The joints put their far anchors on the heavy box `n`, in contrast to the refused
    // `x1 = 1e6` on the light boxes `a` and `b`.
    const char* cases[] = {
        "createBox('n', '', 1e6, -1e6, 1e4, 1e4, 1e6, 0, 0, true, false, 0) setVelocity('n', 1e4, -1e4)",
        "createBox('n', '', 0, 5, 0.005, 0.005, 1e6, 0, 0, true, false, 0)",
        "createCircle('n', '', -1e6, 1e6, 0.005, 1e-6, 0, 0, false, 0)\n"
        "setWorldGravity(-1e4, 1e4) setAngularVelocity('n', -1e3) applyImpulse('n', 1e-7, 0)",
        "createCircle('n', '', 0, 5, 1e4, 1e6, 0, 0, false, 0)",
        "createPolygon('n', '', 0, 0, {{x = -1e4, y = -1e4}, {x = 1e4, y = -1e4}, {x = 1e4, y = 1e4}}, 1e6, "
        "0, 0, "
        "true, false, 0)",
        "createPolygon('n', '', 0, 5, {{x = 70, y = 70}, {x = 71, y = 70}, {x = 70, y = 71}}, 1e-3, 0, 0, "
        "true, "
        "false, 0)",
        // Anchors far from the heavy end only: a light end far from its anchor is refused.
        "createBox('n', '', 1e6, 1e6, 1e4, 1e4, 1e6, 0, 0, true, false, 0)\n"
        "createJoint({ type = 3, name = 'r', end1 = 'n', end2 = 'a', x1 = -1e6, y1 = -999980 })\n"
        "createJoint(0, 0, 0, 0, 0, 3, 20, -1e6, 1e6, { type = 1, name = 'd', end1 = 'b', end2 = 'n', "
        "coordType = 1 })",
    };
    for (const char* c : cases)
    {
        SCOPED_TRACE(c);
        stepWith(c);
    }
}

// One harness is used for all tries, so the bodies accepted so far stay in the world and are
// stepped together.
TEST(PhysicsBadInputTest, TakenOutlinesNeverStopBox2D)
{
    // Small outlines far from their position, slivers and every density:
    // the inertia check must refuse each one Box2D would assert on.
    test::GameLuaHarness h;
    GameLua& game = h.start(test::physicsScript());
    game.takeLevelTables();
    game.setPhysicsEnabled(true);
    // Fixed seed, so the same 1500 polygons are tried on every run and the counts checked at the
    // end are reproducible.
    std::mt19937 random(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    char text[64];
    int taken = 0;
    const int tries = 1500;
    for (int i = 0; i < tries; ++i)
    {
        // The offset falls on a log scale from 1e4 down to 1 (the exponent is -4 times a value in
        // [0, 1)), and the outline centre lies within plus or minus the offset of the position.
        double offset = 1e4 * std::pow(10.0, -4.0 * unit(random));
        double x0 = (unit(random) - 0.5) * 2.0 * offset;
        double y0 = (unit(random) - 0.5) * 2.0 * offset;
        // Outline size from 0.001 up to 1000 on a log scale.
        double size = std::pow(10.0, 6.0 * unit(random) - 3.0);
        // Flattening factor for y, from 1 down to 1e-4, which makes slivers.
        double squash = std::pow(10.0, -4.0 * unit(random));
        std::string points = "{";
        // The point count is 3 plus floor(6u) with u below 1, so it runs from 3 to 8: never
        // outside the count createPolygon accepts.
        for (int k = 3 + static_cast<int>(unit(random) * 6.0); k > 0; --k)
        {
            // `%.9g` gives enough digits for the value to survive the round trip through text to a
            // float; two such numbers fit in the 64-byte buffer.
            std::snprintf(text, sizeof text, "{x = %.9g, y = %.9g}, ", x0 + (unit(random) - 0.5) * size,
                          y0 + (unit(random) - 0.5) * size * squash);
            points += text;
        }
        // Density from 1e-6 up to 1e6 on a log scale, which covers the whole accepted density
        // range.
        std::snprintf(text, sizeof text, "%.9g", std::pow(10.0, 12.0 * unit(random) - 6.0));
        try
        {
            // Names repeat every 40 tries (p0 to p39), and the world is stepped after each group
            // of 40.
            h.run("createPolygon('p" + std::to_string(i % 40) + "', '', 0, 40, " + points + "}, " + text +
                  ", 0, 0, true, false, 0)");
            // Reached only when createPolygon did not throw; refused outlines are caught and
            // skipped.
            ++taken;
        }
        catch (const lua::LuaException&)
        {
        }
        // Stepping after every 40 creations sends the accepted bodies through the solver, where
        // Box2D would assert on an outline with no usable inertia.
        if (i % 40 == 39)
            game.update(GameLua::PHYSICS_STEP);
    }
    // Both sides of the check are reached.
    EXPECT_GT(taken, tries / 5);
    // With 1500 tries, more than 300 and fewer than 1200 must be taken, so the random outlines
    // fall on both sides of the check.
    EXPECT_LT(taken, tries * 4 / 5);
}

} // namespace
