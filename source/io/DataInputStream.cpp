/*
 * Decodes big-endian typed values from the inner stream given at construction. Every typed read
 * goes through readFully, directly or through readUnsignedByte, and readFully loops over read
 * until the requested count arrives or throws IOException naming toString(). read, skip and
 * toString pass through the InputStream base to the inner stream. The UTF readers take the signed
 * 16-bit length of readShort, so a length above 32767 is rejected as invalid; readUTF() reuses the
 * scratch vector between calls.
 */
#include "io/DataInputStream.h"

#include "io/IOException.h"
#include "lang/ByteOrder.h"

#include <cstring>

namespace io
{

DataInputStream::DataInputStream(InputStream* in) : InputStream(in) {}

DataInputStream::DataInputStream(lang::Ptr<InputStream> in) : InputStream(in) {}

DataInputStream::~DataInputStream() {}

int DataInputStream::read(void* buffer, int length)
{
    return InputStream::read(buffer, length);
}

int DataInputStream::skip(int count)
{
    return InputStream::skip(count);
}

int DataInputStream::readFully(void* buffer, int length)
{
    // Inner streams may return short counts before their end: keep reading
    // until the length is complete or nothing more comes.
    int total = 0;
    while (total < length)
    {
        int got = read(static_cast<char*>(buffer) + total, length - total);
        // A stream that claims more than was asked for is treated as ended, so total never passes
        // length and the end check below throws.
        if (got <= 0 || got > length - total)
            break;
        total += got;
    }
    if (total != length)
        throw IOException(lang::Format("Unexpected end of file in {0}.", toString()));
    return length;
}

bool DataInputStream::readBoolean()
{
    return readUnsignedByte() != 0;
}

char DataInputStream::readByte()
{
    return static_cast<char>(readUnsignedByte());
}

unsigned char DataInputStream::readUnsignedByte()
{
    unsigned char byte = 0;
    readFully(&byte, 1);
    return byte;
}

std::string DataInputStream::readString(int length)
{
    // Gathered in chunks that are cut at their first zero byte, so a text
    // padded with zeros comes back without the padding.
    const int chunkBytes = 249;
    char chunk[256];
    int used = 0;
    std::string result;
    for (int i = 0; i < length; ++i)
    {
        chunk[used++] = static_cast<char>(readUnsignedByte());
        // The chunk is flushed at 249 bytes and appended as C text, which cuts it at its first
        // zero. For length 300, 249 bytes go in, then the last 51.
        if (used == chunkBytes)
        {
            chunk[used] = 0;
            result += chunk;
            used = 0;
        }
    }
    chunk[used] = 0;
    result += chunk;
    return result;
}

double DataInputStream::readDouble()
{
    uint8_t b[8];
    readFully(b, 8);
    // The first four bytes give the high word. memcpy reinterprets the bits as a double without
    // breaking aliasing rules.
    uint64_t bits = (uint64_t(lang::loadBigEndian32(b)) << 32) | lang::loadBigEndian32(b + 4);
    double value;
    memcpy(&value, &bits, sizeof(value));
    return value;
}

float DataInputStream::readFloat()
{
    uint32_t bits = static_cast<uint32_t>(readInt());
    float value;
    memcpy(&value, &bits, sizeof(value));
    return value;
}

int32_t DataInputStream::readInt()
{
    uint8_t b[4];
    readFully(b, 4);
    return static_cast<int32_t>(lang::loadBigEndian32(b));
}

int16_t DataInputStream::readShort()
{
    unsigned char b[2];
    readFully(b, 2);
    // Bytes 0xFF 0xFE give 0xFFFE, which comes back as -2.
    return static_cast<int16_t>(static_cast<uint16_t>((b[0] << 8) | b[1]));
}

int DataInputStream::readUTF(char* buffer, int size)
{
    // A stored length of 0x8000 or more reads as negative here and is rejected below.
    int length = readShort();
    if (length < 0)
        throw IOException(lang::Format("Invalid UTF-8 data in {0}.", toString()));
    // The buffer must also hold the terminator: a length of 10 needs a size of at least 11.
    if (length >= size)
        throw IOException(lang::Format("Too small buffer ({0}) for UTF-8 data in {1}.", size, toString()));
    readFully(buffer, length);
    buffer[length] = 0;
    return length;
}

std::string DataInputStream::readUTF()
{
    int length = readShort();
    if (length < 0)
        throw IOException(lang::Format("Invalid UTF-8 data in {0}.", toString()));
    // One byte more than length, so data() points at storage even when length is 0.
    scratch.assign(length + 1, 0);
    readFully(scratch.data(), length);
    return std::string(scratch.data(), length);
}

} // namespace io
