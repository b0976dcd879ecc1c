#pragma once

#include "io/OutputStream.h"

#include <cstdint>
#include <vector>

namespace io
{

/// An output stream that appends every write to a byte vector.
class ByteArrayOutputStream : public OutputStream
{
public:
    /// Writes into a vector of its own with room for `initialCapacity` bytes.
    explicit ByteArrayOutputStream(int initialCapacity = 0);
    /// Writes into the caller's vector, which is cleared first and must
    /// outlive this stream.
    explicit ByteArrayOutputStream(std::vector<uint8_t>* target);
    ~ByteArrayOutputStream() override;

    ByteArrayOutputStream(const ByteArrayOutputStream&) = delete;
    ByteArrayOutputStream& operator=(const ByteArrayOutputStream&) = delete;

    /// Returns `length`, or 0 when nothing was written.
    int write(const void* data, int length) override;
    /// "ByteArrayOutputStream".
    std::string toString() const override;

    std::vector<uint8_t>& getBytes() { return *bytes; }
    const std::vector<uint8_t>& getBytes() const { return *bytes; }

private:
    std::vector<uint8_t>* bytes;
    bool borrowed;
};

} // namespace io
