/*
 * Tests an in-memory input stream over a copy of bytes. Seeking with whence 0, 1 or 2 clamps the
 * position to 0..size, reads and skips stop at the end, and negative counts leave both the
 * position and the buffer untouched. Construction copies the source bytes, zero-fills when the
 * source is null, and keeps no data when the size is negative. A stream built from another stream
 * drains it and takes that stream's name. The position is observed through available(), which is
 * the size minus the position.
 */
#include "io/ByteArrayInputStream.h"

#include "StubStreams.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

using io::ByteArrayInputStream;

namespace
{

const char TEN[] = "0123456789";

} // namespace

TEST(ByteArrayInputStream, SeekClampsToTheBytes)
{
    // Each case first seeks to start from the beginning, then applies offset with whence, and
    // expected is the resulting position. For example, "from end" with 0, -3, 2 gives 10 - 3 = 7,
    // and INT_MAX from position 5 clamps to 10 instead of wrapping.
    struct Case
    {
        const char* name;
        int start;
        int offset;
        int whence;
        int expected;
    } cases[] = {
        {"from start", 0, 4, 0, 4},
        {"before the start from current", 5, -10, 1, 0},
        {"negative from start", 3, -5, 0, 0},
        {"beyond the size", 0, 100, 0, 10},
        {"from current", 2, 3, 1, 5},
        {"back from current", 6, -2, 1, 4},
        {"from end", 0, -3, 2, 7},
        {"past the end from end", 0, 4, 2, 10},
        {"largest offset from current", 5, INT_MAX, 1, 10},
        {"smallest offset from end", 5, INT_MIN, 2, 0},
        {"unknown whence keeps the position", 6, 2, 7, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ByteArrayInputStream in(TEN, 10);
        in.seek(c.start, 0);
        // seek reports success even when it clamps or ignores an unknown whence.
        EXPECT_TRUE(in.seek(c.offset, c.whence));
        EXPECT_EQ(10 - c.expected, in.available());
    }
}

TEST(ByteArrayInputStream, ReadsAndSkipsWithinTheBytes)
{
    ByteArrayInputStream in(TEN, 10);
    // Zero-filled so that the three bytes read form a terminated string for the comparison.
    char buffer[16] = {};
    EXPECT_EQ(3, in.read(buffer, 3));
    EXPECT_EQ(std::string("012"), buffer);
    EXPECT_EQ(4, in.skip(4));
    // The position is 7 after reading 3 and skipping 4, so only 3 of the 16 requested bytes
    // remain.
    EXPECT_EQ(3, in.read(buffer, 16));
    EXPECT_EQ(std::string("789", 3), std::string(buffer, 3));
    EXPECT_EQ(0, in.read(buffer, 16));
    EXPECT_EQ(0, in.available());
}

TEST(ByteArrayInputStream, NegativeLengthsAndCountsDoNothing)
{
    ByteArrayInputStream in(TEN, 10);
    in.seek(4, 0);
    char buffer[4] = {'a', 'b', 'c', 'd'};
    // The buffer still holds 'a' afterwards, which shows that a rejected read writes nothing.
    EXPECT_EQ(0, in.read(buffer, -1));
    EXPECT_EQ(0, in.read(buffer, INT_MIN));
    EXPECT_EQ(0, in.skip(-3));
    EXPECT_EQ(0, in.skip(INT_MIN));
    EXPECT_EQ(6, in.available());
    EXPECT_EQ('a', buffer[0]);
    // The skip is clamped to the 6 bytes left after position 4.
    EXPECT_EQ(6, in.skip(INT_MAX));
    EXPECT_EQ(0, in.available());
}

TEST(ByteArrayInputStream, ConstructionCopiesOrZeroFills)
{
    char source[4] = {'w', 'x', 'y', 'z'};
    ByteArrayInputStream copy(source, 4);
    // Changing the source after construction must not show in the stream, which proves the bytes
    // were copied.
    source[0] = '!';
    ASSERT_NE(nullptr, copy.data());
    EXPECT_EQ('w', copy.data()[0]);

    ByteArrayInputStream zeros(nullptr, 3);
    EXPECT_EQ(3, zeros.available());
    EXPECT_EQ(0, zeros.data()[2]);

    ByteArrayInputStream negative(TEN, -1);
    EXPECT_EQ(0, negative.available());
    EXPECT_EQ(nullptr, negative.data());

    EXPECT_EQ(nullptr, ByteArrayInputStream().data());
    EXPECT_EQ("ByteArrayInputStream", ByteArrayInputStream().toString());
}

TEST(ByteArrayInputStream, SetDataReplacesAndRewinds)
{
    ByteArrayInputStream in(TEN, 10);
    in.skip(8);
    // The position was 8; after setData the new bytes are read from their start.
    in.setData("abc", 3);
    char buffer[3];
    EXPECT_EQ(3, in.read(buffer, 3));
    EXPECT_EQ(std::string("abc"), std::string(buffer, 3));
    in.setData(TEN, 0);
    EXPECT_EQ(nullptr, in.data());
}

TEST(ByteArrayInputStream, DrainsASourceAndTakesItsName)
{
    struct Case
    {
        const char* name;
        int size;
        int maxRead;
        int reportedAvailable; // INT32_MIN: the true count
        int expectedSize;
    } cases[] = {
        {"unknown length", 2500, 1024, -1, 2500},
        {"unknown length, short reads", 2500, 100, -1, 2500},
        {"known length", 2500, 4096, INT32_MIN, 2500},
        {"known length, short reads", 2500, 7, INT32_MIN, 2500},
        {"length reported too large", 2500, 4096, 3000, 2500},
        {"nothing reported", 2500, 4096, 0, 0},
        {"empty source of unknown length", 0, 1024, -1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // reportedAvailable is what the stub answers to available(). The expectations show that an
        // answer of zero yields an empty copy, while a negative or too large answer still yields
        // exactly the bytes the source delivers, fetched in pieces of at most maxRead.
        std::vector<uint8_t> bytes = iotest::countingBytes(c.size);
        iotest::StubInputStream source(bytes, c.maxRead, c.reportedAvailable);
        ByteArrayInputStream in(source);
        EXPECT_EQ("stub", in.toString());
        ASSERT_EQ(c.expectedSize, in.available());
        if (c.expectedSize > 0)
        {
            EXPECT_EQ(0, memcmp(bytes.data(), in.data(), c.expectedSize));
        }
    }
}
