#pragma once

#include <cstdint>
#include <string>

namespace io
{

/// Typed reading of big-endian data. Objects are never deleted through this
/// interface, so it has no virtual destructor.
class DataInput
{
public:
    virtual int skip(int count) = 0;
    virtual int read(void* buffer, int length) = 0;
    /// Reads exactly `length` bytes and returns `length`.
    virtual int readFully(void* buffer, int length) = 0;
    virtual bool readBoolean() = 0;
    virtual char readByte() = 0;
    virtual unsigned char readUnsignedByte() = 0;
    /// `length` bytes; each run of up to 249 bytes contributes its bytes up
    /// to its first zero byte.
    virtual std::string readString(int length) = 0;
    virtual double readDouble() = 0;
    virtual float readFloat() = 0;
    virtual int32_t readInt() = 0;
    virtual int16_t readShort() = 0;
    /// A 16-bit length and that many bytes into `buffer` of `size` bytes,
    /// terminated with a zero byte; returns the length.
    virtual int readUTF(char* buffer, int size) = 0;
    /// A 16-bit length and that many bytes, zero bytes included.
    virtual std::string readUTF() = 0;

protected:
    ~DataInput() {}
};

} // namespace io
