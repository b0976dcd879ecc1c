#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzz
{

/// The fixed key under which the data fuzz targets and their seeds encrypt
/// (never a real one).
inline std::vector<uint8_t> testKey()
{
    std::vector<uint8_t> key(32);
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<uint8_t>(i * 7 + 3);
    return key;
}

} // namespace fuzz
