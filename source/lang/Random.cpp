/*
 * Keeps one global generator state that is seeded on first use or by randomSeed. nextWord steps a
 * carry-based recurrence around a 4096-word table, and every sampler draws its values through
 * randomFloat. The geometric samplers map uniform floats to points. Taking the square or cube root
 * of an interpolated squared or cubed radius spreads points evenly by area or by volume.
 * acrossAxis lifts 2D disc samples into the plane across an axis.
 */
#include "lang/Random.h"

#include "lang/float3x3.h"

#include <cmath>
#include <ctime>

namespace
{

const int LAG = 4096;
const uint32_t DEFAULT_SEED = 123456789u;

struct Generator
{
    // LAG must stay a power of two, because nextWord wraps the index with the mask LAG - 1.
    uint32_t q[LAG];
    uint32_t i;
    uint32_t c;
    uint32_t x, y, z, w;
    bool seeded;
};

// Zero-initialised before any code runs, so the lazy seeding never sees garbage.
Generator gen;

void seed(uint32_t s)
{
    gen.x = s;
    gen.y = 362436069u;
    gen.z = 521288629u;
    gen.w = 88675123u;
    for (int k = 0; k < LAG; ++k)
    {
        const uint32_t t = gen.x ^ (gen.x << 11);
        gen.x = gen.y;
        gen.y = gen.z;
        gen.z = gen.w;
        gen.w = gen.w ^ (gen.w >> 19) ^ t ^ (t >> 8);
        gen.q[k] = gen.w;
    }
    // Starting at LAG - 1 makes the first nextWord wrap to index 0.
    gen.i = LAG - 1;
    gen.c = 362436u;
    gen.seeded = true;
}

uint32_t nextWord()
{
    gen.i = (gen.i + 1) & (LAG - 1);
    // 18782 * (2^32 - 1) + c still fits in 64 bits. The high half becomes the new carry.
    const uint64_t t = 18782u * static_cast<uint64_t>(gen.q[gen.i]) + gen.c;
    gen.c = static_cast<uint32_t>(t >> 32);
    uint32_t r = static_cast<uint32_t>(t) + gen.c;
    // A wrapped 32-bit sum shows up as r < c. In that case both r and the carry are bumped by one.
    if (r < gen.c)
    {
        ++r;
        ++gen.c;
    }
    // The table slot takes the complemented word, and that same word is returned.
    gen.q[gen.i] = 0xFFFFFFFEu - r;
    return gen.q[gen.i];
}

const float TWO_PI = 6.28318530717958647692f;

float3 add(const float3& a, const float3& b)
{
    return float3(a.x + b.x, a.y + b.y, a.z + b.z);
}

float3 scale(const float3& v, float s)
{
    return float3(v.x * s, v.y * s, v.z * s);
}

float ringRadius(float innerRadius, float outerRadius)
{
    const float r0 = innerRadius * innerRadius;
    const float r1 = outerRadius * outerRadius;
    // Interpolating between the squared radii makes the ring uniform by area. Example: inner 0,
    // outer 2 and a draw of 0.25 give sqrt(0.25 * 4) = 1.
    return std::sqrt(r0 + randomFloat() * (r1 - r0));
}

// Places a 2D sample in the plane across `axis` (which need not be unit length).
float3 acrossAxis(const float3& axis, const float2& p)
{
    const float3 n = normalize(axis);
    // An up vector far from parallel to the axis keeps the basis well defined.
    const float3 up = std::fabs(n.y) < 0.9f ? float3(0.f, 1.f, 0.f) : float3(1.f, 0.f, 0.f);
    const float3x3 basis = float3x3::orthonormalBasis(n, up);
    return add(scale(basis.getColumn(0), p.x), scale(basis.getColumn(1), p.y));
}

} // namespace

float randomFloat()
{
    // Seeding lazily means code that never calls randomSeed still gets a fixed, repeatable
    // sequence.
    if (!gen.seeded)
        seed(DEFAULT_SEED);
    return random_detail::wordToFloat(nextWord());
}

void randomSeed(uint32_t s)
{
    seed(s);
}

void randomSeed()
{
    // The time has a resolution of one second, so two calls within the same second give the same
    // sequence.
    seed(static_cast<uint32_t>(std::time(nullptr)));
}

float randomRange(float a, float b)
{
    return a + randomFloat() * (b - a);
}

float2 randomPointInAnnulus(float innerRadius, float outerRadius)
{
    const float r = ringRadius(innerRadius, outerRadius);
    const float angle = TWO_PI * randomFloat();
    return float2(r * std::cos(angle), r * std::sin(angle));
}

float3 randomPointInShell(float innerRadius, float outerRadius)
{
    // A uniform z in [-1, 1] together with a uniform angle gives a direction that is uniform over
    // the sphere.
    const float z = 2.f * randomFloat() - 1.f;
    const float angle = TWO_PI * randomFloat();
    const float r0 = innerRadius * innerRadius * innerRadius;
    const float r1 = outerRadius * outerRadius * outerRadius;
    // The cube root of the interpolated cubed radii makes the shell uniform by volume.
    const float r = std::cbrt(r0 + randomFloat() * (r1 - r0));
    // fmax keeps rounding from passing a slightly negative value to sqrt when z is near -1 or 1.
    const float planar = std::sqrt(std::fmax(0.f, 1.f - z * z));
    return float3(r * planar * std::cos(angle), r * planar * std::sin(angle), r * z);
}

float3 randomPointOnSegment(const float3& a, const float3& b)
{
    return add(a, scale(b - a, randomFloat()));
}

float3 randomPointInBox(const float3& min, const float3& max)
{
    const float x = randomRange(min.x, max.x);
    const float y = randomRange(min.y, max.y);
    const float z = randomRange(min.z, max.z);
    return float3(x, y, z);
}

float3 randomPointInParallelogram(const float3& origin, const float3& edge1, const float3& edge2)
{
    const float u = randomFloat();
    const float v = randomFloat();
    return add(origin, add(scale(edge1, u), scale(edge2, v)));
}

float3 randomPointInTriangle(const float3& a, const float3& b, const float3& c)
{
    float u = randomFloat();
    float v = randomFloat();
    // The pair lies in the unit square; folding the far half keeps it in the triangle.
    if (u + v >= 1.f)
    {
        // Example: u 0.7 and v 0.6 add up to 1.3 and are folded to 0.3 and 0.4.
        u = 1.f - u;
        v = 1.f - v;
    }
    return add(a, add(scale(b - a, u), scale(c - a, v)));
}

float3 randomPointInCylinder(const float3& base, const float3& axis, float radius)
{
    // h scales the whole axis, so the height runs from base to base + axis.
    const float h = randomFloat();
    const float2 disc = randomPointInAnnulus(0.f, radius);
    return add(add(base, scale(axis, h)), acrossAxis(axis, disc));
}

float3 randomPointAroundAxis(const float3& center, const float3& axis, float innerRadius, float outerRadius)
{
    return add(center, acrossAxis(axis, randomPointInAnnulus(innerRadius, outerRadius)));
}
