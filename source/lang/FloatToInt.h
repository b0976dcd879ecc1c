#pragma once

#include <cstdint>
#include <limits>

namespace lang
{

// Converting NaN or an out-of-range floating-point value to an integer is
// undefined in C++. These give what the x86 conversion instructions give
// (the "integer indefinite" value, the most negative integer), so the results
// are defined and match the platform the engine was designed on.

/// The value truncated toward zero; INT32_MIN for NaN and out of range.
inline int32_t floatToInt(double value)
{
    // Both bounds are exact doubles; truncation keeps (-2^31-1, 2^31) in range.
    if (value > -2147483649.0 && value < 2147483648.0)
        return static_cast<int32_t>(value);
    return std::numeric_limits<int32_t>::min();
}

/// The value truncated toward zero; INT64_MIN for NaN and out of range.
inline int64_t floatToInt64(double value)
{
    if (value >= -9223372036854775808.0 && value < 9223372036854775808.0)
        return static_cast<int64_t>(value);
    return std::numeric_limits<int64_t>::min();
}

} // namespace lang
