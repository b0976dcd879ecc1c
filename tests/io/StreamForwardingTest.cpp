/*
 * Checks that io::InputStream and io::OutputStream, built over another stream, forward every call
 * to it. The pass-through subclasses add nothing, so any result comes from the base class's
 * forwarding. Streams can be given by raw pointer, which the wrapper only borrows, or by
 * lang::Ptr, which the wrapper holds a reference to.
 */
#include "io/ByteArrayInputStream.h"
#include "io/ByteArrayOutputStream.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

/// A filter that adds nothing: every operation is the base's forwarding.
class PassInput : public io::InputStream
{
public:
    // The raw-pointer form borrows `source`; the lang::Ptr form keeps a reference, as the refcount
    // check below shows.
    explicit PassInput(io::InputStream* source) : io::InputStream(source) {}
    explicit PassInput(lang::Ptr<io::InputStream> wrapped) : io::InputStream(wrapped) {}
};

class PassOutput : public io::OutputStream
{
public:
    explicit PassOutput(io::OutputStream* target) : io::OutputStream(target) {}
    explicit PassOutput(lang::Ptr<io::OutputStream> wrapped) : io::OutputStream(wrapped) {}
};

} // namespace

TEST(InputStream, ForwardsEveryOperationToItsSource)
{
    io::ByteArrayInputStream inner("0123456789", 10);
    PassInput pass(&inner);
    char buffer[2];
    EXPECT_EQ(2, pass.read(buffer, 2));
    EXPECT_EQ('1', buffer[1]);
    EXPECT_EQ(3, pass.skip(3));
    // From position 5 (2 read, 3 skipped), mode 2 counts from the end of 10 bytes, landing at 9,
    // so one byte is available through both pass and inner.
    EXPECT_TRUE(pass.seek(-1, 2));
    EXPECT_EQ(1, pass.available());
    EXPECT_EQ(1, inner.available());
    EXPECT_EQ("ByteArrayInputStream", pass.toString());
}

TEST(InputStream, KeepsTheWrappedStreamAlive)
{
    lang::Ptr<io::InputStream> inner(new io::ByteArrayInputStream("abc", 3));
    lang::Ptr<PassInput> pass(new PassInput(inner));
    // The wrapper holds the second reference, so dropping `inner` keeps the stream alive for the
    // read below.
    EXPECT_EQ(2, inner->getRefCount());
    inner = nullptr;
    char buffer[3];
    EXPECT_EQ(3, pass->read(buffer, 3));
    EXPECT_EQ('c', buffer[2]);
}

TEST(InputStream, WithNothingToForwardToIsEmpty)
{
    // The cast picks the raw-pointer constructor; with no source every call returns 0, false or
    // "".
    PassInput pass(static_cast<io::InputStream*>(nullptr));
    char buffer[1];
    EXPECT_EQ(0, pass.read(buffer, 1));
    EXPECT_EQ(0, pass.skip(1));
    EXPECT_FALSE(pass.seek(0, 0));
    EXPECT_EQ(0, pass.available());
    EXPECT_EQ("", pass.toString());
    // An empty lang::Ptr behaves the same as a null raw pointer.
    PassInput emptyWrap(lang::Ptr<io::InputStream>{});
    EXPECT_EQ(0, emptyWrap.read(buffer, 1));
}

TEST(OutputStream, ForwardsToItsTargetOrWrappedStream)
{
    io::ByteArrayOutputStream inner;
    PassOutput pass(&inner);
    pass.write("ab", 2);
    EXPECT_EQ("ByteArrayOutputStream", pass.toString());

    lang::Ptr<io::ByteArrayOutputStream> owned(new io::ByteArrayOutputStream);
    // The wrapper owns a reference to `owned`, and bytes written through it land there, separate
    // from `inner`.
    lang::Ptr<PassOutput> wrapper(new PassOutput(lang::Ptr<io::OutputStream>(owned)));
    wrapper->write("cd", 2);
    EXPECT_EQ(2u, inner.getBytes().size());
    EXPECT_EQ('d', owned->getBytes()[1]);
}
