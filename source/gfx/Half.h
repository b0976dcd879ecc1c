#pragma once

#include <cstdint>

namespace gfx
{

/// Widens an IEEE half float. Exact for every input: subnormals are
/// normalised, zero keeps its sign, infinity and NaN keep their mantissa.
float halfToFloat(uint16_t value);

/// Narrows a float to an IEEE half float. Rounds up in magnitude when the
/// highest dropped mantissa bit is set (not to nearest even); values too small
/// even for a half subnormal become +0 whatever their sign; values too large
/// become infinity; NaN stays NaN.
uint16_t floatToHalf(float value);

} // namespace gfx
