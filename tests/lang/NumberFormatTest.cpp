/*
 * Checks lang::formatG, appendG and formatGInto, which print a double in %g style with at least
 * three exponent digits (e+006, e-017). Table cases pin down the switch between fixed and exponent
 * notation, removal of trailing zeros, precision handling (0 acts as 1, a negative value as 6) and
 * infinities. formatGInto is also checked for snprintf-like truncation and for returning the full
 * length.
 */
#include "lang/NumberFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace
{

TEST(NumberFormat, PrintsGWithThreeExponentDigits)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        double value;
        int precision;
        const char* expected;
    };
    // The exponent form is chosen when the decimal exponent is below -4 or at least the precision.
    // So 0.0001 (exponent -4) stays fixed while 0.00001 switches, 1234567 (exponent 6, precision
    // 6) switches, and 26 at precision 1 rounds to 3e+001.
    const Case cases[] = {
        {"plain", 3.14159265, 6, "3.14159"},
        {"integer", 42, 6, "42"},
        {"zero", 0, 6, "0"},
        {"negative zero", -0.0, 6, "-0"},
        {"large", 1234567, 6, "1.23457e+006"},
        {"negative large", -1234567, 6, "-1.23457e+006"},
        {"small", 0.00001, 6, "1e-005"},
        {"just above the small limit", 0.0001, 6, "0.0001"},
        {"two-digit exponent", 1.5e-17, 6, "1.5e-017"},
        {"three-digit exponent kept", 1e100, 6, "1e+100"},
        {"smallest normal", 2.2250738585072014e-308, 6, "2.22507e-308"},
        {"precision 9", 0.1f, 9, "0.100000001"},
        {"precision 9 exponent", 123456789012.0, 9, "1.23456789e+011"},
        {"precision 16", 1.0 / 3.0, 16, "0.3333333333333333"},
        {"precision 16 drops zeros", 0.1, 16, "0.1"},
        {"precision 16 exponent", 1e21, 16, "1e+021"},
        {"precision 17", 0.1, 17, "0.10000000000000001"},
        {"precision 0 means 1", 26, 0, "3e+001"},
        {"negative precision means 6", 3.14159265, -1, "3.14159"},
        {"huge precision", 1e-300, 400, nullptr},
        {"infinity", inf, 6, "inf"},
        {"negative infinity", -inf, 6, "-inf"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string text = lang::formatG(c.value, c.precision);
        // A null expected marks the precision-400 case, which is checked only by its length and
        // its ending.
        if (c.expected)
        {
            EXPECT_EQ(c.expected, text);
        }
        else
        {
            // Longer than any fixed scratch buffer, and complete.
            EXPECT_EQ("e-300", text.substr(text.size() - 5));
            // Over 300 characters shows that the output was not cut to a small buffer.
            EXPECT_GT(text.size(), 300u);
        }
    }
}

TEST(NumberFormat, NaNPrintsAsNan)
{
    const std::string text = lang::formatG(std::numeric_limits<double>::quiet_NaN());
    // Only the substring "nan" is required, so a leading sign or an extra suffix would still pass.
    EXPECT_NE(std::string::npos, text.find("nan"));
}

TEST(NumberFormat, AppendGAppends)
{
    std::string out = "x=";
    // Text already in out is kept, and the number goes after it.
    lang::appendG(out, 1e-10);
    EXPECT_EQ("x=1e-010", out);
}

TEST(NumberFormat, FormatGIntoCutsLikeSnprintf)
{
    struct Case
    {
        const char* name;
        size_t capacity;
        const char* expected;
    };
    // "1.23457e+006" is 12 characters.
    const Case cases[] = {
        {"room to spare", 32, "1.23457e+006"},
        {"exact fit", 13, "1.23457e+006"},
        {"one short", 12, "1.23457e+00"},
        {"one byte", 1, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        char buffer[40];
        // Filling with '#' makes any write past capacity visible in the check of buffer[capacity].
        memset(buffer, '#', sizeof buffer);
        // Like snprintf, the return is the full 12 characters at every capacity. Capacity 12 holds
        // 11 characters and the terminator, and capacity 1 holds only the terminator.
        EXPECT_EQ(12u, lang::formatGInto(buffer, c.capacity, 1234567, 6));
        EXPECT_STREQ(c.expected, buffer);
        EXPECT_EQ('#', buffer[c.capacity]);
    }
    // A null buffer with zero capacity still reports the length, so callers can size a buffer
    // first.
    EXPECT_EQ(12u, lang::formatGInto(nullptr, 0, 1234567, 6));
}

} // namespace
