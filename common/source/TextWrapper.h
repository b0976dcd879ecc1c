#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

/// Splits text into lines that fit a width, at line feeds, spaces, hyphens
/// (which stay on the first line) and zero-width spaces.
class TextWrapper
{
public:
    /// Width in pixels of `count` code points from `start`.
    using WidthFunction = std::function<int(size_t start, size_t count)>;

    struct Result
    {
        std::vector<std::u32string> lines;
        /// Width of the widest line; 0 without lines.
        int widestLine = 0;
    };

    /// Always ends: a line that cannot hold even one code point (a glyph
    /// wider than `maxWidth`, `maxWidth` 0, negative or NaN) takes one
    /// anyway. A line feed ends a line and is never part of one.
    static Result wrap(const std::u32string& text, float maxWidth, const WidthFunction& width);
};
