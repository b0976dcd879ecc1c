/*
 * Tests box2d_adapter::rebuildJoint, which replaces a joint in a world with a fresh one on the
 * same bodies. parametersOf flattens everything a joint's getters report into one float list, so
 * one equality check compares a joint before and after rebuilding. The test loads each joint with
 * gravity first, so it has built up a reaction. It then expects the rebuilt joint to keep every
 * parameter, start with zero reaction, and hold the body again after one step.
 */
#include "Box2DAdapter.h"

#include "support/Box2DBodies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{

using test::addBox;

/// Every parameter a joint's getters show, in one comparable list.
std::vector<float> parametersOf(b2Joint* joint)
{
    // Both the collide-connected flag and the user data pointer value are stored as floats, so the
    // comparison also covers them.
    std::vector<float> values = {joint->GetCollideConnected() ? 1.0f : 0.0f,
                                 static_cast<float>(joint->GetUserData().pointer)};
    auto add = [&](const b2Vec2& v) { values.insert(values.end(), {v.x, v.y}); };
    switch (joint->GetType())
    {
    case e_distanceJoint:
    {
        auto* j = static_cast<b2DistanceJoint*>(joint);
        add(j->GetLocalAnchorA());
        add(j->GetLocalAnchorB());
        values.insert(values.end(), {j->GetLength(), j->GetMinLength(), j->GetMaxLength(), j->GetStiffness(),
                                     j->GetDamping()});
        break;
    }
    case e_weldJoint:
    {
        auto* j = static_cast<b2WeldJoint*>(joint);
        add(j->GetLocalAnchorA());
        add(j->GetLocalAnchorB());
        values.insert(values.end(), {j->GetReferenceAngle(), j->GetStiffness(), j->GetDamping()});
        break;
    }
    case e_revoluteJoint:
    {
        auto* j = static_cast<b2RevoluteJoint*>(joint);
        add(j->GetLocalAnchorA());
        add(j->GetLocalAnchorB());
        values.insert(values.end(),
                      {j->GetReferenceAngle(), j->IsLimitEnabled() ? 1.0f : 0.0f, j->GetLowerLimit(),
                       j->GetUpperLimit(), j->IsMotorEnabled() ? 1.0f : 0.0f, j->GetMotorSpeed(),
                       j->GetMaxMotorTorque()});
        break;
    }
    case e_prismaticJoint:
    {
        auto* j = static_cast<b2PrismaticJoint*>(joint);
        add(j->GetLocalAnchorA());
        add(j->GetLocalAnchorB());
        // The prismatic axis is part of the parameters, beyond the anchors that every handled
        // joint type shares.
        add(j->GetLocalAxisA());
        values.insert(values.end(),
                      {j->GetReferenceAngle(), j->IsLimitEnabled() ? 1.0f : 0.0f, j->GetLowerLimit(),
                       j->GetUpperLimit(), j->IsMotorEnabled() ? 1.0f : 0.0f, j->GetMotorSpeed(),
                       j->GetMaxMotorForce()});
        break;
    }
    default:
        // Joint types the switch does not list fail the test instead of comparing an empty tail.
        ADD_FAILURE() << "a joint of type " << joint->GetType();
    }
    return values;
}

TEST(Box2DAdapterTest, RebuiltJointKeepsItsParametersAndDropsItsImpulses)
{
    struct Case
    {
        const char* name;
        /// Creates a joint of `a` (static) and `b` with every parameter away
        /// from its default.
        std::function<b2Joint*(b2World&, b2Body*, b2Body*)> create;
    };
    const Case cases[] = {
        {"distance",
         [](b2World& world, b2Body* a, b2Body* b)
         {
             b2DistanceJointDef def;
             // Initialize sets the rest length from the anchor distance: sqrt(2.0² + 0.5²) ≈ 2.06,
             // which lies between the min of 1.5 and the max of 2.5 set below.
             def.Initialize(a, b, b2Vec2(0.1f, 0.2f), b2Vec2(2.1f, -0.3f));
             def.minLength = 1.5f;
             def.maxLength = 2.5f;
             def.stiffness = 30.0f;
             def.damping = 2.0f;
             def.collideConnected = true;
             return world.CreateJoint(&def);
         }},
        {"weld",
         [](b2World& world, b2Body* a, b2Body* b)
         {
             b2WeldJointDef def;
             def.Initialize(a, b, b2Vec2(1.0f, 0.1f));
             def.referenceAngle = 0.3f;
             def.stiffness = 40.0f;
             def.damping = 3.0f;
             return world.CreateJoint(&def);
         }},
        {"revolute",
         [](b2World& world, b2Body* a, b2Body* b)
         {
             b2RevoluteJointDef def;
             def.Initialize(a, b, b2Vec2(1.0f, 0.2f));
             def.referenceAngle = 0.2f;
             def.enableLimit = true;
             def.lowerAngle = -0.5f;
             def.upperAngle = 0.7f;
             def.enableMotor = true;
             def.motorSpeed = 2.0f;
             def.maxMotorTorque = 50.0f;
             return world.CreateJoint(&def);
         }},
        {"prismatic",
         [](b2World& world, b2Body* a, b2Body* b)
         {
             b2PrismaticJointDef def;
             // The axis (0.6, 0.8) has length 1 (0.36 + 0.64).
             def.Initialize(a, b, b2Vec2(1.0f, 0.2f), b2Vec2(0.6f, 0.8f));
             def.referenceAngle = 0.1f;
             def.enableLimit = true;
             def.lowerTranslation = -0.5f;
             def.upperTranslation = 0.25f;
             def.enableMotor = true;
             def.motorSpeed = -1.0f;
             def.maxMotorForce = 20.0f;
             return world.CreateJoint(&def);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        b2World world(b2Vec2(0.0f, -10.0f));
        // Body a is static at the origin and body b is dynamic 2 units to the right, so gravity
        // pulls b against the joint.
        b2Body* a = addBox(world, b2_staticBody, b2Vec2(0.0f, 0.0f));
        b2Body* b = addBox(world, b2_dynamicBody, b2Vec2(2.0f, 0.0f));
        b2Joint* joint = c.create(world, a, b);
        // A user data value away from the default, so losing it in the rebuild shows up in the
        // parameter list.
        joint->GetUserData().pointer = 77;
        // Ten steps at 60 Hz build up joint impulses. GetReactionForce(60.0f) scales the last
        // impulse by the same inverse time step.
        for (int i = 0; i < 10; ++i)
            world.Step(1.0f / 60.0f, 10, 10);
        // Holding the body up against gravity takes a force.
        ASSERT_GT(joint->GetReactionForce(60.0f).Length(), 1.0f);
        const std::vector<float> before = parametersOf(joint);

        b2Joint* rebuilt = box2d_adapter::rebuildJoint(world, joint);

        // The original joint must be gone, leaving the rebuilt one as the world's only joint.
        EXPECT_EQ(1, world.GetJointCount());
        EXPECT_EQ(rebuilt, world.GetJointList());
        EXPECT_EQ(a, rebuilt->GetBodyA());
        EXPECT_EQ(b, rebuilt->GetBodyB());
        // An exact float comparison, so every parameter has to come back with the same bits, not
        // be recomputed from world positions.
        EXPECT_EQ(before, parametersOf(rebuilt));
        // Zero reaction force and torque show that the accumulated impulses were not carried into
        // the new joint.
        EXPECT_EQ(b2Vec2(0.0f, 0.0f), rebuilt->GetReactionForce(60.0f));
        EXPECT_EQ(0.0f, rebuilt->GetReactionTorque(60.0f));
        // It holds the body as the old one did.
        world.Step(1.0f / 60.0f, 10, 10);
        EXPECT_GT(rebuilt->GetReactionForce(60.0f).Length(), 1.0f);
    }
}

} // namespace
