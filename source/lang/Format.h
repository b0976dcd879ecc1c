#pragma once

#include "lang/Formattable.h"

#include <cstddef>
#include <string>
#include <type_traits>

namespace lang
{

/// A message pattern with numbered placeholders ("{0}" to "{9}") and up to
/// ten arguments. Rendering a bad pattern throws lang::FormatException.
class Format
{
public:
    static const int MAX_ARGS = 10;

    Format() : argCount(0) {}
    Format(const std::string& pattern) : pattern(pattern), argCount(0) {}
    // Only for arguments that make a Formattable, so that the (count, list)
    // form below is never taken for two arguments.
    template <class... A, class = typename std::enable_if<
                              std::conjunction<std::is_constructible<Formattable, const A&>...>::value>::type>
    Format(const std::string& pattern, const A&... a) : pattern(pattern), argCount(sizeof...(A))
    {
        static_assert(sizeof...(A) <= MAX_ARGS, "a format takes at most ten arguments");
        const Formattable list[] = {Formattable(a)...};
        for (int i = 0; i < argCount; ++i)
            args[i] = list[i];
    }
    /// `count` is clamped to 0..10.
    Format(const std::string& pattern, int count, const Formattable* list);

    std::string format() const;
    /// Renders into `buffer`; returns the rendered length plus one when the
    /// text fit with its terminating zero, a value above `capacity` when not
    /// (the buffer then holds a cut rendering, terminated at its last byte).
    int formatInto(char* buffer, int capacity) const;

    const std::string& getPattern() const { return pattern; }
    int getArgCount() const { return argCount; }
    const Formattable& getArg(int index) const { return args[index]; }

private:
    std::string pattern;
    int argCount;
    Formattable args[MAX_ARGS];

    /// Writes what fits of the rendering (always zero-terminated when
    /// `capacity` > 0) and returns the length of the whole rendering.
    size_t render(char* buffer, size_t capacity) const;
};

} // namespace lang
