#pragma once

#include "lang/float2.h"
#include "lang/float3.h"

#include <cstdint>

// The engine's process-wide random generator: Marsaglia's complementary
// multiply-with-carry CMWC4096 with its table filled by xorshift128. The state
// is not guarded: use it from the main thread only.

/// The next value in [0, 1]. Note that 1.0 itself comes out (for the 128 largest
/// words), so a caller that indexes with value * n must clamp. The first call
/// seeds the generator with 123456789 when nothing seeded it before.
float randomFloat();

void randomSeed(uint32_t seed);
/// Seeds from the current calendar time in seconds.
void randomSeed();

/// a + randomFloat() * (b - a).
float randomRange(float a, float b);

/// A point in the ring between the radii around the origin, uniform by area.
float2 randomPointInAnnulus(float innerRadius, float outerRadius);
/// A point in the shell between the radii around the origin, uniform by volume.
float3 randomPointInShell(float innerRadius, float outerRadius);
float3 randomPointOnSegment(const float3& a, const float3& b);
/// A point in the axis-aligned box between the corners.
float3 randomPointInBox(const float3& min, const float3& max);
/// origin + u * edge1 + v * edge2 with u and v in [0, 1].
float3 randomPointInParallelogram(const float3& origin, const float3& edge1, const float3& edge2);
float3 randomPointInTriangle(const float3& a, const float3& b, const float3& c);
/// A point in the cylinder of `radius` around the segment from `base` to `base + axis`.
float3 randomPointInCylinder(const float3& base, const float3& axis, float radius);
/// A point of the ring between the radii around `center`, in the plane across `axis`.
float3 randomPointAroundAxis(const float3& center, const float3& axis, float innerRadius, float outerRadius);

namespace random_detail
{

/// word * 2^-32 rounded to the nearest float (ties to even): words from
/// 2^32 - 128 up give 1.0.
inline float wordToFloat(uint32_t word)
{
    return static_cast<float>(static_cast<double>(word) * 0x1p-32);
}

} // namespace random_detail
