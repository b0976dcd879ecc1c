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
/// Finite and above 0.
void requirePositive(const char* function, const std::string& object, const char* argument, float value);
/// Finite and not below 0.
void requireNotNegative(const char* function, const std::string& object, const char* argument, float value);
/// The largest density: the mass and inertia of the largest shape stay
/// finite far beyond it.
const float MAX_DENSITY = 1e6f;

/// Finite and within MAX_COORDINATE of 0: positions, anchors, points of force.
void requireCoordinate(const char* function, const std::string& object, const char* argument, float value);
/// Above 0, and from b2_linearSlop to MAX_SIZE: box sides and radii.
void requireSize(const char* function, const std::string& object, const char* argument, float value);
/// From 0 to MAX_DENSITY.
void requireDensity(const char* function, const std::string& object, float value);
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
