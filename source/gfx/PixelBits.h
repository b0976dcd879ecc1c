#pragma once

#include <cstdint>

namespace gfx
{

/// Position of the lowest set bit of `mask`, 32 when no bit is set.
inline int lowestSetBit(uint32_t mask)
{
    return mask == 0 ? 32 : __builtin_ctz(mask);
}

/// Number of set bits of `mask`.
inline int countSetBits(uint32_t mask)
{
    return __builtin_popcount(mask);
}

/// `value` limited to 0..255.
inline uint8_t clampByte(int value)
{
    return static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

} // namespace gfx
