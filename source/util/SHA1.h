#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace util
{

/// SHA-1 (FIPS 180-1) of bytes given in pieces, so that a large file is
/// digested without holding it whole.
class SHA1
{
public:
    SHA1();
    void add(const void* data, size_t count);
    /// The digest of every piece added, as 40 upper-case hexadecimal
    /// characters. Nothing is added after it.
    std::string finish();

private:
    uint32_t state[5];
    uint8_t block[64];
    uint64_t size = 0;
};

/// SHA-1 (FIPS 180-1) of `count` bytes at `data`, as 40 upper-case
/// hexadecimal characters. A negative count, or a null pointer, digests
/// nothing.
std::string sha1(const void* data, int32_t count);
std::string sha1(const std::string& data);
std::string sha1(const std::vector<uint8_t>& data);

} // namespace util
