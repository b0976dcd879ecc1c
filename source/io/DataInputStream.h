#pragma once

#include "io/DataInput.h"
#include "io/InputStream.h"

#include <vector>

namespace io
{

/// Reads big-endian typed values from an inner stream. Every failure throws
/// io::IOException naming the inner stream.
class DataInputStream : public InputStream, public DataInput
{
public:
    /// Reads from `in` without keeping a reference: `in` must outlive this.
    explicit DataInputStream(InputStream* in);
    /// Keeps a reference to `in`.
    explicit DataInputStream(lang::Ptr<InputStream> in);
    ~DataInputStream() override;

    int read(void* buffer, int length) override;
    int skip(int count) override;

    int readFully(void* buffer, int length) override;
    bool readBoolean() override;
    char readByte() override;
    unsigned char readUnsignedByte() override;
    std::string readString(int length) override;
    double readDouble() override;
    float readFloat() override;
    int32_t readInt() override;
    int16_t readShort() override;
    int readUTF(char* buffer, int size) override;
    std::string readUTF() override;

private:
    std::vector<char> scratch;
};

} // namespace io
