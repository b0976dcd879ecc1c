/*
 * Tests a reader of binary values layered over another input stream. Integers, shorts, floats and
 * doubles are read big-endian, and strings come either as fixed-length fields cut at zero bytes or
 * as UTF records with a two-byte length prefix. Short reads from the wrapped stream are gathered
 * until a value is complete. Failures are raised as I/O errors whose messages end with the wrapped
 * stream's toString, and ioErrorOf captures them as text. The reader keeps the wrapped stream
 * usable after the caller drops its own pointer.
 */
#include "io/DataInputStream.h"

#include "io/ByteArrayInputStream.h"

#include "IOTestSupport.h"
#include "StubStreams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using io::ByteArrayInputStream;
using io::DataInputStream;

namespace
{

std::vector<uint8_t> bytesOf(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

} // namespace

TEST(DataInputStream, ReadsBigEndianValues)
{
    // expected is stored as a double, which holds every int, short and float value exactly, and it
    // is cast back to the kind being read.
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        char kind; // 'i' int, 's' short, 'f' float, 'd' double
        double expected;
    } cases[] = {
        {"int", {0x12, 0x34, 0x56, 0x78}, 'i', 0x12345678},
        {"negative int", {0xFF, 0xFF, 0xFF, 0xFE}, 'i', -2},
        {"smallest int", {0x80, 0x00, 0x00, 0x00}, 'i', -2147483648.0},
        {"short", {0x7F, 0xFF}, 's', 32767},
        {"short is sign-extended", {0xFF, 0xFE}, 's', -2},
        {"float one", {0x3F, 0x80, 0x00, 0x00}, 'f', 1.0},
        {"float pi", {0xC0, 0x49, 0x0F, 0xDB}, 'f', static_cast<double>(-3.14159274f)},
        {"double pi", {0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18}, 'd', M_PI},
        {"double negative half", {0xBF, 0xE0, 0, 0, 0, 0, 0, 0}, 'd', -0.5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ByteArrayInputStream bytes(c.bytes.data(), static_cast<int>(c.bytes.size()));
        DataInputStream in(&bytes);
        switch (c.kind)
        {
        case 'i':
            EXPECT_EQ(static_cast<int32_t>(c.expected), in.readInt());
            break;
        case 's':
            EXPECT_EQ(static_cast<int16_t>(c.expected), in.readShort());
            break;
        case 'f':
            EXPECT_EQ(static_cast<float>(c.expected), in.readFloat());
            break;
        default:
            EXPECT_EQ(c.expected, in.readDouble());
        }
        // A count of zero shows that the read took exactly 4, 2 or 8 bytes.
        EXPECT_EQ(0, in.available());
    }
}

TEST(DataInputStream, ReadsBytesAndBooleans)
{
    // 0xFF reads as -1 signed and 255 unsigned; for booleans 0x00 is false and 0x02 is true, so
    // any nonzero byte counts as true.
    const uint8_t data[] = {0xFF, 0xFF, 0x00, 0x02};
    ByteArrayInputStream bytes(data, 4);
    DataInputStream in(&bytes);
    EXPECT_EQ(-1, in.readByte());
    EXPECT_EQ(255, in.readUnsignedByte());
    EXPECT_FALSE(in.readBoolean());
    EXPECT_TRUE(in.readBoolean());
}

TEST(DataInputStream, ReadStringCutsEachChunkAtItsFirstZero)
{
    // The 260 bytes are read as two chunks, indices 0 to 248 and 249 to 259. The first chunk is
    // cut at index 10, giving 10 'a'; the second starts with 'b' and has 10 'a' after it, so the
    // result is 21 characters.
    std::vector<uint8_t> chunked(260, 'a');
    chunked[10] = 0;    // cuts the first 249-byte chunk after 10 bytes
    chunked[249] = 'b'; // the second chunk starts here
    std::vector<uint8_t> counting = iotest::countingBytes(300);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        int length;
        std::string expected;
    } cases[] = {
        {"tag", bytesOf("SPRT"), 4, "SPRT"},
        {"longer than a chunk", counting, 300, std::string(counting.begin(), counting.end())},
        {"zero padding", bytesOf(std::string("ab\0\0\0\0\0\0", 8)), 8, "ab"},
        {"zero in the first chunk only", chunked, 260, std::string(10, 'a') + "b" + std::string(10, 'a')},
        {"nothing", bytesOf("xyz"), 0, ""},
        {"negative length", bytesOf("xyz"), -4, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ByteArrayInputStream bytes(c.bytes.data(), static_cast<int>(c.bytes.size()));
        DataInputStream in(&bytes);
        // A negative length returns an empty string and consumes nothing, which is why the check
        // below uses max(length, 0).
        EXPECT_EQ(c.expected, in.readString(c.length));
        // Every byte asked for is consumed, zero bytes included.
        EXPECT_EQ(static_cast<int>(c.bytes.size()) - std::max(c.length, 0), in.available());
    }
}

TEST(DataInputStream, ReadUTFKeepsEveryByte)
{
    // There are two big-endian length prefixes: 0x0003 covers 'a', 0 and 'b', and 0x0000 is an
    // empty string, leaving only 'z' unread.
    const uint8_t data[] = {0x00, 0x03, 'a', 0x00, 'b', 0x00, 0x00, 'z'};
    ByteArrayInputStream bytes(data, sizeof(data));
    DataInputStream in(&bytes);
    EXPECT_EQ(std::string("a\0b", 3), in.readUTF());
    EXPECT_EQ("", in.readUTF());
    EXPECT_EQ(1, in.available());
}

TEST(DataInputStream, ReadUTFIntoABuffer)
{
    // readUTF into a buffer needs room for the data plus a terminating zero, so length 7 fits an
    // 8-byte buffer and length 8 does not. A prefix of 0xFFFF is refused as invalid, and a length
    // of 5 with only one byte behind it reaches the end of the data.
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        int size;
        int expectedLength;
        std::string expectedError;
    } cases[] = {
        {"fits with its terminator", {0x00, 0x07, 'a', 'b', 'c', 'd', 'e', 'f', 'g'}, 8, 7, ""},
        {"no room for the terminator",
         {0x00, 0x08, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'},
         8,
         0,
         "Too small buffer (8) for UTF-8 data in ByteArrayInputStream."},
        {"negative length", {0xFF, 0xFF}, 8, 0, "Invalid UTF-8 data in ByteArrayInputStream."},
        {"truncated data", {0x00, 0x05, 'a'}, 8, 0, "Unexpected end of file in ByteArrayInputStream."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ByteArrayInputStream bytes(c.bytes.data(), static_cast<int>(c.bytes.size()));
        DataInputStream in(&bytes);
        char buffer[8];
        // Filling with '#' makes the string comparison below depend on the terminator the call
        // writes.
        memset(buffer, '#', sizeof(buffer));
        int length = -1;
        // ioErrorOf returns the message of the I/O error raised, or "<no exception>" when the call
        // finishes normally.
        std::string error = iotest::ioErrorOf([&] { length = in.readUTF(buffer, c.size); });
        if (c.expectedError.empty())
        {
            EXPECT_EQ("<no exception>", error);
            EXPECT_EQ(c.expectedLength, length);
            EXPECT_EQ(std::string("abcdefg"), buffer);
        }
        else
        {
            EXPECT_EQ(c.expectedError, error);
        }
    }
}

TEST(DataInputStream, ReadUTFRejectsANegativeLength)
{
    const uint8_t data[] = {0xFF, 0xFF, 'a'};
    ByteArrayInputStream bytes(data, sizeof(data));
    DataInputStream in(&bytes);
    // The string-returning readUTF also refuses 0xFFFF as a length, with the same message.
    EXPECT_EQ("Invalid UTF-8 data in ByteArrayInputStream.", iotest::ioErrorOf([&] { in.readUTF(); }));
}

TEST(DataInputStream, EndOfDataNamesTheStream)
{
    std::vector<uint8_t> three = {1, 2, 3};
    // Only three bytes exist, so the four-byte readInt fails and the message names the stub.
    iotest::StubInputStream stub(three, 16);
    DataInputStream in(&stub);
    EXPECT_EQ("Unexpected end of file in stub.", iotest::ioErrorOf([&] { in.readInt(); }));

    ByteArrayInputStream empty;
    DataInputStream fromEmpty(&empty);
    char buffer[4];
    // A negative count on readFully is reported as end of file, while a count of zero returns 0
    // without error.
    EXPECT_EQ("Unexpected end of file in ByteArrayInputStream.",
              iotest::ioErrorOf([&] { fromEmpty.readFully(buffer, -1); }));
    EXPECT_EQ(0, fromEmpty.readFully(buffer, 0));
}

TEST(DataInputStream, ReadFullyCollectsShortReads)
{
    // maxRead 1 makes every read deliver a single byte, so readInt and readUTF must keep reading
    // until they have 4 and 2 bytes.
    iotest::StubInputStream stub({0x00, 0x00, 0x01, 0x02, 0x00, 0x02, 'h', 'i'}, 1);
    DataInputStream in(&stub);
    EXPECT_EQ(0x102, in.readInt());
    EXPECT_EQ("hi", in.readUTF());
}

TEST(DataInputStream, KeepsAWrappedStreamAlive)
{
    lang::Ptr<io::InputStream> bytes(new ByteArrayInputStream("\x00\x2A", 2));
    lang::Ptr<DataInputStream> in(new DataInputStream(bytes));
    // Dropping the caller's pointer leaves the reader's own reference, so the bytes 0x00 0x2A stay
    // readable as 42.
    bytes = nullptr;
    EXPECT_EQ(42, in->readShort());
    // The reader's toString is the wrapped stream's name.
    EXPECT_EQ("ByteArrayInputStream", in->toString());
}
