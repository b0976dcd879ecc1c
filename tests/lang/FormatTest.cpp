/*
 * Tests for lang::Format, which fills placeholders such as {0} or {0,0.00} in a pattern from an
 * array of Formattable arguments. The tables cover number options, the integer and hex letters,
 * escapes, stray braces, and text arguments. They also cover malformed patterns that throw a
 * FormatException naming a position, long renderings, the formatInto buffer contract and the
 * clamping of the argument count. A Formattable holds a number, a text or nothing, and integers
 * become numbers.
 */
#include "lang/Format.h"
#include "lang/FormatException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace
{

using lang::Format;
using lang::Formattable;

// Passes the vector's size and data to the count-and-array constructor, so tables can list their
// arguments inline.
Format makeFormat(const std::string& pattern, const std::vector<Formattable>& args)
{
    return Format(pattern, static_cast<int>(args.size()), args.data());
}

// What the C library prints for "%.<precision>f".
std::string fixedText(double value, int precision)
{
    // 1024 bytes hold the widest value used here, 1e300 with two decimals, which is about 300
    // characters.
    std::vector<char> buffer(1024);
    int n = snprintf(buffer.data(), buffer.size(), "%.*f", precision, value);
    return std::string(buffer.data(), static_cast<size_t>(n));
}

TEST(Format, RendersPatterns)
{
    const double pi = 3.14159265;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* name;
        std::string pattern;
        std::vector<Formattable> args;
        std::string expected;
    };
    // Only the first index digit counts, so {12} picks argument 1. Options follow an optional
    // comma: zeros before the point set a zero-padded minimum width, and zeros or # after it set
    // fraction digits, so {0,00} on pi gives 03 and {0,00000.00} on 1.5 gives 01.50. A letter d,
    // i, x or X ends the scan, and other characters are skipped.
    const Case cases[] = {
        {"default conversion", "{0}", {pi}, "3.14159"},
        {"fixed width and precision", "{0,0.00}", {pi}, "3.14"},
        {"zero-padded width", "{0,00}", {pi}, "03"},
        {"fixed mark only", "{0,#}", {pi}, "3"},
        {"optional fraction digits", "{0,.##}", {pi}, "3.14"},
        {"d without comma", "{0d}", {pi}, "3"},
        {"d with comma", "{0,d}", {pi}, "3"},
        {"i", "{0,i}", {pi}, "3"},
        {"lower hex", "{0,x}", {255}, "ff"},
        {"upper hex", "{0X}", {255}, "FF"},
        {"text ignores options", "{1,0.00}", {pi, "abc"}, "abc"},
        {"escaped brace", "\\{0}", {pi}, "{0}"},
        {"escaped backslash", "\\\\", {}, "\\"},
        {"escaped ordinary char", "a\\bc", {}, "abc"},
        {"lone backslash at end", "abc\\", {}, "abc"},
        {"empty pattern", "", {}, ""},
        {"no placeholders", "plain text", {}, "plain text"},
        {"brace as last char", "abc{", {}, "abc{"},
        {"lone brace", "{", {}, "{"},
        {"closing brace outside", "a}b", {}, "a}b"},
        {"one index digit only", "{12}", {"x", "y"}, "y"},
        {"width counts zeros before point only", "{0,000.00}", {1.5}, "1.50"},
        {"width beyond the number", "{0,00000.00}", {1.5}, "01.50"},
        {"grouping flag unused", "{0,,}", {pi}, "3.14159"},
        {"letter discards what came before", "{0,000.00d}", {pi}, "3"},
        {"scan stops at letter", "{0,dx}", {255.9}, "255"},
        {"other characters skipped", "{0,a0b.c0}", {pi}, "3.1"},
        {"integer stays exact", "{0}", {42}, "42"},
        {"three exponent digits", "{0}", {1234567}, "1.23457e+006"},
        {"small number exponent", "{0}", {0.00001}, "1e-005"},
        {"hex of negative", "{0,x}", {-1}, "ffffffff"},
        {"hex low 32 bits", "{0,x}", {4294967296.0 + 255.0}, "ff"},
        {"hex out of int64 range", "{0,x}", {1e30}, "0"},
        {"d truncates toward zero", "{0,d}", {-3.7}, "-3"},
        {"d of NaN", "{0,d}", {nan}, "-2147483648"},
        {"d out of range", "{0,d}", {3e9}, "-2147483648"},
        {"empty argument", "[{0}]", {Formattable()}, "[]"},
        {"text is not parsed", "{0}", {"{1}\\"}, "{1}\\"},
        {"several placeholders", "{1}-{0}-{1}", {"a", "b"}, "b-a-b"},
        {"huge fixed number", "{0,0.00}", {1e300}, fixedText(1e300, 2)},
        {"wide field", "{0," + std::string(40, '0') + "}", {7}, std::string(39, '0') + "7"},
    };
    // Default conversion keeps six significant digits with three exponent digits, as in
    // 1.23457e+006. Hex takes the low 32 bits of the value as a 64-bit integer, so -1 gives
    // ffffffff and 2^32+255 gives ff. The d letter gives the same minimum as floatToInt for NaN
    // and out-of-range values.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, makeFormat(c.pattern, c.args).format());
    }
}

TEST(Format, BadPatternsThrowFormatExceptionNamingThePosition)
{
    struct Case
    {
        const char* name;
        const char* pattern;
        int argCount;
        const char* expected;
    };
    // The position is the zero-based index of the character at fault, so in ab{x} the x sits at 3.
    const Case cases[] = {
        {"empty braces", "{}", 0, "Failed to format \"{}\", argument index not found at 1"},
        {"no closing brace", "{0", 1, "Failed to format \"{0\", '}' not found after 1"},
        {"not a digit", "{a}", 1, "Failed to format \"{a}\", digit expected at 1"},
        {"index too large", "{3}", 3, "Failed to format \"{3}\", invalid argument index at 1"},
        {"position after text", "ab{x}", 1, "Failed to format \"ab{x}\", digit expected at 3"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets exactly argCount arguments, so {3} with three arguments is one past the
        // last index.
        const std::vector<Formattable> args(static_cast<size_t>(c.argCount), Formattable("v"));
        const Format format = makeFormat(c.pattern, args);
        try
        {
            format.format();
            ADD_FAILURE() << "no exception";
        }
        catch (const lang::FormatException& e)
        {
            EXPECT_STREQ(c.expected, e.what());
        }
        char buffer[64];
        // formatInto reports a bad pattern with the same exception, not through its return value.
        EXPECT_THROW(format.formatInto(buffer, sizeof buffer), lang::FormatException);
    }
}

TEST(Format, LongRenderingsAreCompleteAndExact)
{
    // The lengths sit around 512 and go far beyond it, and every rendering must still come out
    // whole.
    for (size_t length : {511u, 512u, 513u, 1024u, 10000u})
    {
        SCOPED_TRACE(length);
        std::string text;
        for (size_t i = 0; i < length; ++i)
            text += static_cast<char>('a' + i % 26);
        EXPECT_EQ(text, Format("{0}", text).format());
        // The pattern's own characters count too.
        EXPECT_EQ("<" + text + ">", Format("<{0}>", text).format());
    }
}

TEST(Format, FormatIntoReportsWhetherTheRenderingFit)
{
    struct Case
    {
        const char* name;
        size_t length;
        int capacity;
        bool fits;
    };
    const Case cases[] = {
        {"fits with room", 10, 512, true},
        {"fits exactly with its zero", 511, 512, true},
        {"one character too long", 512, 512, false},
        {"far too long", 2000, 512, false},
        {"tiny buffer", 5, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string text(c.length, 'x');
        // One extra byte, preset to '#', sits past the capacity and catches any write beyond it.
        std::vector<char> buffer(static_cast<size_t>(c.capacity) + 1, '#');
        const int result = Format("{0}", text).formatInto(buffer.data(), c.capacity);
        if (c.fits)
        {
            // On success the result counts the characters plus the terminating zero.
            EXPECT_EQ(static_cast<int>(c.length) + 1, result);
            EXPECT_EQ(text, std::string(buffer.data()));
        }
        else
        {
            // On overflow the result exceeds the capacity and the buffer holds the first capacity
            // - 1 characters; with capacity 1 that is the empty string.
            EXPECT_GT(result, c.capacity);
            // A cut rendering, terminated at the buffer's last byte.
            EXPECT_EQ(text.substr(0, static_cast<size_t>(c.capacity) - 1), std::string(buffer.data()));
        }
        EXPECT_EQ('#', buffer[static_cast<size_t>(c.capacity)]) << "wrote past the capacity";
    }
}

TEST(Format, ArgumentListCountIsClamped)
{
    const std::vector<Formattable> args(12, Formattable("a"));
    // At most 10 arguments are kept and a negative count becomes 0, so any placeholder then
    // throws.
    EXPECT_EQ(10, Format("", 12, args.data()).getArgCount());
    EXPECT_EQ(0, Format("", -1, args.data()).getArgCount());
    EXPECT_THROW(Format("{0}", -1, args.data()).format(), lang::FormatException);
    // After the clamp, indices 0 to 9 can all still be reached.
    EXPECT_EQ("aaaaaaaaaa", Format("{0}{1}{2}{3}{4}{5}{6}{7}{8}{9}", 12, args.data()).format());
}

TEST(Formattable, IntegersAreStoredAsNumbers)
{
    const Formattable number(7);
    EXPECT_EQ(Formattable::KIND_NUMBER, number.getKind());
    // An int argument comes back as the double 7.0 under KIND_NUMBER.
    EXPECT_EQ(7.0, number.getNumber());
    EXPECT_EQ(Formattable::KIND_TEXT, Formattable(std::string("t")).getKind());
    EXPECT_EQ(Formattable::KIND_NONE, Formattable().getKind());
}

} // namespace
