#pragma once

#include <cstddef>
#include <string>

namespace lang
{

// "%g"-family printing with the exponent padded to at least three digits, as
// the Windows C runtime prints it: 1234567 with "%g" is "1.23457e+006". Every
// text the engine fixes on disk or on screen (formatter, Lua table text, JSON)
// goes through here, so the output does not depend on the C library.
// Infinity and NaN print as the C library prints them ("inf", "-inf", "nan").

/// The text of `value` as "%.<precision>g" prints it (a negative precision
/// means the default of 6, 0 means 1).
std::string formatG(double value, int precision = 6);

/// Appends formatG(value, precision) to `out`.
void appendG(std::string& out, double value, int precision = 6);

/// snprintf-style form for fixed buffers (the Lua number-to-text hook):
/// writes at most `capacity` bytes including the terminating zero and returns
/// the length of the whole text, so a result >= capacity means it was cut.
size_t formatGInto(char* buffer, size_t capacity, double value, int precision = 6);

} // namespace lang
