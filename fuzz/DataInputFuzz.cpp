// libFuzzer target for io::DataInputStream. The input is both the program
// and its data: the first byte picks the source (a byte array, a source
// that hands out a few bytes per read, or an owned one); then each byte read
// through the typed reader names the next operation, whose arguments and
// data follow in the same stream, until the stream ends.

#include "io/ByteArrayInputStream.h"
#include "io/DataInputStream.h"
#include "io/IOException.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace
{

/// Returns at most `step` bytes per read and does not know its length, as a
/// pipe or a download does.
class TricklingStream : public io::InputStream
{
public:
    TricklingStream(const uint8_t* data, size_t size, int step)
        : bytes(data, static_cast<int>(size)), step(step)
    {
    }

    int read(void* buffer, int length) override { return bytes.read(buffer, std::min(length, step)); }
    int skip(int count) override { return bytes.skip(count); }
    bool seek(int offset, int whence) override { return bytes.seek(offset, whence); }
    int available() override { return -1; }
    std::string toString() const override { return "trickle"; }

private:
    io::ByteArrayInputStream bytes;
    int step;
};

// A buffer of exactly `size` bytes, so that ASan sees any overrun.
std::unique_ptr<char[]> exact(int size)
{
    return std::unique_ptr<char[]>(new char[static_cast<size_t>(std::max(size, 1))]);
}

// Seeks can go back, so a program could run for ever.
const int MAX_OPERATIONS = 1000;

void run(io::DataInputStream& in)
{
    volatile size_t sink = 0;
    for (int operation = 0; operation < MAX_OPERATIONS; ++operation)
    {
        switch (in.readUnsignedByte() % 16)
        {
        case 0:
            sink = sink + in.readBoolean();
            break;
        case 1:
            sink = sink + static_cast<size_t>(in.readByte());
            break;
        case 2:
            sink = sink + in.readUnsignedByte();
            break;
        case 3:
            sink = sink + static_cast<size_t>(in.readShort());
            break;
        case 4:
            sink = sink + static_cast<size_t>(in.readInt());
            break;
        case 5:
        {
            float value = in.readFloat();
            sink = sink + (value == value);
            break;
        }
        case 6:
        {
            double value = in.readDouble();
            sink = sink + (value == value);
            break;
        }
        case 7:
            // Negative lengths included.
            sink = sink + in.readString(in.readShort()).size();
            break;
        case 8:
            sink = sink + in.readUTF().size();
            break;
        case 9:
        {
            int size = in.readUnsignedByte();
            std::unique_ptr<char[]> buffer = exact(size);
            int length = in.readUTF(buffer.get(), size);
            if (length < 0 || length >= size || buffer[length] != 0)
                __builtin_trap();
            break;
        }
        case 10:
        {
            int length = in.readUnsignedByte();
            std::unique_ptr<char[]> buffer = exact(length);
            if (in.readFully(buffer.get(), length) != length)
                __builtin_trap();
            break;
        }
        case 11:
        {
            int length = in.readUnsignedByte();
            std::unique_ptr<char[]> buffer = exact(length);
            int count = in.read(buffer.get(), length);
            if (count < 0 || count > length)
                __builtin_trap();
            break;
        }
        case 12:
            sink = sink + static_cast<size_t>(in.skip(in.readShort()));
            break;
        case 13:
        {
            int offset = in.readShort();
            sink = sink + in.seek(offset, in.readUnsignedByte() % 4);
            break;
        }
        case 14:
            sink = sink + static_cast<size_t>(in.available());
            break;
        default:
            sink = sink + in.toString().size();
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int source = data[0] % 3;
    ++data;
    --size;
    try
    {
        if (source == 0)
        {
            io::ByteArrayInputStream bytes(data, static_cast<int>(size));
            io::DataInputStream in(&bytes);
            run(in);
        }
        else if (source == 1)
        {
            TricklingStream trickle(data, size, 1 + static_cast<int>(size % 7));
            io::DataInputStream in(&trickle);
            run(in);
        }
        else
        {
            io::DataInputStream in(
                lang::Ptr<io::InputStream>(new io::ByteArrayInputStream(data, static_cast<int>(size))));
            run(in);
        }
    }
    catch (const io::IOException&)
    {
        // Most inputs end here: the program reads until the data runs out.
    }
    return 0;
}
