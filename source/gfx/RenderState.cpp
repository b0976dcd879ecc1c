/*
 * Builds the default state block and keeps the stored rotation angle in step with its matrix rows.
 */
#include "gfx/RenderState.h"

#include <cmath>

namespace gfx
{

RenderState::RenderState()
    : scissor(-32000, -32000, 32000, 32000), translation(0, 0), scale(1, 1), origin(0, 0), reserved(0, 0),
      alpha(1.0f), saturation(1.0f), rotationAngle(0.0f), worldSpace(false), matrix(1.0f), extraFlag(true),
      extraValue1(1), extraValue2(5)
{
    // Identity rows, matching the default rotationAngle of 0.
    rotation[0] = float2(1, 0);
    rotation[1] = float2(0, 1);
}

void RenderState::reset()
{
    *this = RenderState();
}

void RenderState::setRotation(float radians)
{
    rotationAngle = radians;
    // For example, radians = pi/2 gives rows of about (0, 1) and (-1, 0), up to float rounding.
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    rotation[0] = float2(c, s);
    rotation[1] = float2(-s, c);
}

} // namespace gfx
