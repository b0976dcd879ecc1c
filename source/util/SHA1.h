#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace util
{

/// SHA-1 (FIPS 180-1) of `count` bytes at `data`, as 40 upper-case
/// hexadecimal characters. A negative count, or a null pointer, digests
/// nothing.
std::string sha1(const void* data, int32_t count);
std::string sha1(const std::string& data);
std::string sha1(const std::vector<uint8_t>& data);

} // namespace util
