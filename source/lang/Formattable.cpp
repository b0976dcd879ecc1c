#include "lang/Formattable.h"

#include "lang/FloatToInt.h"
#include "lang/NumberFormat.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace lang
{

namespace
{

// Prints into `out` with no bound on the length: a fixed-point number can be
// hundreds of characters long (1e300, or a wide field from the pattern).
__attribute__((format(printf, 2, 3))) void appendPrintf(std::string& out, const char* format, ...)
{
    char local[64];
    va_list args;
    va_start(args, format);
    va_list attempt;
    va_copy(attempt, args);
    int n = vsnprintf(local, sizeof local, format, attempt);
    va_end(attempt);
    if (n >= 0 && static_cast<size_t>(n) < sizeof local)
    {
        out.append(local, static_cast<size_t>(n));
    }
    else if (n >= 0)
    {
        size_t start = out.size();
        out.resize(start + static_cast<size_t>(n) + 1);
        va_copy(attempt, args);
        vsnprintf(&out[start], static_cast<size_t>(n) + 1, format, attempt);
        va_end(attempt);
        out.resize(start + static_cast<size_t>(n));
    }
    va_end(args);
}

} // namespace

void Formattable::formatInto(std::string& out, const char* options, size_t optionsLength) const
{
    if (kind == KIND_TEXT)
    {
        out += text;
        return;
    }
    if (kind != KIND_NUMBER)
        return;

    int width = 0;
    int precision = 0;
    bool fixed = false;
    bool fraction = false;
    char conversion = 0;
    for (size_t i = 0; i < optionsLength && options[i] != '}' && !conversion; ++i)
    {
        switch (options[i])
        {
        case '.':
            fraction = true;
            break;
        case '0':
            if (fraction)
            {
                ++precision;
            }
            else
            {
                ++width;
                fixed = true;
            }
            break;
        case '#':
            if (fraction)
                ++precision;
            else
                fixed = true;
            break;
        case 'd':
        case 'i':
        case 'x':
        case 'X':
            conversion = options[i];
            break;
        default:
            // "," (grouping) and everything else mean nothing here.
            break;
        }
    }

    if (conversion == 'd' || conversion == 'i')
        appendPrintf(out, "%d", static_cast<int>(floatToInt(number)));
    else if (conversion == 'x')
        appendPrintf(out, "%x", static_cast<unsigned>(static_cast<uint32_t>(floatToInt64(number))));
    else if (conversion == 'X')
        appendPrintf(out, "%X", static_cast<unsigned>(static_cast<uint32_t>(floatToInt64(number))));
    else if (precision > 0 || fixed)
    {
        // The width counts only the zeros before the point, while the field
        // measures the whole number: {0,000.00} prints 1.5 as "1.50".
        if (width >= 1)
            appendPrintf(out, "%0*.*f", width, precision, number);
        else
            appendPrintf(out, "%.*f", precision, number);
    }
    else
        appendG(out, number, 6);
}

} // namespace lang
