/*
 * Tests the half-precision conversions: halfToFloat bit for bit on chosen values, floatToHalf on
 * rounding, overflow, subnormals and NaN, and the two together on every one of the 65536 half
 * patterns. bitsOf and floatOf copy bytes with memcpy, so results are compared as bit patterns,
 * keeping the sign of zero and NaN payloads visible.
 */
#include "gfx/Half.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{

uint32_t bitsOf(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof(bits));
    return bits;
}

float floatOf(uint32_t bits)
{
    float v;
    std::memcpy(&v, &bits, sizeof(v));
    return v;
}

} // namespace

TEST(HalfTest, EveryHalfSurvivesARoundTripExceptNegativeZero)
{
    // h is 32 bits wide so the loop can end after 0xffff; a 16-bit counter would wrap to 0 and
    // never stop.
    for (uint32_t h = 0; h <= 0xffff; ++h)
    {
        const float f = gfx::halfToFloat(static_cast<uint16_t>(h));
        const uint16_t back = gfx::floatToHalf(f);
        if (h == 0x8000)
            EXPECT_EQ(0x0000, back) << "negative zero is too small for a half subnormal";
        else
            ASSERT_EQ(h, back) << std::hex << "half 0x" << h;
    }
}

TEST(HalfTest, HalfToFloatIsExact)
{
    struct Case
    {
        uint16_t half;
        float expected;
    };
    const Case cases[] = {
        {0x3c00, 1.0f},
        {0xc000, -2.0f},
        {0x3555, 0.333251953125f},
        {0x7bff, 65504.0f},
        {0x0400, std::ldexp(1.0f, -14)},
        {0x0001, std::ldexp(1.0f, -24)},
        {0x03ff, std::ldexp(1023.0f, -24)},
        {0x8001, -std::ldexp(1.0f, -24)},
        {0x7c00, std::numeric_limits<float>::infinity()},
        {0xfc00, -std::numeric_limits<float>::infinity()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.half);
        EXPECT_EQ(bitsOf(c.expected), bitsOf(gfx::halfToFloat(c.half)));
    }
    EXPECT_EQ(0x80000000u, bitsOf(gfx::halfToFloat(0x8000)));
    // A NaN keeps its mantissa.
    EXPECT_EQ(0x7fc02000u, bitsOf(gfx::halfToFloat(0x7e01)));
}

TEST(HalfTest, FloatToHalf)
{
    struct Case
    {
        const char* name;
        float value;
        uint16_t expected;
    };
    const float one = 1.0f;
    // 65520 lies exactly half-way between 65504 and the next step of 32, which overflows;
    // 0x3f801000 sets only the top one of the 13 dropped mantissa bits; 0x3ffff000 carries past
    // the mantissa to 2.0; 2047 × 2^-25 is 1023.5 × 2^-24, rounding to 2^-14, the smallest normal.
    const Case cases[] = {
        {"one", one, 0x3c00},
        {"minus two", -2.0f, 0xc000},
        {"largest half", 65504.0f, 0x7bff},
        {"rounds up into infinity", 65520.0f, 0x7c00},
        {"below the rounding point stays finite", 65519.0f, 0x7bff},
        {"too large", 1e10f, 0x7c00},
        {"too large negative", -1e10f, 0xfc00},
        {"infinity", std::numeric_limits<float>::infinity(), 0x7c00},
        {"a dropped half bit rounds up, not to even", floatOf(0x3f801000), 0x3c01},
        {"below half a step rounds down", floatOf(0x3f800fff), 0x3c00},
        {"rounding carries into the exponent", floatOf(0x3ffff000), 0x4000},
        {"smallest subnormal", std::ldexp(1.0f, -24), 0x0001},
        {"subnormal rounds up", std::ldexp(1.5f, -24), 0x0002},
        {"half the smallest subnormal rounds up", std::ldexp(1.0f, -25), 0x0001},
        {"subnormal tie rounds up, not to even", std::ldexp(2.5f, -24), 0x0003},
        {"subnormal keeps its sign", -std::ldexp(1.0f, -24), 0x8001},
        {"subnormal rounds into the normals", std::ldexp(2047.0f, -25), 0x0400},
        {"too small gives positive zero", -1e-10f, 0x0000},
        {"negative zero gives positive zero", -0.0f, 0x0000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, gfx::floatToHalf(c.value));
    }
}

TEST(HalfTest, NaNStaysNaN)
{
    // Payload only in the bits a half drops.
    EXPECT_EQ(0x7c01, gfx::floatToHalf(floatOf(0x7f800001)));
    EXPECT_EQ(0xfc01, gfx::floatToHalf(floatOf(0xff800001)));
    EXPECT_EQ(0x7e00, gfx::floatToHalf(std::numeric_limits<float>::quiet_NaN()));
}
