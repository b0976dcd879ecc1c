/*
 * Validates numbers and shapes from Lua scripts against the bounds in PhysicsChecks.h, throwing a
 * lua::LuaException through refuse whose message names the call, the object and the argument. The
 * range checks build on each other: requireSize runs requirePositive, which runs requireFinite, so
 * NaN never reaches a comparison. checkMass and massOf rebuild Box2D's single-precision mass data
 * for a new shape or an existing body. inverseMassAt, weldLeverFits, checkImpulse and forcesFit
 * turn that data into effective masses and predicted speeds. checkPolygon replays Box2D's hull
 * construction so an outline is refused before Box2D would assert on it.
 */
#include "PhysicsChecks.h"

#include "lua/LuaException.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace physics_checks
{

// With an object, the name is quoted inside the call: function setSize and object crate give
// setSize("crate"). An empty object leaves just the function name.
std::string callName(const char* function, const std::string& object)
{
    if (object.empty())
        return function;
    return std::string(function) + "(\"" + object + "\")";
}

// Every require and check function ends here on failure, giving messages such as setSize("crate"):
// width must be above 0.
void refuse(const char* function, const std::string& object, const std::string& message)
{
    throw lua::LuaException(lang::Format("{0}: {1}", callName(function, object), message));
}

void requireFinite(const char* function, const std::string& object, const char* argument, float value)
{
    if (!std::isfinite(value))
        refuse(function, object, std::string(argument) + " is not a finite number");
}

namespace
{

// Formats bounds with %.7g, about the precision of a float, so 1e6f prints as 1000000 rather than
// with float noise.
std::string text(float value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.7g", static_cast<double>(value));
    return buffer;
}

} // namespace

void requireWithin(const char* function, const std::string& object, const char* argument, float value,
                   float low, float high)
{
    requireFinite(function, object, argument, value);
    // requireFinite runs first because NaN fails both comparisons and would pass this test. Both
    // bounds are inclusive.
    if (value < low || value > high)
        refuse(function, object, std::string(argument) + " must be from " + text(low) + " to " + text(high));
}

void requirePositive(const char* function, const std::string& object, const char* argument, float value)
{
    requireFinite(function, object, argument, value);
    // The negated comparison makes 0, -0 and negatives all fail.
    if (!(value > 0.0f))
        refuse(function, object, std::string(argument) + " must be above 0");
}

void requireNotNegative(const char* function, const std::string& object, const char* argument, float value)
{
    requireFinite(function, object, argument, value);
    if (value < 0.0f)
        refuse(function, object, std::string(argument) + " must not be negative");
}

void requireCoordinate(const char* function, const std::string& object, const char* argument, float value)
{
    requireFinite(function, object, argument, value);
    // fabs makes the bound symmetric: -1e6 and 1e6 pass, and 1000001 fails.
    if (std::fabs(value) > MAX_COORDINATE)
        refuse(function, object,
               std::string(argument) + " must be from " + text(-MAX_COORDINATE) + " to " +
                   text(MAX_COORDINATE));
}

void requireSize(const char* function, const std::string& object, const char* argument, float value)
{
    // The positive check runs first so that 0 and negatives get their own message. Anything under
    // Box2D's linear slop or over MAX_SIZE is then refused.
    requirePositive(function, object, argument, value);
    if (value < b2_linearSlop || value > MAX_SIZE)
        refuse(function, object,
               std::string(argument) + " must be from " + text(b2_linearSlop) + " to " + text(MAX_SIZE));
}

void requireDensity(const char* function, const std::string& object, float value)
{
    requireNotNegative(function, object, "density", value);
    if (value > MAX_DENSITY)
        refuse(function, object, "density must be from 0 to " + text(MAX_DENSITY));
    // 0 stays allowed because it makes PhysicsObject build a static body. 5e-7 is refused, being
    // neither 0 nor at least MIN_DENSITY.
    if (value != 0.0f && value < MIN_DENSITY)
        refuse(function, object,
               "density must be 0 or from " + text(MIN_DENSITY) + " to " + text(MAX_DENSITY));
}

ShapeMass checkMass(const char* function, const std::string& object, const char* argument,
                    const b2Shape& shape, float density)
{
    // b2Body::ResetMassData for one fixture, step by step.
    b2MassData data;
    // ComputeMass gives the mass, the centroid and the inertia about the body origin. The lines
    // below repeat ResetMassData's multiply, divide and parallel-axis shift in float, so the
    // result carries Box2D's rounding. For a unit circle of density 1 at (1000, 0), subtracting
    // about 1e6·π in float keeps only a digit or so of the π/2.
    shape.ComputeMass(&data, density);
    ShapeMass m;
    m.mass = data.mass;
    b2Vec2 centre = data.mass * data.center;
    float inertia = data.I;
    if (m.mass > 0.0f)
    {
        m.inverseMass = 1.0f / m.mass;
        centre *= m.inverseMass;
    }
    if (inertia > 0.0f)
        inertia -= m.mass * b2Dot(centre, centre);
    m.centre = centre;
    m.inertia = inertia;
    if (inertia > 0.0f)
        m.inverseInertia = 1.0f / inertia;
    // Negated comparisons also catch NaN. A small shape far from its position can cancel the
    // inertia to 0 or below.
    if (!(m.mass > 0.0f) || !std::isfinite(m.mass) || !std::isfinite(m.inverseMass) || !centre.IsValid() ||
        !(inertia > 0.0f) || !std::isfinite(inertia) || !std::isfinite(m.inverseInertia))
        refuse(function, object,
               std::string(argument) + " leaves the object no finite mass and inertia above 0");
    return m;
}

ShapeMass massOf(const b2Body* body)
{
    ShapeMass m;
    m.centre = body->GetLocalCenter();
    // Kinematic and static bodies keep only their centre, with zero mass and inverses, so later
    // checks treat them as immovable.
    if (body->GetType() != b2_dynamicBody)
        return m;
    m.mass = body->GetMass();
    m.inverseMass = m.mass > 0.0f ? 1.0f / m.mass : 0.0f;
    // GetInertia is about the body's origin.
    m.inertia = body->GetInertia() - m.mass * b2Dot(m.centre, m.centre);
    m.inverseInertia = m.inertia > 0.0f ? 1.0f / m.inertia : 0.0f;
    return m;
}

double inverseMassAt(const ShapeMass& mass, const b2Vec2& centre, const b2Vec2& anchor)
{
    double rx = static_cast<double>(anchor.x) - centre.x;
    // max(1, r²) is the largest of the bare, r and r² terms. With inverse mass 0.5 and inverse
    // inertia 0.2, an anchor 3 m away gives 0.5 + 0.2·9 = 2.3, and one 0.5 m away gives 0.5 +
    // 0.2·1 = 0.7.
    double ry = static_cast<double>(anchor.y) - centre.y;
    // The solver's matrices hold the inverse inertia alone, times r and times r².
    return mass.inverseMass + mass.inverseInertia * std::max(1.0, rx * rx + ry * ry);
}

double inverseMassAt(const b2Body* body, const b2Vec2& anchor)
{
    // Uses the body's current world centre and mass data, so a static body yields 0 at any anchor.
    return inverseMassAt(massOf(body), body->GetWorldCenter(), anchor);
}

bool weldLeverFits(const ShapeMass& mass, const b2Vec2& centre, const b2Vec2& anchor)
{
    // The comparison is cross-multiplied: invI·r² ≤ L²·invM is r² ≤ L²·I/m. With inverse mass 1
    // and inverse inertia 2, the limit is r² ≤ 50, about 7.07 m. With inverse inertia 0, the left
    // side is 0 and the lever fits.
    double rx = static_cast<double>(anchor.x) - centre.x;
    double ry = static_cast<double>(anchor.y) - centre.y;
    // The square of the lever over the square of the radius of gyration.
    return static_cast<double>(mass.inverseInertia) * (rx * rx + ry * ry) <=
           MAX_WELD_LEVER * MAX_WELD_LEVER * mass.inverseMass;
}

void checkImpulse(const char* function, const std::string& object, const b2Body* body, const b2Vec2& impulse,
                  const b2Vec2& point)
{
    // This bound comes before the type test, so it applies to bodies of every type.
    if (std::fabs(impulse.x) > MAX_FORCE || std::fabs(impulse.y) > MAX_FORCE)
        refuse(function, object, "ix and iy must be from " + text(-MAX_FORCE) + " to " + text(MAX_FORCE));
    if (body->GetType() != b2_dynamicBody)
        return;
    const ShapeMass m = massOf(body);
    const b2Vec2& v = body->GetLinearVelocity();
    // Predicts the velocity right after the impulse as v + impulse/m, in double. A 2 kg body at
    // rest hit with (4, 0) would move at 2 m/s.
    double vx = v.x + static_cast<double>(m.inverseMass) * impulse.x;
    double vy = v.y + static_cast<double>(m.inverseMass) * impulse.y;
    if (std::sqrt(vx * vx + vy * vy) > MAX_SPEED)
        refuse(function, object, "ix and iy would speed the object beyond " + text(MAX_SPEED) + " m/s");
    const b2Vec2 c = body->GetWorldCenter();
    // The angular change is the cross product of the lever from the world centre with the impulse,
    // times the inverse inertia. (4, 0) applied 1 m above the centre gives a torque of -4.
    double torque =
        (static_cast<double>(point.x) - c.x) * impulse.y - (static_cast<double>(point.y) - c.y) * impulse.x;
    double w = body->GetAngularVelocity() + static_cast<double>(m.inverseInertia) * torque;
    if (std::fabs(w) > MAX_ANGULAR_SPEED)
        refuse(function, object,
               "ix and iy would turn the object beyond " + text(MAX_ANGULAR_SPEED) + " rad/s");
}

bool forcesFit(const b2Body* body, const b2Vec2& force, float torque, float step)
{
    double f = std::sqrt(static_cast<double>(force.x) * force.x + static_cast<double>(force.y) * force.y);
    if (!(f <= MAX_FORCE) || !(std::fabs(torque) <= MAX_TORQUE))
        return false;
    const ShapeMass m = massOf(body);
    // The speed change over one step is step·f/m and step·|τ|/I. A non-dynamic body has 0
    // inverses, so it fits whenever the sums are within bounds.
    return step * m.inverseMass * f <= MAX_SPEED &&
           step * static_cast<double>(m.inverseInertia) * std::fabs(torque) <= MAX_ANGULAR_SPEED;
}

void requireUnlocked(const char* function, const std::string& object, const b2World* world)
{
    if (world->IsLocked())
        refuse(function, object, "not allowed during a physics step (from a contact callback)");
}

void checkPolygon(const char* function, const std::string& object,
                  const std::vector<std::pair<float, float>>& points, bool& dropsPoints, bool& clockwise)
{
    int count = static_cast<int>(points.size());
    // Checked before any indexing, so ps[0] below exists.
    if (count < 3 || count > b2_maxPolygonVertices)
        refuse(function, object,
               "a polygon needs 3 to " + std::to_string(b2_maxPolygonVertices) + " points, not " +
                   std::to_string(count));
    std::vector<b2Vec2> ps;
    for (int i = 0; i < count; ++i)
    {
        b2Vec2 v(points[i].first, points[i].second);
        if (!v.IsValid())
            refuse(function, object, "point " + std::to_string(i + 1) + " is not finite");
        // Each axis is bounded separately, so on a diagonal a point may lie up to √2·MAX_SIZE
        // away.
        if (std::fabs(v.x) > MAX_SIZE || std::fabs(v.y) > MAX_SIZE)
            refuse(function, object,
                   "point " + std::to_string(i + 1) + " must lie within " + text(MAX_SIZE) +
                       " of the position");
        // Box2D welds points this close and would lose the outline.
        const float weld = 0.5f * b2_linearSlop;
        for (const b2Vec2& p : ps)
            if (b2DistanceSquared(v, p) < weld * weld)
                refuse(function, object, "point " + std::to_string(i + 1) + " repeats an earlier point");
        ps.push_back(v);
    }

    // The gift wrap of b2PolygonShape::Set, so the check sees the hull it builds.
    int i0 = 0;
    // Starts at the largest x, with the lowest y breaking ties, as Box2D does, so the hull starts
    // where Box2D's does.
    float x0 = ps[0].x;
    for (int i = 1; i < count; ++i)
    {
        float x = ps[i].x;
        if (x > x0 || (x == x0 && ps[i].y < ps[i0].y))
        {
            i0 = i;
            x0 = x;
        }
    }
    std::vector<int> hull;
    int ih = i0;
    for (;;)
    {
        // Capping the hull at count points keeps degenerate input from looping forever.
        if (static_cast<int>(hull.size()) >= count)
            break;
        hull.push_back(ih);
        int ie = 0;
        for (int j = 1; j < count; ++j)
        {
            if (ie == ih)
            {
                ie = j;
                continue;
            }
            b2Vec2 r = ps[ie] - ps[hull.back()];
            b2Vec2 v = ps[j] - ps[hull.back()];
            // ie moves to j when j lies clockwise of the current edge, or on it but farther. Every
            // other point then lies on the left, so the hull winds counter-clockwise.
            float c = b2Cross(r, v);
            if (c < 0.0f)
                ie = j;
            if (c == 0.0f && v.LengthSquared() > r.LengthSquared())
                ie = j;
        }
        ih = ie;
        if (ie == i0)
            break;
    }

    // Shoelace over the counter-clockwise hull, positive for a real outline: a unit square gives
    // 1.
    double area = 0.0;
    int m = static_cast<int>(hull.size());
    for (int i = 0; i < m; ++i)
    {
        const b2Vec2& a = ps[hull[i]];
        const b2Vec2& b = ps[hull[(i + 1) % m]];
        area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    area *= 0.5;
    // Box2D asserts an area above its epsilon; leave a margin for its own rounding.
    if (m < 3 || !(area > 1e-4))
        refuse(function, object, "the points enclose no area (repeated or collinear points)");
    // A shorter hull means some points were interior or collinear, and Box2D drops them.
    dropsPoints = m < count;

    // Box2D shifts the inertia about the position to the centroid in single
    // precision; for a small outline far from its position that difference
    // cancels to nothing or below, and Box2D asserts a positive inertia.
    const b2Vec2& s = ps[hull[0]];
    double centreX = 0.0;
    double centreY = 0.0;
    double inertia = 0.0;
    // Fans triangles from the first hull point, as Box2D's ComputeMass does, but in double. d is
    // twice a triangle's area, and the sums give the centroid and the inertia about that point at
    // density 1.
    for (int i = 1; i + 1 < m; ++i)
    {
        double ax = static_cast<double>(ps[hull[i]].x) - s.x;
        double ay = static_cast<double>(ps[hull[i]].y) - s.y;
        double bx = static_cast<double>(ps[hull[i + 1]].x) - s.x;
        double by = static_cast<double>(ps[hull[i + 1]].y) - s.y;
        double d = ax * by - ay * bx;
        centreX += d * (ax + bx) / 6.0;
        centreY += d * (ay + by) / 6.0;
        inertia += d * (ax * ax + ax * bx + bx * bx + ay * ay + ay * by + by * by) / 12.0;
    }
    centreX /= area;
    centreY /= area;
    double central = inertia - area * (centreX * centreX + centreY * centreY);
    double farX = centreX + s.x;
    double farY = centreY + s.y;
    // Box2D's float shift subtracts a term of size area·|c|², so the central inertia must exceed
    // 1e-5 of it. A unit square centred 100 m away has 1/6 against 0.1 and passes; at 200 m the
    // bound is 0.4, so it is refused.
    if (!(central > 1e-5 * area * (farX * farX + farY * farY)))
        refuse(function, object, "the points lie too far from the position for the size of their outline");

    double signedArea = 0.0;
    // Uses the given order, not the hull, so the sign tells how the script wound the points;
    // negative is clockwise.
    for (int i = 0; i < count; ++i)
    {
        const b2Vec2& a = ps[i];
        const b2Vec2& b = ps[(i + 1) % count];
        signedArea += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    clockwise = signedArea < 0.0;
}

} // namespace physics_checks
