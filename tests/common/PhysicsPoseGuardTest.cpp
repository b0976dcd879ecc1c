#include "GameLua.h"
#include "PhysicsObject.h"
#include "PhysicsTestSupport.h"

#include "lang/Log.h"
#include "support/CapturingLogListener.h"
#include "support/GameLuaHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

// Values within the bounds of the physics natives that still make Box2D's
// solver diverge: after every step each pose, velocity and joint reaction
// stays finite, and each object put back is named in one warning.

namespace
{

bool finite(const b2Vec2& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

void expectFinite(GameLua& game, int frame)
{
    b2World* world = game.getWorld();
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
        ASSERT_TRUE(finite(body->GetPosition()) && std::isfinite(body->GetAngle()) &&
                    finite(body->GetLinearVelocity()) && std::isfinite(body->GetAngularVelocity()))
            << "frame " << frame << ": " << PhysicsObject::ofFixture(body->GetFixtureList())->name << " at "
            << body->GetPosition().x << " " << body->GetPosition().y;
    for (b2Joint* joint = world->GetJointList(); joint != nullptr; joint = joint->GetNext())
        ASSERT_TRUE(finite(joint->GetReactionForce(1.0f / GameLua::PHYSICS_STEP)) &&
                    std::isfinite(joint->GetReactionTorque(1.0f / GameLua::PHYSICS_STEP)))
            << "frame " << frame << ": a joint's reaction";
    for (const auto& entry : game.getPhysicsObjects())
        ASSERT_TRUE(std::isfinite(entry.second->x) && std::isfinite(entry.second->y) &&
                    std::isfinite(entry.second->angle))
            << "frame " << frame << ": the drawn pose of " << entry.first;
}

/// The number of warnings of the pose guard per object named; other warnings
/// count under "".
std::map<std::string, int> guardWarnings(test::CapturingLogListener& log)
{
    const std::string prefix = "Physics: ";
    std::map<std::string, int> warnings;
    for (const test::CapturedRecord& r : log.take())
    {
        if (r.level != lang::log::WARNING)
            continue;
        if (r.message.compare(0, prefix.size(), prefix) == 0 &&
            r.message.find("put back") != std::string::npos)
            ++warnings[r.message.substr(prefix.size(), r.message.find(' ', prefix.size()) - prefix.size())];
        else
            ++warnings[""];
    }
    return warnings;
}

// A polygon 10 km long on a prismatic joint whose light end the script
// moves every frame: the long body turns, Box2D's cap on a step's motion
// breaks the joint's rigid link and the solver diverges within 80 frames.
TEST(PhysicsPoseGuardTest, AJointThatDivergesLeavesEveryValueFinite)
{
    test::CapturingLogListener log;
    test::GameLuaHarness h;
    GameLua& game = h.start(test::physicsScript());
    game.takeLevelTables();
    game.setPhysicsEnabled(true);
    log.take();
    h.run("createPolygon('long', '', 0, 0, {{x = -1e4, y = -0.5}, {x = 1, y = -0.5}, {x = 1, y = 0.5}}, 1.3, "
          "0.5, 0, true, false, 0)\n"
          "createCircle('light', '', 0, 3, 0.3, 5, 0.5, 0, true, 0)\n"
          "createJoint({ type = 4, name = 'slide', end1 = 'light', end2 = 'long', worldAxisX = 3.8, "
          "worldAxisY = -0.57, upperLimit = 1.2, motorSpeed = 2.5, maxTorque = 1.7, limit = true })\n");
    for (int frame = 0; frame < 200; ++frame)
    {
        h.run("setPosition('light', -3.5, 0.14)");
        game.update(GameLua::PHYSICS_STEP);
        expectFinite(game, frame);
        if (testing::Test::HasFatalFailure())
            return;
    }

    // One warning per object put back, however often.
    std::map<std::string, int> warnings = guardWarnings(log);
    EXPECT_EQ(1, warnings["light"]);
    for (const auto& entry : warnings)
        EXPECT_EQ(1, entry.second) << "\"" << entry.first << "\"";
    // The rebuilt joint is the script's: it is read and destroyed by name.
    ASSERT_EQ(1, game.getWorld()->GetJointCount());
    h.run("checkJointLimits('slide') destroyJoint('slide')");
    EXPECT_EQ(0, game.getWorld()->GetJointCount());
}

// Solver impulses that are not finite, as a divergence in the velocity
// solver leaves them: the joint is rebuilt without them and stays the
// script's, and the next step starts without warm starting.
TEST(PhysicsPoseGuardTest, AJointOfABodyPutBackDropsItsImpulses)
{
    for (int type = 1; type <= 4; ++type)
    {
        SCOPED_TRACE("joint type " + std::to_string(type));
        test::CapturingLogListener log;
        test::GameLuaHarness h;
        GameLua& game = h.start(test::physicsScript());
        game.takeLevelTables();
        game.setPhysicsEnabled(true);
        log.take();
        h.run("createBox('a', '', 0, 0, 1, 1, 0, 0.5, 0, true, false, 0)\n"
              "createBox('b', '', 2, 0, 1, 1, 1, 0.5, 0, true, false, 0)\n"
              "createJoint({ type = " +
              std::to_string(type) +
              ", name = 'j', end1 = 'a', end2 = 'b', x1 = 0, y1 = 0, x2 = 0, y2 = 0, "
              "worldAxisX = 1 })\n");
        game.update(GameLua::PHYSICS_STEP);
        log.take();
        b2Body* body = game.getPhysicsObjects().at("b")->body;
        const b2Vec2 before = body->GetPosition();
        body->SetLinearVelocity(b2Vec2(std::nanf(""), 0.0f));

        game.update(GameLua::PHYSICS_STEP);

        expectFinite(game, 1);
        EXPECT_EQ(before, body->GetPosition());
        EXPECT_FALSE(game.getWorld()->GetWarmStarting());
        ASSERT_EQ(1, game.getWorld()->GetJointCount());
        // The static end was written back by the solver too.
        const std::map<std::string, int> warnings = {{"a", 1}, {"b", 1}};
        EXPECT_EQ(warnings, guardWarnings(log));
        game.update(GameLua::PHYSICS_STEP);
        expectFinite(game, 2);
        EXPECT_TRUE(game.getWorld()->GetWarmStarting());
        h.run("checkJointLimits('j') destroyJoint('j')");
        EXPECT_EQ(0, game.getWorld()->GetJointCount());
    }
}

} // namespace
