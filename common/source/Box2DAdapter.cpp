/*
 * Converts a spring given as frequency and damping ratio into Box2D's stiffness and damping, and
 * rebuilds joints from their own settings. Stiffness rests on the effective mass along the joint's
 * axis, which distanceEffectiveMass derives from both bodies' masses and inertias about their
 * centres; a frequency of 0 instead locks the joint at its length. rebuildJoint creates a copy of
 * a distance, weld, revolute or prismatic joint in the given world and destroys the old one, so
 * callers must keep only the returned pointer.
 */
#include "Box2DAdapter.h"

namespace box2d_adapter
{

namespace
{

// Held as a double so omega and its square keep precision before the narrowing to float.
const double TWO_PI = 6.283185307179586;
/// The spring's upper limit, beyond any distance in the world: Box2D's
/// solver multiplies the distance to it by the step rate and the joint's
/// mass, and at FLT_MAX with two ends that cannot move that is 0 times
/// infinity.
const float FREE_LENGTH = 1e9f;

// A body without mass, such as a static one, gets 0, acting as one that cannot be moved.
double inverseMass(const b2Body* body)
{
    double mass = body->GetMass();
    return mass > 0.0 ? 1.0 / mass : 0.0;
}

/// GetInertia is about the body origin; the solver uses the centre of mass.
double inverseCentralInertia(const b2Body* body)
{
    const b2Vec2& c = body->GetLocalCenter();
    // Parallel axis rule: inertia about the centre is the inertia about the origin less m times
    // |c|², e.g. mass 2, centre (1, 0) and GetInertia 5 give 3.
    double inertia = static_cast<double>(body->GetInertia()) - body->GetMass() * (c.x * c.x + c.y * c.y);
    // A body with no rotational inertia, such as one of fixed rotation, gets 0 and adds nothing to
    // the effective inverse mass.
    return inertia > 0.0 ? 1.0 / inertia : 0.0;
}

void springOf(float frequency, float dampingRatio, float effectiveMass, float& stiffness, float& damping)
{
    // k = m·ω² and c = 2·m·ζ·ω; for 1 Hz, mass 2 and ratio 0.5, ω ≈ 6.283, k ≈ 78.96 and c ≈
    // 6.283.
    double omega = TWO_PI * frequency;
    stiffness = static_cast<float>(effectiveMass * omega * omega);
    damping = static_cast<float>(2.0 * effectiveMass * dampingRatio * omega);
}

// userData is carried over so whatever the game linked to the old joint stays linked to the new
// one.
void copyBase(b2JointDef& def, b2Joint* joint)
{
    def.bodyA = joint->GetBodyA();
    def.bodyB = joint->GetBodyB();
    def.collideConnected = joint->GetCollideConnected();
    def.userData = joint->GetUserData();
}

} // namespace

float distanceEffectiveMass(const b2Body* bodyA, const b2Body* bodyB, const b2Vec2& worldAnchorA,
                            const b2Vec2& worldAnchorB)
{
    // Lever arms from each body's centre of mass, the point the solver turns the body about.
    b2Vec2 rA = worldAnchorA - bodyA->GetWorldCenter();
    b2Vec2 rB = worldAnchorB - bodyB->GetWorldCenter();
    b2Vec2 u = worldAnchorB - worldAnchorA;
    // Anchors within the slop give no axis; a zero u zeroes both cross products, so only the
    // linear inverse masses remain.
    if (u.Length() > b2_linearSlop)
        u.Normalize();
    else
        u.SetZero();
    double crA = b2Cross(rA, u);
    double crB = b2Cross(rB, u);
    // The inverse mass along the axis: for each body, 1/m plus its inverse central inertia times
    // the square of (r × u).
    double invMass = inverseMass(bodyA) + inverseCentralInertia(bodyA) * crA * crA + inverseMass(bodyB) +
                     inverseCentralInertia(bodyB) * crB * crB;
    // Two bodies that cannot move give 0, which springOf turns into stiffness and damping of 0.
    return invMass != 0.0 ? static_cast<float>(1.0 / invMass) : 0.0f;
}

// The definition form takes the effective mass from the caller, as its bodies and anchors are not
// yet a joint that could be measured.
void setDistanceSpring(b2DistanceJointDef& def, float frequency, float dampingRatio, float effectiveMass)
{
    if (frequency > 0.0f)
    {
        // Box2D raises the minimum to its slop.
        def.minLength = 0.0f;
        def.maxLength = FREE_LENGTH;
        springOf(frequency, dampingRatio, effectiveMass, def.stiffness, def.damping);
    }
    else
    {
        // Only the length set would leave the joint free: it holds when both
        // limits are the length.
        def.minLength = def.length;
        def.maxLength = def.length;
        def.stiffness = 0.0f;
        def.damping = 0.0f;
    }
}

// The joint form measures the effective mass at the joint's current world anchors.
void setDistanceSpring(b2DistanceJoint* joint, float frequency, float dampingRatio)
{
    if (frequency > 0.0f)
    {
        float mass = distanceEffectiveMass(joint->GetBodyA(), joint->GetBodyB(), joint->GetAnchorA(),
                                           joint->GetAnchorB());
        float stiffness = 0.0f;
        float damping = 0.0f;
        springOf(frequency, dampingRatio, mass, stiffness, damping);
        joint->SetMaxLength(FREE_LENGTH);
        joint->SetMinLength(0.0f);
        joint->SetStiffness(stiffness);
        joint->SetDamping(damping);
    }
    else
    {
        // The rigid case locks both limits at the joint's present rest length.
        float length = joint->GetLength();
        joint->SetMinLength(length);
        joint->SetMaxLength(length);
        joint->SetStiffness(0.0f);
        joint->SetDamping(0.0f);
    }
}

// Only a definition's fields are copied, so the new joint starts without the old one's solver
// state.
b2Joint* rebuildJoint(b2World& world, b2Joint* joint)
{
    b2Joint* rebuilt = nullptr;
    // Each case copies the local anchors and reference angle or axis, so the rebuilt joint holds
    // the same relative pose, along with its limits, motor or spring.
    switch (joint->GetType())
    {
    case e_distanceJoint:
    {
        auto* old = static_cast<b2DistanceJoint*>(joint);
        b2DistanceJointDef def;
        copyBase(def, old);
        def.localAnchorA = old->GetLocalAnchorA();
        def.localAnchorB = old->GetLocalAnchorB();
        def.length = old->GetLength();
        def.minLength = old->GetMinLength();
        def.maxLength = old->GetMaxLength();
        def.stiffness = old->GetStiffness();
        def.damping = old->GetDamping();
        rebuilt = world.CreateJoint(&def);
        break;
    }
    case e_weldJoint:
    {
        auto* old = static_cast<b2WeldJoint*>(joint);
        b2WeldJointDef def;
        copyBase(def, old);
        def.localAnchorA = old->GetLocalAnchorA();
        def.localAnchorB = old->GetLocalAnchorB();
        def.referenceAngle = old->GetReferenceAngle();
        def.stiffness = old->GetStiffness();
        def.damping = old->GetDamping();
        rebuilt = world.CreateJoint(&def);
        break;
    }
    case e_revoluteJoint:
    {
        auto* old = static_cast<b2RevoluteJoint*>(joint);
        b2RevoluteJointDef def;
        copyBase(def, old);
        def.localAnchorA = old->GetLocalAnchorA();
        def.localAnchorB = old->GetLocalAnchorB();
        def.referenceAngle = old->GetReferenceAngle();
        def.enableLimit = old->IsLimitEnabled();
        def.lowerAngle = old->GetLowerLimit();
        def.upperAngle = old->GetUpperLimit();
        def.enableMotor = old->IsMotorEnabled();
        def.motorSpeed = old->GetMotorSpeed();
        def.maxMotorTorque = old->GetMaxMotorTorque();
        rebuilt = world.CreateJoint(&def);
        break;
    }
    case e_prismaticJoint:
    {
        auto* old = static_cast<b2PrismaticJoint*>(joint);
        b2PrismaticJointDef def;
        copyBase(def, old);
        def.localAnchorA = old->GetLocalAnchorA();
        def.localAnchorB = old->GetLocalAnchorB();
        def.localAxisA = old->GetLocalAxisA();
        def.referenceAngle = old->GetReferenceAngle();
        def.enableLimit = old->IsLimitEnabled();
        def.lowerTranslation = old->GetLowerLimit();
        def.upperTranslation = old->GetUpperLimit();
        def.enableMotor = old->IsMotorEnabled();
        def.motorSpeed = old->GetMotorSpeed();
        def.maxMotorForce = old->GetMaxMotorForce();
        rebuilt = world.CreateJoint(&def);
        break;
    }
    default:
        // The scripts make no other kind.
        return joint;
    }
    // Destroyed only after its values are in the new joint; the old pointer is dangling from here
    // on.
    world.DestroyJoint(joint);
    return rebuilt;
}

} // namespace box2d_adapter
