#pragma once

#include <box2d/box2d.h>

#include <string>
#include <utility>
#include <vector>

/// Checks of script values before they reach Box2D. Box2D asserts on bad
/// input in a debug build and corrupts its trees in a release build, so each
/// check throws lua::LuaException naming the Lua function, the object (when
/// there is one) and the argument, before anything changes.
namespace physics_checks
{

/// Box2D computes in single precision: beyond this a position keeps no
/// centimetre and the masses and inertias of far shapes cancel out.
const float MAX_COORDINATE = 1e6f;
/// The largest box side, radius and polygon point offset; the smallest side
/// or radius is b2_linearSlop, below which Box2D welds points together.
const float MAX_SIZE = 1e4f;

/// "function" or "function("name")": how a message names the call.
std::string callName(const char* function, const std::string& object);

/// Throws "<call>: <message>".
[[noreturn]] void refuse(const char* function, const std::string& object, const std::string& message);

void requireFinite(const char* function, const std::string& object, const char* argument, float value);
/// Finite and from `low` to `high`.
void requireWithin(const char* function, const std::string& object, const char* argument, float value,
                   float low, float high);
/// Finite and above 0.
void requirePositive(const char* function, const std::string& object, const char* argument, float value);
/// Finite and not below 0.
void requireNotNegative(const char* function, const std::string& object, const char* argument, float value);
/// The largest density: the mass and inertia of the largest shape stay
/// finite far beyond it.
const float MAX_DENSITY = 1e6f;
/// The smallest density other than 0: the smallest shape still has a mass
/// of 2.5e-11 and an inertia of 1e-16, whose inverses the solver squares.
const float MIN_DENSITY = 1e-6f;

// The bounds below keep single-precision arithmetic finite with room to
// spare: after each step Box2D clamps a body's motion to the max translation
// (at most MAX_TRANSLATION) and a quarter turn, but within the step the
// solver multiplies velocities by masses up to 4e14 and anchor offsets up to
// 2e6, and squares the results.

/// m/s: a velocity a script sets, or reaches with impulses, or the change
/// its forces make in one step.
const float MAX_SPEED = 1e4f;
/// rad/s, the same for turning.
const float MAX_ANGULAR_SPEED = 1e3f;
/// m/s² on each axis.
const float MAX_GRAVITY = 1e4f;
/// N or N·s: a force or impulse, the sum of the forces of one step, a
/// motor's force or torque (N·m).
const float MAX_FORCE = 1e24f;
/// N·m: the sum of the torques that the forces of one step make.
const float MAX_TORQUE = 1e31f;
/// Friction coefficients and restitution.
const float MAX_FRICTION = 1e3f;
const float MAX_RESTITUTION = 1e3f;
/// 1/s.
const float MAX_DAMPING = 1e4f;
/// Hz and the ratio of a distance joint's spring.
const float MAX_FREQUENCY = 1e3f;
const float MAX_DAMPING_RATIO = 1e3f;
/// m per step: the largest max translation.
const float MAX_TRANSLATION = 100.0f;
/// 1/kg: the inverse mass of a joint's two ends at their anchors; the
/// solver's 3x3 determinants hold its cube.
const double MAX_JOINT_INVERSE_MASS = 1e12;

/// The mass data Box2D's ResetMassData gives a dynamic body of one shape.
struct ShapeMass
{
    float mass = 0.0f;
    float inverseMass = 0.0f;
    /// About the centre of mass, and its inverse.
    float inertia = 0.0f;
    float inverseInertia = 0.0f;
    /// In body coordinates.
    b2Vec2 centre = b2Vec2(0.0f, 0.0f);
};

/// Finite and within MAX_COORDINATE of 0: positions, anchors, points of force.
void requireCoordinate(const char* function, const std::string& object, const char* argument, float value);
/// Above 0, and from b2_linearSlop to MAX_SIZE: box sides and radii.
void requireSize(const char* function, const std::string& object, const char* argument, float value);
/// 0, or from MIN_DENSITY to MAX_DENSITY.
void requireDensity(const char* function, const std::string& object, float value);
/// The mass data of `shape` at `density` (not 0), computed in Box2D's own
/// single-precision steps, after refusing `argument` when the mass, the
/// centre or the inertia about the centre or their inverses are not finite
/// and above 0 (Box2D asserts a positive inertia).
ShapeMass checkMass(const char* function, const std::string& object, const char* argument,
                    const b2Shape& shape, float density);
/// The mass data a body has now; 0 inverses for a static one.
ShapeMass massOf(const b2Body* body);
/// 1/kg: the inverse mass that `mass` shows at `anchor` (world) in the
/// solver's matrices, when its centre is at `centre` (world).
double inverseMassAt(const ShapeMass& mass, const b2Vec2& centre, const b2Vec2& anchor);
/// The same for a joint's end body as it is now.
double inverseMassAt(const b2Body* body, const b2Vec2& anchor);
/// How far, in radii of gyration, a weld's anchor may lie from the centre of
/// a moving end: Box2D's position solver corrects a weld at once, and with a
/// long lever it turns the bodies further each time until they leave every
/// bound.
const double MAX_WELD_LEVER = 10.0;
/// Whether `anchor` (world) lies within MAX_WELD_LEVER of `centre` (world)
/// for `mass`; always for a body without inertia.
bool weldLeverFits(const ShapeMass& mass, const b2Vec2& centre, const b2Vec2& anchor);

/// Refuses an impulse `impulse` at `point` (world) that would take `body`
/// beyond MAX_SPEED or MAX_ANGULAR_SPEED.
void checkImpulse(const char* function, const std::string& object, const b2Body* body, const b2Vec2& impulse,
                  const b2Vec2& point);
/// Whether forces summing to `force` and `torque` in a step of `step`
/// seconds stay within MAX_FORCE and MAX_TORQUE and change the speed of
/// `body` by at most MAX_SPEED and MAX_ANGULAR_SPEED.
bool forcesFit(const b2Body* body, const b2Vec2& force, float torque, float step);
/// Bodies, fixtures and joints cannot be created or destroyed during a step.
void requireUnlocked(const char* function, const std::string& object, const b2World* world);

/// The outline Box2D will build from `points`, after refusing what cannot be
/// a polygon: fewer than 3 or more than b2_maxPolygonVertices points,
/// points that are not finite or farther than MAX_SIZE from the position,
/// repeated points, or a hull without area. `dropsPoints` is
/// set when the hull leaves points out (a non-convex outline) and
/// `clockwise` when the outline winds the other way than Box2D's.
void checkPolygon(const char* function, const std::string& object,
                  const std::vector<std::pair<float, float>>& points, bool& dropsPoints, bool& clockwise);

} // namespace physics_checks
