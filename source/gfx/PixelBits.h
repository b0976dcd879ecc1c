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

/// The little-endian integer of `bytes` (0 to 4) bytes at `p`, assembled
/// byte by byte so that alignment does not matter.
inline uint32_t loadLittleEndian(const uint8_t* p, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<uint32_t>(p[i]) << (8 * i);
    return value;
}

/// Stores the low `bytes` (0 to 4) bytes of `value` at `p`, lowest first.
inline void storeLittleEndian(uint8_t* p, int bytes, uint32_t value)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
}

/// `value` limited to 0..255.
inline uint8_t clampByte(int value)
{
    return static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

} // namespace gfx
