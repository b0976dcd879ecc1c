#pragma once

#include <string>

namespace lang
{

// Conversions between UTF-8 byte strings and the other forms the engine
// meets. Invalid input is dropped, never reported: undecodable UTF-8 one byte
// at a time, a high surrogate in the last unit, and code points that the
// target form cannot hold.

/// UTF-8 to UTF-16 units in the machine's order (text input, platform calls).
/// Code points above U+10FFFF are dropped.
std::u16string utf8ToUtf16(const std::string& text);

/// UTF-16 units in the machine's order to UTF-8. A lone low surrogate passes
/// through as its value.
std::string utf16ToUtf8(const std::u16string& text);

/// UTF-8 to one element per code point (glyph lookup). Values up to 0x1FFFFF
/// that the lenient decoder yields are kept.
std::u32string utf8ToUtf32(const std::string& text);

/// Code points to UTF-8; elements of 0x200000 and above (among them the
/// negative values of a signed view) are dropped.
std::string utf32ToUtf8(const std::u32string& text);

} // namespace lang
