/*
 * Prints doubles the "%g" way and then pads the exponent to at least three digits. appendG formats
 * into a stack buffer, or into a heap string when the text is longer, and pads it. formatG and
 * formatGInto are built on appendG; formatGInto copies the result into a caller's fixed buffer and
 * cuts it if needed.
 */
#include "lang/NumberFormat.h"

#include <cstdio>
#include <cstring>

namespace lang
{

namespace
{

// Pads the exponent of a printed number ("e+06" -> "e+006") in place.
void padExponent(std::string& text)
{
    // The texts "inf" and "nan" contain no e or E, so they come back unchanged.
    size_t e = text.find_first_of("eE");
    if (e == std::string::npos)
        return;
    size_t digits = e + 1;
    if (digits < text.size() && (text[digits] == '+' || text[digits] == '-'))
        ++digits;
    // Example: for "1e+06", digits points past the '+' and count is 2, so one '0' is inserted,
    // giving "1e+006". Exponents that already have three or more digits stay as they are.
    size_t count = text.size() - digits;
    if (count < 3)
        text.insert(digits, 3 - count, '0');
}

} // namespace

void appendG(std::string& out, double value, int precision)
{
    // 64 bytes hold every "%.17g" text; larger precisions take a second pass.
    char local[64];
    // n is the full length the text needs, without the terminating zero, even when it did not fit.
    int n = snprintf(local, sizeof local, "%.*g", precision, value);
    if (n < 0)
        return;
    std::string text;
    if (static_cast<size_t>(n) < sizeof local)
    {
        text.assign(local, static_cast<size_t>(n));
    }
    else
    {
        // The extra byte gives snprintf room for its terminator; the second resize drops it again.
        text.resize(static_cast<size_t>(n) + 1);
        snprintf(&text[0], text.size(), "%.*g", precision, value);
        text.resize(static_cast<size_t>(n));
    }
    padExponent(text);
    out += text;
}

std::string formatG(double value, int precision)
{
    std::string text;
    appendG(text, value, precision);
    return text;
}

size_t formatGInto(char* buffer, size_t capacity, double value, int precision)
{
    std::string text = formatG(value, precision);
    if (capacity > 0)
    {
        // One byte is always kept for the terminator. Example: capacity 4 with "1e+006" copies
        // "1e+" and returns 6.
        size_t copied = text.size() < capacity ? text.size() : capacity - 1;
        memcpy(buffer, text.data(), copied);
        buffer[copied] = 0;
    }
    return text.size();
}

} // namespace lang
