#include "PhysicsChecks.h"

#include "lua/LuaException.h"

#include <cmath>
#include <cstdio>

namespace physics_checks
{

std::string callName(const char* function, const std::string& object)
{
    if (object.empty())
        return function;
    return std::string(function) + "(\"" + object + "\")";
}

void refuse(const char* function, const std::string& object, const std::string& message)
{
    throw lua::LuaException(lang::Format("{0}: {1}", callName(function, object), message));
}

void requireFinite(const char* function, const std::string& object, const char* argument, float value)
{
    if (!std::isfinite(value))
        refuse(function, object, std::string(argument) + " is not a finite number");
}

void requirePositive(const char* function, const std::string& object, const char* argument, float value)
{
    requireFinite(function, object, argument, value);
    if (!(value > 0.0f))
        refuse(function, object, std::string(argument) + " must be above 0");
}

void requireNotNegative(const char* function, const std::string& object, const char* argument, float value)
{
    requireFinite(function, object, argument, value);
    if (value < 0.0f)
        refuse(function, object, std::string(argument) + " must not be negative");
}

namespace
{

std::string text(float value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.7g", static_cast<double>(value));
    return buffer;
}

} // namespace

void requireCoordinate(const char* function, const std::string& object, const char* argument, float value)
{
    requireFinite(function, object, argument, value);
    if (std::fabs(value) > MAX_COORDINATE)
        refuse(function, object,
               std::string(argument) + " must be from " + text(-MAX_COORDINATE) + " to " + text(MAX_COORDINATE));
}

void requireSize(const char* function, const std::string& object, const char* argument, float value)
{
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
        if (std::fabs(v.x) > MAX_SIZE || std::fabs(v.y) > MAX_SIZE)
            refuse(function, object,
                   "point " + std::to_string(i + 1) + " must lie within " + text(MAX_SIZE) + " of the position");
        // Box2D welds points this close and would lose the outline.
        const float weld = 0.5f * b2_linearSlop;
        for (const b2Vec2& p : ps)
            if (b2DistanceSquared(v, p) < weld * weld)
                refuse(function, object, "point " + std::to_string(i + 1) + " repeats an earlier point");
        ps.push_back(v);
    }

    // The gift wrap of b2PolygonShape::Set, so the check sees the hull it builds.
    int i0 = 0;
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
    dropsPoints = m < count;

    // Box2D shifts the inertia about the position to the centroid in single
    // precision; for a small outline far from its position that difference
    // cancels to nothing or below, and Box2D asserts a positive inertia.
    const b2Vec2& s = ps[hull[0]];
    double centreX = 0.0;
    double centreY = 0.0;
    double inertia = 0.0;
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
    if (!(central > 1e-5 * area * (farX * farX + farY * farY)))
        refuse(function, object, "the points lie too far from the position for the size of their outline");

    double signedArea = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const b2Vec2& a = ps[i];
        const b2Vec2& b = ps[(i + 1) % count];
        signedArea += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    clockwise = signedArea < 0.0;
}

} // namespace physics_checks
