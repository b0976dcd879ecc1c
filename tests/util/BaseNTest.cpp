/*
 * Tests BaseN, which turns each byte into two symbols of an alphabet, upper-case hexadecimal by
 * default. decode reads symbols in pairs and skips spaces and line breaks. An '=' ends the current
 * group, and any other character raises lang::Exception naming its unsigned byte value.
 * setAlphabet changes the alphabet for later encode and decode calls alike, so tests that call it
 * hold an AlphabetGuard to restore HEX. decodeFailure turns the exception into text so that tables
 * of expected messages can be compared.
 */
#include "util/BaseN.h"

#include "lang/Exception.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

const char* const HEX = "0123456789ABCDEF";

// Puts the default alphabet back even when a test fails half-way.
struct AlphabetGuard
{
    ~AlphabetGuard() { BaseN::setAlphabet(HEX); }
};

// Gives the exception text, or "no exception" when decode succeeds.
std::string decodeFailure(const std::string& text)
{
    try
    {
        BaseN::decode(text);
    }
    catch (const lang::Exception& e)
    {
        return e.what();
    }
    return "no exception";
}

TEST(BaseN, EncodesUpperCaseHexadecimalByDefault)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* text;
    };
    const Case cases[] = {
        {"empty", "", ""},
        {"lowest and highest", std::string("\x00\xFF", 2), "00FF"},
        {"mixed", "\x12\xAB\xCD\xEF\x7F\x80", "12ABCDEF7F80"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text, BaseN::encode(c.bytes));
    }
}

TEST(BaseN, RoundTripsEveryByteValue)
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    const std::string text = BaseN::encode(bytes);
    // Two symbols per byte: 256 bytes give 512 characters.
    EXPECT_EQ(512u, text.size());
    EXPECT_EQ(bytes, BaseN::decode(text));
}

TEST(BaseN, DecodesGroupsOfTwoSymbols)
{
    struct Case
    {
        const char* name;
        const char* text;
        std::string bytes;
    };
    // Traced for "4=1": the '=' drops the half group "4", and the lone '1' that follows yields
    // nothing, so the result is empty.
    const Case cases[] = {
        {"empty", "", ""},
        {"blank inside a group is skipped", "4 1", "A"},
        {"line breaks are skipped", "\r\n41\r\n4\n2\r", "AB"},
        {"a lone last symbol yields nothing", "414", "A"},
        {"equals closes a group of one", "4=1", ""},
        {"equals after a whole group", "41=42", "AB"},
        {"equals then a whole group", "4=41", "A"},
        {"only equals", "==", ""},
        {"high bytes", "FF80", std::string("\xFF\x80", 2)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.bytes, BaseN::decode(c.text));
    }
}

TEST(BaseN, DecodeRejectsCharactersOutsideTheAlphabet)
{
    struct Case
    {
        const char* name;
        std::string text;
        const char* message;
    };
    // The number in each message is the byte value in decimal.
    const Case cases[] = {
        {"lower-case letter", "0a", "BaseN::decode: Bad character in input: 97"},
        {"letter past F", "G0", "BaseN::decode: Bad character in input: 71"},
        {"tab is no blank", "4\t1", "BaseN::decode: Bad character in input: 9"},
        // Bytes above 0x7F print as 128 to 255, never negative.
        {"byte above 0x7F", "0\xE9", "BaseN::decode: Bad character in input: 233"},
        {"zero byte", std::string("0\0", 2), "BaseN::decode: Bad character in input: 0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.message, decodeFailure(c.text));
    }
}

TEST(BaseN, SetAlphabetReplacesBothDirections)
{
    AlphabetGuard guard;
    // Its return equals the alphabet now in force.
    EXPECT_EQ("0123456789abcdef", BaseN::setAlphabet("0123456789abcdef"));
    EXPECT_EQ("00ff", BaseN::encode(std::string("\x00\xFF", 2)));
    // With lower-case symbols, "ab" decodes to the byte 0xAB.
    EXPECT_EQ(std::string("\xAB", 1), BaseN::decode("ab"));
    // The old symbols are gone from the reverse table.
    EXPECT_EQ("BaseN::decode: Bad character in input: 65", decodeFailure("AB"));
}

TEST(BaseN, SetAlphabetRefusesAWrongSymbolCount)
{
    AlphabetGuard guard;
    // A wrong count is refused with an exception, and the alphabet in force stays unchanged.
    EXPECT_THROW(BaseN::setAlphabet("0123456789"), lang::Exception);
    EXPECT_THROW(BaseN::setAlphabet(""), lang::Exception);
    EXPECT_EQ("00FF", BaseN::encode(std::string("\x00\xFF", 2)));
}

} // namespace
