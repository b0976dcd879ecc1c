#pragma once

#include <string>

namespace writegame
{

/// The form of a text that write_game prints: names come from the file
/// system and the sources, and raw they could move the cursor, clear the
/// terminal or forge lines of their own. Control bytes (below 0x20, 0x7f
/// and the C1 controls U+0080 to U+009F) show as \n, \r, \t or \xNN, the
/// bidirectional controls U+202A to U+202E and U+2066 to U+2069 as their
/// UTF-8 bytes \xNN, bytes outside well-formed UTF-8 as \xNN; the rest, the
/// backslash too, stays as it is, so that a plain name prints unchanged.
class PrintableText
{
public:
    static std::string of(const std::string& text);
};

} // namespace writegame
