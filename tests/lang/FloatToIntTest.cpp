/*
 * Tests for lang::floatToInt and floatToInt64, which truncate a double toward zero. For a value
 * out of range, NaN or infinite, they give the type's minimum value, the x86 indefinite integer.
 * Each test runs a table of named cases under SCOPED_TRACE, so a failure names its case.
 */
#include "lang/FloatToInt.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace
{

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

TEST(FloatToInt, TruncatesOrGivesTheX86IndefiniteValue)
{
    // The minimum is also the correct result for exactly -2^31, so that case and the failing ones
    // give the same value.
    const int32_t indefinite = std::numeric_limits<int32_t>::min();
    struct Case
    {
        const char* name;
        double value;
        int32_t expected;
    };
    // Values below 2^31 truncate, while 2^31 itself is out of range; on the negative side,
    // anything that truncates to -2^31 is still in range.
    const Case cases[] = {
        {"positive fraction", 3.9, 3},
        {"negative fraction", -3.9, -3},
        {"largest", 2147483647.0, 2147483647},
        {"largest with fraction", 2147483647.9, 2147483647},
        {"just above", 2147483648.0, indefinite},
        {"smallest", -2147483648.0, -2147483647 - 1},
        {"smallest with fraction", -2147483648.9, -2147483647 - 1},
        {"just below", -2147483649.0, indefinite},
        {"NaN", NaN, indefinite},
        {"infinity", INF, indefinite},
        {"negative infinity", -INF, indefinite},
        {"float input", static_cast<double>(1e10f), indefinite},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, lang::floatToInt(c.value));
    }
}

TEST(FloatToInt, SixtyFourBitTruncatesOrGivesTheX86IndefiniteValue)
{
    const int64_t indefinite = std::numeric_limits<int64_t>::min();
    struct Case
    {
        const char* name;
        double value;
        int64_t expected;
    };
    // The largest double below 2^63 is 2^63 - 1024 and still converts; -2^63 gives the minimum
    // either way.
    const Case cases[] = {
        {"beyond 32 bits", 4294967551.5, 4294967551LL},
        {"negative", -1.5, -1},
        {"largest double below 2^63", 9223372036854774784.0, 9223372036854774784LL},
        {"2^63", 9223372036854775808.0, indefinite},
        {"-2^63", -9223372036854775808.0, indefinite},
        {"far out", 1e30, indefinite},
        {"NaN", NaN, indefinite},
        {"negative infinity", -INF, indefinite},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, lang::floatToInt64(c.value));
    }
}

} // namespace
