/*
 * Tests the growable output stream: each write appends to a byte vector, and writes with a
 * negative length, a null pointer or a zero length return 0 and add nothing. A stream given a
 * vector clears it and writes into it directly.
 */
#include "io/ByteArrayOutputStream.h"

#include <gtest/gtest.h>

#include <string>

using io::ByteArrayOutputStream;

namespace
{

std::string text(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

TEST(ByteArrayOutputStream, AppendsEveryWrite)
{
    // The argument 4 does not cap the content, since all eight bytes are kept.
    ByteArrayOutputStream out(4);
    EXPECT_TRUE(out.getBytes().empty());
    out.write("abc", 3);
    out.write("defgh", 5);
    EXPECT_EQ("abcdefgh", text(out.getBytes()));
    EXPECT_EQ("ByteArrayOutputStream", out.toString());
}

TEST(ByteArrayOutputStream, NegativeOrEmptyWritesAddNothing)
{
    ByteArrayOutputStream out;
    EXPECT_EQ(0, out.write("abc", -1));
    EXPECT_EQ(0, out.write(nullptr, 4));
    EXPECT_EQ(0, out.write("abc", 0));
    EXPECT_TRUE(out.getBytes().empty());
}

TEST(ByteArrayOutputStream, BorrowedVectorIsClearedAndOutlivesTheStream)
{
    std::vector<uint8_t> target = {'o', 'l', 'd'};
    {
        // The borrowed vector keeps the written bytes after the block ends and the stream is gone.
        lang::Ptr<ByteArrayOutputStream> out(new ByteArrayOutputStream(&target));
        EXPECT_TRUE(target.empty());
        out->write("new", 3);
        EXPECT_EQ(&target, &out->getBytes());
    }
    EXPECT_EQ("new", text(target));
}
