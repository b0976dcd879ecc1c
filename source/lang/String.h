#pragma once

#include <string>
#include <vector>

namespace lang
{

/// A copy with the ASCII letters A-Z mapped to a-z; every other byte
/// (including all bytes of multi-byte UTF-8 sequences) stays. Independent of
/// the C locale.
std::string toLowerCase(const std::string& text);

/// A copy with the ASCII letters a-z mapped to A-Z; every other byte stays.
std::string toUpperCase(const std::string& text);

/// A copy without leading and trailing blanks, newlines, tabs and carriage
/// returns; other white space stays.
std::string trim(const std::string& text);

/// The pieces of `text` between occurrences of `separator`; the remainder
/// after the last separator is always a piece, so the result is never empty.
/// An empty separator gives the whole text as one piece.
std::vector<std::string> split(const std::string& text, const std::string& separator);

} // namespace lang
