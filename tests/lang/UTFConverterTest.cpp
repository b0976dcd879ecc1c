/*
 * Tests UTFConverter's one-code-point decode and encode for ASCII, UTF-8, UTF-16 and UTF-32 in
 * each byte order, and the whole-string helpers utf8ToUtf16, utf16ToUtf8, utf8ToUtf32 and
 * utf32ToUtf8. Table cases fix both the success flag and the byte count consumed or written,
 * including on failure. They also fix where the converter is lenient: overlong forms, surrogate
 * values and unchecked continuation bytes are accepted. The string helpers drop whatever fails to
 * convert instead of raising. A round-trip test and an exhaustive two-byte-value sweep bound
 * output length and code point range.
 */
#include "lang/UTF.h"
#include "lang/UTFConverter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

using lang::UTFConverter;
using Bytes = std::vector<uint8_t>;

// Copies each byte unchanged into a std::string, so byte tables compare directly with the helpers'
// char strings.
std::string text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

TEST(UTFConverter, DecodesOneCodePoint)
{
    struct Case
    {
        const char* name;
        int encoding;
        Bytes bytes;
        bool ok;
        // Expected even when decoding fails, because a failed decode still reports how many bytes
        // to skip.
        int consumed;
        int32_t codePoint;
    };
    // UTF-8 failures consume one byte so a caller can resume at the next one; empty input consumes
    // none. The lead 0xF7 yields (7<<18)|(0x3F<<12)|(0x3F<<6)|0x3F = 0x1FFFFF. Followers are not
    // checked: C3 41 gives (0x03<<6)|(0x41&0x3F) = 0xC1. A UTF-16 pair D83D DE00 gives 0x10000 +
    // (0x3D<<10) + 0x200 = 0x1F600. A UTF-16 input cut after its high surrogate consumes 2 bytes.
    const Case cases[] = {
        {"ascii empty", UTFConverter::ASCII, {}, false, 0, 0},
        {"ascii letter", UTFConverter::ASCII, {0x41, 0x42}, true, 1, 0x41},
        {"ascii high byte passes", UTFConverter::ASCII, {0xE9}, true, 1, 0xE9},

        {"utf8 empty", UTFConverter::UTF8, {}, false, 0, 0},
        {"utf8 one byte", UTFConverter::UTF8, {0x41, 0xC3}, true, 1, 0x41},
        {"utf8 two bytes", UTFConverter::UTF8, {0xC3, 0xA9}, true, 2, 0xE9},
        {"utf8 euro", UTFConverter::UTF8, {0xE2, 0x82, 0xAC}, true, 3, 0x20AC},
        {"utf8 four bytes", UTFConverter::UTF8, {0xF0, 0x9F, 0x98, 0x80}, true, 4, 0x1F600},
        {"utf8 largest lead", UTFConverter::UTF8, {0xF7, 0xBF, 0xBF, 0xBF}, true, 4, 0x1FFFFF},
        {"utf8 stray continuation", UTFConverter::UTF8, {0x80, 0x41}, false, 1, 0},
        {"utf8 last continuation value", UTFConverter::UTF8, {0xBF}, false, 1, 0},
        {"utf8 five-byte lead", UTFConverter::UTF8, {0xF8, 0x80, 0x80, 0x80, 0x80}, false, 1, 0},
        {"utf8 lead FF", UTFConverter::UTF8, {0xFF}, false, 1, 0},
        {"utf8 two-byte sequence cut", UTFConverter::UTF8, {0xC3}, false, 1, 0},
        {"utf8 three-byte sequence cut", UTFConverter::UTF8, {0xE2, 0x82}, false, 1, 0},
        {"utf8 four-byte sequence cut", UTFConverter::UTF8, {0xF0, 0x9F, 0x98}, false, 1, 0},
        {"utf8 overlong slash accepted", UTFConverter::UTF8, {0xC0, 0xAF}, true, 2, 0x2F},
        {"utf8 surrogate value accepted", UTFConverter::UTF8, {0xED, 0xA0, 0x80}, true, 3, 0xD800},
        {"utf8 follower form not tested", UTFConverter::UTF8, {0xC3, 0x41}, true, 2, 0xC1},

        {"utf16le empty", UTFConverter::UTF16LE, {}, false, 0, 0},
        {"utf16le one byte", UTFConverter::UTF16LE, {0x41}, false, 0, 0},
        {"utf16le unit", UTFConverter::UTF16LE, {0xAC, 0x20}, true, 2, 0x20AC},
        {"utf16le pair", UTFConverter::UTF16LE, {0x3D, 0xD8, 0x00, 0xDE}, true, 4, 0x1F600},
        {"utf16le lone low surrogate passes", UTFConverter::UTF16LE, {0x00, 0xDC}, true, 2, 0xDC00},
        {"utf16le high surrogate cut", UTFConverter::UTF16LE, {0x3D, 0xD8, 0x00}, false, 2, 0},
        {"utf16be unit", UTFConverter::UTF16BE, {0x20, 0xAC}, true, 2, 0x20AC},
        {"utf16be pair", UTFConverter::UTF16BE, {0xD8, 0x3D, 0xDE, 0x00}, true, 4, 0x1F600},
        {"utf16 is machine order", UTFConverter::UTF16, {0x3D, 0xD8, 0x00, 0xDE}, true, 4, 0x1F600},

        {"utf32be", UTFConverter::UTF32BE, {0x00, 0x01, 0xF6, 0x00}, true, 4, 0x1F600},
        {"utf32le", UTFConverter::UTF32LE, {0x00, 0xF6, 0x01, 0x00}, true, 4, 0x1F600},
        {"utf32 value not range-tested", UTFConverter::UTF32BE, {0xFF, 0xFF, 0xFF, 0xFF}, true, 4, -1},
        {"utf32 short", UTFConverter::UTF32LE, {0x41, 0x00, 0x00}, false, 0, 0},

        {"unknown encoding 6", 6, {0x41, 0x00, 0x00, 0x00}, false, 0, 0},
        {"unknown encoding 0", 0, {0x41}, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cast lets values with no matching encoding, such as 6 and 0, reach the converter.
        UTFConverter converter(static_cast<UTFConverter::Encoding>(c.encoding));
        // Starts at -1 so the check shows decode writes the count on every path, including
        // failure.
        int consumed = -1;
        int32_t codePoint = 0;
        const bool ok = converter.decode(c.bytes.data(), c.bytes.data() + c.bytes.size(), &consumed, &codePoint);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(consumed, c.consumed);
        if (c.ok)
        {
            // The code point is compared only on success, since its value after a failure is not
            // fixed.
            EXPECT_EQ(codePoint, c.codePoint);
        }
    }
}

TEST(UTFConverter, EncodesOneCodePoint)
{
    struct Case
    {
        const char* name;
        int encoding;
        int32_t codePoint;
        size_t capacity;
        bool ok;
        Bytes bytes;
    };
    // Encoding into UTF-8 refuses 0x200000 even with eight bytes of room, so the limit is the
    // value, not the space. 0x10FFFF in UTF-16 becomes 0xFFFFF split as high 0xD800+0x3FF = 0xDBFF
    // and low 0xDC00+0x3FF = 0xDFFF. A pair needs four bytes, so capacity 3 fails. The UTF16 case
    // expects little-endian bytes for machine order.
    const Case cases[] = {
        {"ascii letter", UTFConverter::ASCII, 0x41, 4, true, {0x41}},
        {"ascii refuses 128", UTFConverter::ASCII, 0x80, 4, false, {}},
        {"ascii refuses negative", UTFConverter::ASCII, -1, 4, false, {}},
        {"ascii no room", UTFConverter::ASCII, 0x41, 0, false, {}},

        {"utf8 one byte", UTFConverter::UTF8, 0x7F, 4, true, {0x7F}},
        {"utf8 two bytes", UTFConverter::UTF8, 0xE9, 4, true, {0xC3, 0xA9}},
        {"utf8 largest two-byte", UTFConverter::UTF8, 0x7FF, 4, true, {0xDF, 0xBF}},
        {"utf8 euro", UTFConverter::UTF8, 0x20AC, 4, true, {0xE2, 0x82, 0xAC}},
        {"utf8 surrogate value", UTFConverter::UTF8, 0xDC00, 4, true, {0xED, 0xB0, 0x80}},
        {"utf8 four bytes", UTFConverter::UTF8, 0x1F600, 4, true, {0xF0, 0x9F, 0x98, 0x80}},
        {"utf8 largest", UTFConverter::UTF8, 0x1FFFFF, 4, true, {0xF7, 0xBF, 0xBF, 0xBF}},
        {"utf8 refuses 0x200000", UTFConverter::UTF8, 0x200000, 8, false, {}},
        {"utf8 refuses negative", UTFConverter::UTF8, -1, 8, false, {}},
        {"utf8 euro without room", UTFConverter::UTF8, 0x20AC, 2, false, {}},
        {"utf8 one byte without room", UTFConverter::UTF8, 0x41, 0, false, {}},

        {"utf16le unit", UTFConverter::UTF16LE, 0x20AC, 4, true, {0xAC, 0x20}},
        {"utf16le pair", UTFConverter::UTF16LE, 0x1F600, 4, true, {0x3D, 0xD8, 0x00, 0xDE}},
        {"utf16le largest", UTFConverter::UTF16LE, 0x10FFFF, 4, true, {0xFF, 0xDB, 0xFF, 0xDF}},
        {"utf16le refuses above U+10FFFF", UTFConverter::UTF16LE, 0x110000, 4, false, {}},
        {"utf16le refuses negative", UTFConverter::UTF16LE, -1, 4, false, {}},
        {"utf16le pair without room", UTFConverter::UTF16LE, 0x1F600, 3, false, {}},
        {"utf16le unit without room", UTFConverter::UTF16LE, 0x41, 1, false, {}},
        {"utf16be pair", UTFConverter::UTF16BE, 0x1F600, 4, true, {0xD8, 0x3D, 0xDE, 0x00}},
        {"utf16 is machine order", UTFConverter::UTF16, 0x20AC, 4, true, {0xAC, 0x20}},

        {"utf32be", UTFConverter::UTF32BE, 0x1F600, 4, true, {0x00, 0x01, 0xF6, 0x00}},
        {"utf32le", UTFConverter::UTF32LE, 0x1F600, 4, true, {0x00, 0xF6, 0x01, 0x00}},
        {"utf32 without room", UTFConverter::UTF32LE, 0x41, 3, false, {}},

        {"unknown encoding", 6, 0x41, 4, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        UTFConverter converter(static_cast<UTFConverter::Encoding>(c.encoding));
        // A guard byte past the capacity catches writes beyond the end.
        Bytes buffer(c.capacity + 1, 0xEE);
        int written = -1;
        // The end pointer sits at the capacity, so the guard byte lies just outside the writable
        // range.
        const bool ok = converter.encode(buffer.data(), buffer.data() + c.capacity, &written, c.codePoint);
        EXPECT_EQ(ok, c.ok);
        // On every failure the count written must be 0, because the expected bytes are then empty.
        EXPECT_EQ(written, static_cast<int>(c.bytes.size()));
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + c.bytes.size()), c.bytes);
        EXPECT_EQ(buffer[c.capacity], 0xEE);
    }
}

TEST(UTFConverter, Utf8ToUtf16DropsWhatCannotBeConverted)
{
    struct Case
    {
        const char* name;
        Bytes utf8;
        std::u16string utf16;
    };
    // Values above U+10FFFF, such as F4 90 80 80 decoding to 0x110000, have no UTF-16 form and are
    // dropped. Invalid leads are skipped one byte at a time. Unchecked followers let E2 82 41
    // become (2<<12)|(2<<6)|1 = 0x2081.
    const Case cases[] = {
        {"empty", {}, u""},
        {"truncated sequence at the end dropped", {0x41, 0xC3}, {0x0041}},
        {"stray continuation byte dropped", {0x61, 0x80, 0x62}, {0x0061, 0x0062}},
        {"euro", {0xE2, 0x82, 0xAC}, {0x20AC}},
        {"astral becomes a pair", {0xF0, 0x9F, 0x98, 0x80}, {0xD83D, 0xDE00}},
        {"invalid leads dropped one at a time", {0xF8, 0xFF, 0x41}, {0x0041}},
        {"sequence cut at the end dropped", {0x41, 0xE2, 0x82}, {0x0041}},
        {"followers are not checked", {0xE2, 0x82, 0x41}, {0x2081}},
        {"above U+10FFFF dropped", {0x41, 0xF4, 0x90, 0x80, 0x80, 0x42}, {0x0041, 0x0042}},
        {"largest lead dropped", {0xF7, 0xBF, 0xBF, 0xBF, 0x42}, {0x0042}},
        {"largest code point kept", {0xF4, 0x8F, 0xBF, 0xBF}, {0xDBFF, 0xDFFF}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lang::utf8ToUtf16(text(c.utf8)), c.utf16);
    }
}

TEST(UTFConverter, Utf16ToUtf8DropsOnlyACutPair)
{
    struct Case
    {
        const char* name;
        std::u16string utf16;
        Bytes utf8;
    };
    // Only a high surrogate with nothing after it is dropped; a lone low surrogate is written as
    // its three-byte value, and a zero unit stays in the output.
    const Case cases[] = {
        {"empty", u"", {}},
        {"euro", {0x20AC}, {0xE2, 0x82, 0xAC}},
        {"pair", {0xD83D, 0xDE00}, {0xF0, 0x9F, 0x98, 0x80}},
        {"lone high surrogate at the end dropped", {0x0041, 0xD83D}, {0x41}},
        {"lone low surrogate in the middle kept", {0x0041, 0xDC00, 0x0042}, {0x41, 0xED, 0xB0, 0x80, 0x42}},
        {"zero unit kept", {0x0041, 0x0000}, {0x41, 0x00}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lang::utf16ToUtf8(c.utf16), text(c.utf8));
    }
}

TEST(UTFConverter, Utf8ToUtf32DecodesEachCodePoint)
{
    struct Case
    {
        const char* name;
        Bytes utf8;
        std::u32string codePoints;
    };
    // Unlike the UTF-16 path, code points above U+10FFFF up to the decoder's 0x1FFFFF are kept.
    const Case cases[] = {
        {"empty", {}, U""},
        {"mixed lengths",
         {0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80},
         {0x41, 0xE9, 0x20AC, 0x1F600}},
        {"truncated sequence dropped", {0x41, 0xC3}, {0x41}},
        {"stray continuation dropped", {0x61, 0x80, 0x62}, {0x61, 0x62}},
        {"values above U+10FFFF kept", {0xF7, 0xBF, 0xBF, 0xBF}, {0x1FFFFF}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lang::utf8ToUtf32(text(c.utf8)), c.codePoints);
    }
}

TEST(UTFConverter, Utf32ToUtf8DropsUnencodableElements)
{
    struct Case
    {
        const char* name;
        std::u32string codePoints;
        Bytes utf8;
    };
    // Elements wider than 0x1FFFFF or negative as int32_t, such as char32_t(-1) and INT32_MIN,
    // cannot be encoded and are skipped.
    const Case cases[] = {
        {"empty", U"", {}},
        {"mixed lengths", {0x41, 0xE9, 0x20AC, 0x1F600}, {0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}},
        {"0x200000 dropped", {0x41, 0x200000, 0x42}, {0x41, 0x42}},
        {"negative dropped", {0x41, char32_t(-1), char32_t(INT32_MIN), 0x42}, {0x41, 0x42}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lang::utf32ToUtf8(c.codePoints), text(c.utf8));
    }
}

TEST(UTFConverter, ValidTextRoundTrips)
{
    // The samples stay within U+10FFFF and include 0x00 and 0x7F, so both helper pairs must
    // reproduce them byte for byte.
    const Bytes samples[] = {
        {0xF0, 0x9F, 0x98, 0x80},
        {0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF4, 0x8F, 0xBF, 0xBF, 0x00, 0x7F},
    };
    for (const Bytes& sample : samples)
    {
        const std::string utf8 = text(sample);
        EXPECT_EQ(lang::utf16ToUtf8(lang::utf8ToUtf16(utf8)), utf8);
        EXPECT_EQ(lang::utf32ToUtf8(lang::utf8ToUtf32(utf8)), utf8);
    }
}

TEST(UTFConverter, ArbitraryBytesConvertWithinBounds)
{
    // Lead and follower bytes of every value, also cut sequences: no output
    // grows beyond one element per input byte or holds a value past the
    // decoder's range.
    for (int lead = 0; lead < 256; ++lead)
    {
        for (int follow = 0; follow < 256; ++follow)
        {
            // The third byte is always a continuation byte built from the follower's low six bits,
            // so multi-byte leads meet both valid and invalid followers.
            const std::string input = {char(lead), char(follow), char(0x80 | (follow & 0x3F)), char(follow)};
            const std::u16string units = lang::utf8ToUtf16(input);
            // Every output element needs at least one input byte; a four-byte sequence gives at
            // most two UTF-16 units.
            ASSERT_LE(units.size(), input.size());
            const std::u32string codePoints = lang::utf8ToUtf32(input);
            ASSERT_LE(codePoints.size(), input.size());
            for (char32_t cp : codePoints)
                ASSERT_LT(cp, 0x200000u);
        }
    }
}

} // namespace
