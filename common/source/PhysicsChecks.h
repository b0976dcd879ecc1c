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

/// "function" or "function("name")": how a message names the call.
std::string callName(const char* function, const std::string& object);

/// Throws "<call>: <message>".
[[noreturn]] void refuse(const char* function, const std::string& object, const std::string& message);

void requireFinite(const char* function, const std::string& object, const char* argument, float value);
/// Finite and above 0.
void requirePositive(const char* function, const std::string& object, const char* argument, float value);
/// Finite and not below 0.
void requireNotNegative(const char* function, const std::string& object, const char* argument, float value);
/// Bodies, fixtures and joints cannot be created or destroyed during a step.
void requireUnlocked(const char* function, const std::string& object, const b2World* world);

/// The outline Box2D will build from `points`, after refusing what cannot be
/// a polygon: fewer than 3 or more than b2_maxPolygonVertices points,
/// non-finite or repeated points, or a hull without area. `dropsPoints` is
/// set when the hull leaves points out (a non-convex outline) and
/// `clockwise` when the outline winds the other way than Box2D's.
void checkPolygon(const char* function, const std::string& object,
                  const std::vector<std::pair<float, float>>& points, bool& dropsPoints, bool& clockwise);

} // namespace physics_checks
