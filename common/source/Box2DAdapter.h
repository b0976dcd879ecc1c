#pragma once

#include <box2d/box2d.h>

/// Where the Box2D in use differs from the version the game was tuned on:
/// the distance joint's spring and length limits.
namespace box2d_adapter
{

/// The effective mass along the line between the anchors, as the original
/// distance joint computed it: 1 / (1/mA + cross(rA, u)^2/IA + 1/mB +
/// cross(rB, u)^2/IB) with the inertias about the centres of mass; 0 when
/// both bodies are static.
float distanceEffectiveMass(const b2Body* bodyA, const b2Body* bodyB, const b2Vec2& worldAnchorA,
                            const b2Vec2& worldAnchorB);

/// The definition's spring: frequency 0 (or less) is a rigid rod of
/// `length`; above 0 a spring of that rest length, free in both directions,
/// with stiffness m·ω² and damping 2·m·ζ·ω (ω = 2πf, m the effective mass).
void setDistanceSpring(b2DistanceJointDef& def, float frequency, float dampingRatio, float effectiveMass);

/// The same for a joint that exists, at its current rest length.
void setDistanceSpring(b2DistanceJoint* joint, float frequency, float dampingRatio);

/// Replaces `joint` with a like joint (same bodies, anchors, reference
/// angle, axis, length, spring, limits, motor and user data) whose
/// accumulated impulses are 0, and returns it; Box2D offers no other way to
/// drop impulses that are not finite. The world must not be locked.
b2Joint* rebuildJoint(b2World& world, b2Joint* joint);

} // namespace box2d_adapter
