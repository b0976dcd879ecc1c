#include "lang/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace
{

// Expected values from an independent Python implementation of CMWC4096 seeded
// by xorshift128 (written apart from this code), which rounds word / 2^32 to 24
// significant bits with integer arithmetic, ties to even.
struct Golden
{
    int index; // 1-based position in the sequence after seeding with 123456789
    float value;
};
const Golden GOLDEN[] = {
    {1, 0x1.b45b4cp-2f},    // word 0x6d16d313
    {2, 0x1.b16374p-1f},    // word 0xd8b1ba7b
    {3, 0x1.3e068ep-1f},    // word 0x9f034706
    {4, 0x1.1c1c9ap-2f},    // word 0x47072697
    {5, 0x1.9d221ap-1f},    // word 0xce910c99
    {4096, 0x1.2892acp-1f}, // word 0x944955ca, the last of the first pass over the table
    {4097, 0x1.bdb76ap-2f}, // word 0x6f6dda68, the first after the table wraps
    {5000, 0x1.efa3cap-1f}, // word 0xf7d1e55e
    // The carry correction (r < c) is first taken at value 301596; its effect
    // shows in the float values one table pass later.
    {301596, 0x1.ffffdep-1f}, // word 0xffffeebc
    {305692, 0x1.3c8ce6p-6f}, // word 0x04f23399
};

void expectGoldenSequence()
{
    int index = 0;
    for (const Golden& g : GOLDEN)
    {
        float v = 0.f;
        while (index < g.index)
        {
            v = randomFloat();
            ++index;
        }
        EXPECT_EQ(v, g.value) << "value " << g.index;
    }
}

TEST(Random, SeedGivesReferenceSequencePastTableWrap)
{
    randomSeed(123456789u);
    expectGoldenSequence();
    // Seeding again restarts the same sequence.
    randomSeed(123456789u);
    expectGoldenSequence();
}

TEST(Random, FirstCallSeedsWith123456789)
{
    // The lazy seeding is only visible in a process that never used the
    // generator, so run the check in a freshly started copy of the test program.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool same = randomFloat() == GOLDEN[0].value && randomFloat() == GOLDEN[1].value;
            std::exit(same ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST(Random, DifferentSeedsDiverge)
{
    randomSeed(1u);
    const float a = randomFloat();
    randomSeed(2u);
    EXPECT_NE(randomFloat(), a);
}

TEST(Random, WordToFloatRoundsToNearestEven)
{
    struct Case
    {
        const char* name;
        uint32_t word;
        float value;
    } cases[] = {
        {"zero", 0u, 0.f},
        {"smallest", 1u, 0x1p-32f},
        {"largest word is one", 0xFFFFFFFFu, 1.f},
        {"128th largest is one", 0xFFFFFF80u, 1.f},
        {"129th largest stays below one", 0xFFFFFF7Fu, 0x1.fffffep-1f},
        {"tie rounds down to even", 0x80000080u, 0.5f},
        {"tie rounds up to even", 0x80000180u, 0x1.000004p-1f},
        {"exact in 24 bits", 0x12345600u, 0x1.234560p-4f},
        {"rounded up", 0x12345678u, 0x1.234568p-4f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(random_detail::wordToFloat(c.word), c.value);
    }
}

TEST(Random, RangeScalesIntoInterval)
{
    randomSeed(77u);
    const float first = randomFloat();
    randomSeed(77u);
    EXPECT_EQ(randomRange(-2.f, 6.f), -2.f + first * 8.f);
    for (int k = 0; k < 2000; ++k)
    {
        const float v = randomRange(3.f, 5.f);
        ASSERT_GE(v, 3.f);
        ASSERT_LE(v, 5.f);
    }
}

float distanceFromAxis(const float3& p, const float3& center, const float3& unitAxis)
{
    const float3 d = p - center;
    const float along = dot(d, unitAxis);
    return std::sqrt(std::fmax(0.f, dot(d, d) - along * along));
}

TEST(Random, SamplesStayInTheirShapes)
{
    randomSeed(2024u);
    const int N = 3000;
    const float eps = 1e-4f;
    int innerHalf = 0;
    for (int k = 0; k < N; ++k)
    {
        const float2 a = randomPointInAnnulus(1.f, 2.f);
        ASSERT_GE(a.length(), 1.f - eps);
        ASSERT_LE(a.length(), 2.f + eps);
        // Uniform by area: half the points lie within sqrt((1 + 4) / 2).
        if (a.length() < std::sqrt(2.5f))
            ++innerHalf;

        const float3 s = randomPointInShell(1.f, 3.f);
        ASSERT_GE(s.length(), 1.f - eps);
        ASSERT_LE(s.length(), 3.f + eps);

        const float3 seg = randomPointOnSegment(float3(0.f, 1.f, 2.f), float3(4.f, 1.f, 2.f));
        ASSERT_GE(seg.x, 0.f);
        ASSERT_LE(seg.x, 4.f);
        ASSERT_EQ(seg.y, 1.f);

        const float3 box = randomPointInBox(float3(-1.f, 2.f, 5.f), float3(1.f, 3.f, 5.f));
        ASSERT_TRUE(box.x >= -1.f && box.x <= 1.f && box.y >= 2.f && box.y <= 3.f && box.z == 5.f);

        const float3 par =
            randomPointInParallelogram(float3(1.f, 1.f, 1.f), float3(2.f, 0.f, 0.f), float3(0.f, 0.f, 3.f));
        ASSERT_TRUE(par.x >= 1.f && par.x <= 3.f && par.y == 1.f && par.z >= 1.f && par.z <= 4.f);

        // The right triangle x >= 0, y >= 0, x + y <= 1 in the plane z = 0.
        const float3 t =
            randomPointInTriangle(float3(0.f, 0.f, 0.f), float3(1.f, 0.f, 0.f), float3(0.f, 1.f, 0.f));
        ASSERT_GE(t.x, 0.f);
        ASSERT_GE(t.y, 0.f);
        ASSERT_LE(t.x + t.y, 1.f + eps);

        const float3 axis(1.f, 1.f, 1.f);
        const float3 unit = normalize(axis);
        const float3 base(2.f, 0.f, -1.f);
        const float3 cyl = randomPointInCylinder(base, axis, 0.5f);
        ASSERT_LE(distanceFromAxis(cyl, base, unit), 0.5f + eps);
        const float along = dot(cyl - base, unit);
        ASSERT_GE(along, -eps);
        ASSERT_LE(along, axis.length() + eps);

        const float3 ring = randomPointAroundAxis(base, float3(0.f, 3.f, 0.f), 1.f, 2.f);
        ASSERT_NEAR(ring.y, base.y, eps);
        const float r = (ring - base).length();
        ASSERT_GE(r, 1.f - eps);
        ASSERT_LE(r, 2.f + eps);
    }
    EXPECT_NEAR(innerHalf, N / 2, N / 20);
}

} // namespace
