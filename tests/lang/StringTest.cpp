/*
 * Checks lang's string helpers: case mapping that changes only the ASCII letters, trimming of
 * exactly space, tab, newline and carriage return, and splitting on a separator string. Cases
 * cover UTF-8 bytes above 0x7F, empty inputs and embedded zero bytes. Those strings are built with
 * an explicit length so they are not cut off at the zero.
 */
#include "lang/String.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace
{

TEST(String, CaseMappingChangesOnlyAsciiLetters)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::string lower;
        std::string upper;
    };
    // '@' and '[' sit just outside 'A'-'Z', and '`' and '{' just outside 'a'-'z', so an off-by-one
    // range would change them.
    const Case cases[] = {
        {"empty", "", "", ""},
        {"mixed letters and hyphen", "Hello-World", "hello-world", "HELLO-WORLD"},
        {"accented letter bytes kept", "caf\xC3\xA9-Ab", "caf\xC3\xA9-ab", "CAF\xC3\xA9-AB"},
        {"capital accented bytes kept", "\xC3\x89t\xC3\xA9", "\xC3\x89t\xC3\xA9", "\xC3\x89T\xC3\xA9"},
        {"letters next to the ASCII range", "@[`{", "@[`{", "@[`{"},
        {"embedded zero byte", std::string("a\0B", 3), std::string("a\0b", 3), std::string("A\0B", 3)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lang::toLowerCase(c.text), c.lower);
        EXPECT_EQ(lang::toUpperCase(c.text), c.upper);
    }
}

TEST(String, CaseMappingIgnoresTheLocale)
{
    // The locale name is copied into a std::string because the next setlocale call may overwrite
    // the string it returned.
    const std::string previous = setlocale(LC_CTYPE, nullptr);
    // In a UTF-8 (or Latin-1) locale the C library would map bytes above 0x7F.
    setlocale(LC_CTYPE, "C.UTF-8");

    std::string all;
    // The loop puts each byte from 1 to 255 into the string once.
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    std::string lower = lang::toLowerCase(all);
    std::string upper = lang::toUpperCase(all);

    // The locale is restored before any assertion, because a failing ASSERT returns at once and
    // would leave the test program in C.UTF-8.
    setlocale(LC_CTYPE, previous.c_str());

    ASSERT_EQ(lower.size(), all.size());
    ASSERT_EQ(upper.size(), all.size());
    for (size_t i = 0; i < all.size(); ++i)
    {
        // i + 1 is the byte value under test.
        SCOPED_TRACE(i + 1);
        const char c = all[i];
        // Where char is signed, bytes above 0x7F are negative and fall outside both letter ranges,
        // so the expected result leaves them unchanged either way.
        EXPECT_EQ(lower[i], c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        EXPECT_EQ(upper[i], c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
    }
    EXPECT_EQ(lang::toUpperCase("\xC3\xA9"), "\xC3\xA9");
}

TEST(String, TrimRemovesOnlyBlanksNewlinesTabsAndCarriageReturns)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::string expected;
    };
    // Form feed, vertical tab, the UTF-8 no-break space and a zero byte all stay, even though
    // isspace would accept the first two.
    const Case cases[] = {
        {"inner blank kept", "  \tx y \r\n", "x y"},
        {"blanks only", "     ", ""},
        {"all four trimmed characters only", "\n\t\r ", ""},
        {"empty", "", ""},
        {"nothing to trim", "abc", "abc"},
        {"single character", " a ", "a"},
        {"form feed and vertical tab stay", "\fx\v", "\fx\v"},
        {"no-break space stays", "\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},
        {"embedded zero byte is not white space", std::string(" \0 ", 3), std::string("\0", 1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lang::trim(c.text), c.expected);
    }
}

TEST(String, SplitKeepsEmptyPiecesAndTheRemainder)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::string separator;
        std::vector<std::string> expected;
    };
    // Split finds each separator from where the last one ended. For ":::" with "::", the match at
    // 0 gives "", the search resumes at 2, and the remainder ":" becomes the last piece. An empty
    // text or an empty separator gives a single piece.
    const Case cases[] = {
        {"empty text gives one empty piece", "", ",", {""}},
        {"no separator in text", "abc", ",", {"abc"}},
        {"two commas give three empty pieces", ",,", ",", {"", "", ""}},
        {"trailing separator gives a final empty piece", "a,b,", ",", {"a", "b", ""}},
        {"leading separator", ",a", ",", {"", "a"}},
        {"path segments", "data/levels/one.lua", "/", {"data", "levels", "one.lua"}},
        {"multi-character separator", "a::b::c", "::", {"a", "b", "c"}},
        {"search resumes after the separator", ":::", "::", {"", ":"}},
        {"empty separator gives the whole text", "abc", "", {"abc"}},
        {"empty separator and empty text", "", "", {""}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lang::split(c.text, c.separator), c.expected);
    }
}

} // namespace
