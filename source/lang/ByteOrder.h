#pragma once

#include <cstdint>

namespace lang
{

/// Big-endian 32-bit words from and to bytes, built byte by byte so that
/// neither alignment nor the machine's byte order matters.
inline uint32_t loadBigEndian32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline void storeBigEndian32(uint8_t* p, uint32_t w)
{
    p[0] = uint8_t(w >> 24);
    p[1] = uint8_t(w >> 16);
    p[2] = uint8_t(w >> 8);
    p[3] = uint8_t(w);
}

} // namespace lang
