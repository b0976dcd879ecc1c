/*
 * Checks PrintableText::of against a table of cases. Printable ASCII, the backslash included, and
 * well-formed UTF-8 pass unchanged. Line ends and tab become \n, \r and \t. Each other control
 * byte, each C1 control, each bidirectional control and each byte of a malformed or cut sequence
 * is written as \x followed by two hex digits.
 */
#include "writegame/PrintableText.h"

#include <gtest/gtest.h>

#include <string>

using writegame::PrintableText;

namespace
{

TEST(PrintableText, EscapesControlBytesAndMalformedUtf8AndKeepsTheRest)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::string printable;
    };
    // The bidirectional neighbours pass unchanged, so only those exact code points are escaped. In
    // the last cases an unfinished lead is escaped byte by byte, and reading starts again at the
    // byte that cut it, so the following newline or well-formed sequence is handled on its own.
    const Case cases[] = {
        {"a plain name", "images/sheet 2.png", "images/sheet 2.png"},
        {"printable ASCII, the backslash too", " !~\\x1b\\n", " !~\\x1b\\n"},
        {"line ends and tab", "a\nb\rc\td", "a\\nb\\rc\\td"},
        {"a terminal escape", "\x1b[2J\x1b[31mred", "\\x1b[2J\\x1b[31mred"},
        {"NUL and the other control bytes", std::string("\0\x01\x1f", 3), "\\x00\\x01\\x1f"},
        {"DEL", "a\x7f", "a\\x7f"},
        {"two-byte UTF-8", "caf\xc3\xa9 \xc2\xa0 \xdf\xbf", "caf\xc3\xa9 \xc2\xa0 \xdf\xbf"},
        {"three-byte UTF-8, up to the surrogates and past them",
         "\xe2\x82\xac \xe0\xa0\x80 \xed\x9f\xbf \xee\x80\x80 \xef\xbf\xbf",
         "\xe2\x82\xac \xe0\xa0\x80 \xed\x9f\xbf \xee\x80\x80 \xef\xbf\xbf"},
        {"four-byte UTF-8 up to U+10FFFF", "\xf0\x9f\x98\x80 \xf0\x90\x80\x80 \xf4\x8f\xbf\xbf",
         "\xf0\x9f\x98\x80 \xf0\x90\x80\x80 \xf4\x8f\xbf\xbf"},
        {"C1 controls, which terminals obey as ESC sequences",
         "\xc2\x9b"
         "2J\xc2\x85",
         "\\xc2\\x9b"
         "2J\\xc2\\x85"},
        {"bidirectional embeddings and overrides, which reorder what follows",
         "a\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x80\xaegnp.exe",
         "a\\xe2\\x80\\xaa\\xe2\\x80\\xab\\xe2\\x80\\xac\\xe2\\x80\\xad\\xe2\\x80\\xaegnp.exe"},
        {"bidirectional isolates", "\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9",
         "\\xe2\\x81\\xa6\\xe2\\x81\\xa7\\xe2\\x81\\xa8\\xe2\\x81\\xa9"},
        {"the neighbours of the bidirectional controls", "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
         "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
        {"overlong two-byte forms", "\xc0\xaf\xc1\xbf", "\\xc0\\xaf\\xc1\\xbf"},
        {"overlong three-byte form", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
        {"overlong four-byte form", "\xf0\x8f\xbf\xbf", "\\xf0\\x8f\\xbf\\xbf"},
        {"surrogates", "\xed\xa0\x80\xed\xbf\xbf", "\\xed\\xa0\\x80\\xed\\xbf\\xbf"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"bytes that never lead", "\xf5\xff\xfe", "\\xf5\\xff\\xfe"},
        {"continuation bytes without a lead", "a\x80\xbf", "a\\x80\\xbf"},
        {"a sequence cut by the end", "a\xe2\x82", "a\\xe2\\x82"},
        {"a four-byte sequence cut by the end", "\xf0\x9f\x98", "\\xf0\\x9f\\x98"},
        {"a sequence cut by ASCII", "\xe2\x82z", "\\xe2\\x82z"},
        {"a sequence cut by a line break", "\xc3\n", "\\xc3\\n"},
        {"a sequence cut by a well-formed one", "\xe2\xc3\xa9", "\\xe2\xc3\xa9"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Compares the escaped form against the expected one for each case.
        EXPECT_EQ(c.printable, PrintableText::of(c.text));
    }
}

} // namespace
