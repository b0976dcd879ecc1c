#pragma once

#include "io/InputStream.h"

#include <cstdint>
#include <string>
#include <vector>

namespace io
{

/// An input stream over its own copy of bytes.
class ByteArrayInputStream : public InputStream
{
public:
    ByteArrayInputStream();
    /// Copies `length` bytes; zeros when `data` is null; empty when
    /// `length` <= 0.
    ByteArrayInputStream(const void* data, int length);
    /// Reads all of `source` and takes its name.
    explicit ByteArrayInputStream(InputStream& source);
    ~ByteArrayInputStream() override;

    /// Replaces the bytes as the constructor does and rewinds.
    void setData(const void* data, int length);
    /// The first byte, or null when empty.
    const uint8_t* data() const;

    int read(void* buffer, int length) override;
    int skip(int count) override;
    /// Clamps the new position to [0, size]; always true.
    bool seek(int offset, int whence) override;
    int available() override;
    /// The name, or "ByteArrayInputStream" when it has none.
    std::string toString() const override;

private:
    void drain(InputStream& source);

    std::vector<uint8_t> bytes;
    std::string name;
    int position;
};

} // namespace io
