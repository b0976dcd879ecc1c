#pragma once

// Scalar helpers. The comparisons are written out rather than taken from <cmath>
// or <algorithm>, since callers rely on which argument wins for equal values,
// signed zeros and NaN.

/// v clamped to [0, 1]: 0 when v < 0, 1 when v > 1, else v (a NaN passes through).
inline float saturate(float v)
{
    if (v < 0.f)
        return 0.f;
    if (v > 1.f)
        return 1.f;
    return v;
}

namespace lang
{

/// -v when v < 0, else v (so -0 stays -0).
inline float abs(float v)
{
    return v < 0.f ? -v : v;
}
inline double abs(double v)
{
    return v < 0.0 ? -v : v;
}

/// b when a > b, else a: a wins for equal values and when either is a NaN.
inline float min(float a, float b)
{
    return a > b ? b : a;
}

/// b when b > a, else a: a wins for equal values and when either is a NaN.
inline float max(float a, float b)
{
    return b > a ? b : a;
}
inline int max(int a, int b)
{
    return a >= b ? a : b;
}

/// 1 when v > 0, -1 when v < 0, else 0 (also for a NaN).
inline float sign(float v)
{
    if (v > 0.f)
        return 1.f;
    if (v < 0.f)
        return -1.f;
    return 0.f;
}

} // namespace lang
