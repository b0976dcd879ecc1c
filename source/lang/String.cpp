/*
 * Byte-wise ASCII helpers that return changed copies of std::string for case mapping, trimming and
 * splitting. None of them reads the locale or interprets UTF-8, so bytes of multi-byte sequences
 * pass through untouched.
 */
#include "lang/String.h"

namespace lang
{

// Case mapping is done by hand: tolower/toupper depend on the locale and are
// undefined for negative char values.
std::string toLowerCase(const std::string& text)
{
    std::string out(text);
    for (char& c : out)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string toUpperCase(const std::string& text)
{
    std::string out(text);
    for (char& c : out)
    {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string trim(const std::string& text)
{
    static const char* const blanks = " \n\t\r";
    std::string::size_type first = text.find_first_not_of(blanks);
    // An empty or all-blank text gives an empty string.
    if (first == std::string::npos)
        return std::string();
    std::string::size_type last = text.find_last_not_of(blanks);
    // last cannot come before first, because at least one non-blank byte exists.
    return text.substr(first, last - first + 1);
}

std::vector<std::string> split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> pieces;
    // An empty separator would match at start on every pass, so the loop would never end.
    if (separator.empty())
    {
        pieces.push_back(text);
        return pieces;
    }
    std::string::size_type start = 0;
    for (std::string::size_type found; (found = text.find(separator, start)) != std::string::npos;)
    {
        pieces.push_back(text.substr(start, found - start));
        // Example: splitting "a,,b" by "," gives "a", "" and "b". A trailing separator adds an
        // empty last piece.
        start = found + separator.size();
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

} // namespace lang
