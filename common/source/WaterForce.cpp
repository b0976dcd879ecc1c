/*
 * Builds the water force on one body in steps that each act on the previous result: clamped-depth
 * buoyancy, optional floatability scaling, quadratic drag above speed 5, a tilt offset of the
 * point of application, then the heavy grenade override.
 */
#include "WaterForce.h"

#include <cmath>

namespace
{

const float PI = 3.14159265f;
const float TWO_PI = 6.2831855f;

} // namespace

WaterForce::Result WaterForce::compute(const Input& in)
{
    Result out;
    const float depth = in.submersion < in.maxBuoyancyDepth ? in.submersion : in.maxBuoyancyDepth;
    const float k = in.colliderType == 3 && in.velocityY <= 0.0f ? 1.2f : 0.8f;
    // For example, depth 2, maximum 4 and k 0.8 give 0.4; a maximum of 0 makes this infinite or
    // NaN.
    float term = depth * k / in.maxBuoyancyDepth;
    if (!std::isfinite(term))
    {
        // Its limit as the maximum depth shrinks: full buoyancy.
        term = k;
        out.depthTermFinite = false;
    }
    out.fy = (-in.gravityY * in.mass) * (term + 1.05f);
    if (in.hasFloatability)
        out.fy = in.floatability * out.fy;

    const float speed = std::sqrt(in.velocityX * in.velocityX + in.velocityY * in.velocityY);
    if (speed > 5.0f)
    {
        const float r = in.radius > 0.0f ? in.radius : 1.0f;
        const float sign = in.velocityX > 0.0f ? 1.0f : (in.velocityX < 0.0f ? -1.0f : 0.0f);
        out.fx = -sign * 0.5f * in.velocityX * in.velocityX * 0.48f * r;
        out.fy = out.fy - 0.5f * in.velocityY * in.velocityY * 0.48f * r;
        if (in.colliderType != 3 && in.velocityY < -20.0f)
            out.fy = 0.0f;
    }

    if (in.colliderType != 3 && !in.circle)
    {
        // fmod keeps the angle's sign, so -1 rad lies in the 10 to 170 degree window and, being
        // below pi/2, gets +0.07.
        const float a = std::fmod(in.angle, TWO_PI);
        const float magnitude = std::fabs(a);
        if (magnitude > PI / 18.0f && magnitude < 17.0f * PI / 18.0f)
            out.offsetX = a < PI / 2.0f ? 0.07f : -0.07f;
    }

    if (in.heavyGrenade)
    {
        if (in.velocityY > 1.0f)
            out.fy = 3.5f * out.fy;
        // Replaces any drag set above.
        out.fx = 35.0f;
    }
    return out;
}
