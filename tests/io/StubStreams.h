#pragma once

#include "io/InputStream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace iotest
{

/// A leaf input stream over fixed bytes that returns at most `maxRead`
/// bytes per read and reports `reportedAvailable` (or the true count when
/// it is INT32_MIN), like a network or pipe source.
class StubInputStream : public io::InputStream
{
public:
    StubInputStream(std::vector<uint8_t> bytes, int maxRead, int reportedAvailable = INT32_MIN)
        : bytes(std::move(bytes)), maxRead(maxRead), reported(reportedAvailable), position(0)
    {
    }

    int read(void* buffer, int length) override
    {
        ++reads;
        int count = std::min({length, maxRead, static_cast<int>(bytes.size()) - position});
        if (count <= 0)
            return 0;
        memcpy(buffer, bytes.data() + position, count);
        position += count;
        return count;
    }
    int skip(int) override { return 0; }
    bool seek(int, int) override { return false; }
    int available() override
    {
        return reported == INT32_MIN ? static_cast<int>(bytes.size()) - position : reported;
    }
    std::string toString() const override { return "stub"; }

    int reads = 0;

private:
    std::vector<uint8_t> bytes;
    int maxRead;
    int reported;
    int position;
};

/// `count` bytes with the values 1, 2, ... 250, 1, 2, ... (never zero).
inline std::vector<uint8_t> countingBytes(int count)
{
    std::vector<uint8_t> bytes(count);
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(i % 250 + 1);
    return bytes;
}

} // namespace iotest
