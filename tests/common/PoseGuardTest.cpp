/*
 * Checks PoseGuard's record, step and restore cycle. It must put back exactly the bodies that
 * became non-finite or passed PoseGuard::MAX_POSITION, and zero their velocities. It must also
 * turn off warm starting for one step after a value that is not finite.
 */
#include "PoseGuard.h"

#include "support/Box2DBodies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

using test::addBox;

TEST(PoseGuardTest, PutsBackTheBodiesThatLeaveTheirBounds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        b2BodyType type;
        b2Vec2 position;
        b2Vec2 velocity;
        float angularVelocity;
        bool restored;
        bool notFinite;
    };
    // The last two cases fix the bound. A body starting at 1 - MAX_POSITION and moving at -100
    // ends the step past it and is restored although finite. A body resting exactly at
    // MAX_POSITION is kept, so the bound itself counts as inside.
    const Case cases[] = {
        {"a body in bounds", b2_dynamicBody, b2Vec2(1.0f, 2.0f), b2Vec2(3.0f, 0.0f), 1.0f, false, false},
        {"a kinematic body in bounds", b2_kinematicBody, b2Vec2(1.0f, 2.0f), b2Vec2(3.0f, 0.0f), 1.0f, false,
         false},
        {"a velocity that is not a number", b2_dynamicBody, b2Vec2(1.0f, 2.0f), b2Vec2(nan, 0.0f), 0.0f, true,
         true},
        {"an infinite turn", b2_dynamicBody, b2Vec2(1.0f, 2.0f), b2Vec2(0.0f, 0.0f), inf, true, true},
        {"a kinematic body not a number", b2_kinematicBody, b2Vec2(1.0f, 2.0f), b2Vec2(0.0f, nan), 0.0f, true,
         true},
        {"a body that passes the bound of a position", b2_dynamicBody,
         b2Vec2(0.0f, 1.0f - PoseGuard::MAX_POSITION), b2Vec2(0.0f, -100.0f), 0.0f, true, false},
        {"a body that stays at the bound", b2_dynamicBody, b2Vec2(PoseGuard::MAX_POSITION, 0.0f),
         b2Vec2(0.0f, 0.0f), 0.0f, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        b2World world(b2Vec2(0.0f, 0.0f));
        // A static box and a moving dynamic box far from the tested body show that restore touches
        // nothing else.
        addBox(world, b2_staticBody, b2Vec2(-50.0f, 0.0f));
        b2Body* other = addBox(world, b2_dynamicBody, b2Vec2(50.0f, 0.0f));
        other->SetLinearVelocity(b2Vec2(1.0f, 0.0f));
        b2Body* body = addBox(world, c.type, c.position);
        // The recorded angle 0.25 is what a restored body must get back.
        body->SetTransform(c.position, 0.25f);
        body->SetLinearVelocity(c.velocity);
        body->SetAngularVelocity(c.angularVelocity);
        PoseGuard guard;

        guard.record(world);
        world.Step(1.0f / 60.0f, 10, 10);
        const b2Vec2 moved = body->GetPosition();
        std::vector<PoseGuard::Restored> restored = guard.restore(world);

        // The other body moved on, untouched.
        EXPECT_FLOAT_EQ(50.0f + 1.0f / 60.0f, other->GetPosition().x);
        EXPECT_EQ(1.0f, other->GetLinearVelocity().x);
        // ASSERT ends the test when the count is off, before restored[0] is read.
        ASSERT_EQ(c.restored ? 1u : 0u, restored.size());
        if (c.restored)
        {
            EXPECT_EQ(body, restored[0].body);
            EXPECT_EQ(c.notFinite, restored[0].notFinite);
            EXPECT_EQ(c.position, body->GetPosition());
            EXPECT_FLOAT_EQ(0.25f, body->GetAngle());
            EXPECT_EQ(b2Vec2(0.0f, 0.0f), body->GetLinearVelocity());
            EXPECT_EQ(0.0f, body->GetAngularVelocity());
        }
        else
        {
            EXPECT_EQ(moved, body->GetPosition());
        }
        // Impulses that are not finite are not carried into the next step,
        // and only the next.
        EXPECT_EQ(!c.notFinite, world.GetWarmStarting());
        // Recording again turns warm starting back on, and an ordinary second step then restores
        // nothing.
        guard.record(world);
        EXPECT_TRUE(world.GetWarmStarting());
        world.Step(1.0f / 60.0f, 10, 10);
        EXPECT_TRUE(guard.restore(world).empty());
    }
}

} // namespace
