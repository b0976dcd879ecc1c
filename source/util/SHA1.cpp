#include "util/SHA1.h"

#include "util/BaseN.h"
#include "lang/ByteOrder.h"

#include <cstddef>
#include <cstring>

namespace util
{

namespace
{

uint32_t rotl(uint32_t w, int n)
{
    return (w << n) | (w >> (32 - n));
}

// The 80-word schedule is kept as a ring of 16 words; the four kinds of
// steps run in separate loops so that no step branches on its number.
uint32_t expand(uint32_t w[16], int i)
{
    w[i & 15] = rotl(w[(i + 13) & 15] ^ w[(i + 8) & 15] ^ w[(i + 2) & 15] ^ w[i & 15], 1);
    return w[i & 15];
}

void step(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t& e, uint32_t f, uint32_t k, uint32_t w)
{
    const uint32_t temp = rotl(a, 5) + f + e + k + w;
    e = d;
    d = c;
    c = rotl(b, 30);
    b = a;
    a = temp;
}

void compress(uint32_t state[5], const uint8_t* block)
{
    uint32_t w[16];
    for (int i = 0; i < 16; ++i)
        w[i] = lang::loadBigEndian32(block + 4 * i);

    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int i = 0; i < 16; ++i)
        step(a, b, c, d, e, (b & c) | (~b & d), 0x5A827999, w[i]);
    for (int i = 16; i < 20; ++i)
        step(a, b, c, d, e, (b & c) | (~b & d), 0x5A827999, expand(w, i));
    for (int i = 20; i < 40; ++i)
        step(a, b, c, d, e, b ^ c ^ d, 0x6ED9EBA1, expand(w, i));
    for (int i = 40; i < 60; ++i)
        step(a, b, c, d, e, (b & c) | (b & d) | (c & d), 0x8F1BBCDC, expand(w, i));
    for (int i = 60; i < 80; ++i)
        step(a, b, c, d, e, b ^ c ^ d, 0xCA62C1D6, expand(w, i));
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

std::string digest(const uint8_t* data, size_t size)
{
    uint32_t state[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};

    const size_t whole = size / 64;
    for (size_t i = 0; i < whole; ++i)
        compress(state, data + 64 * i);

    const size_t rest = size - whole * 64;
    uint8_t block[64] = {};
    if (rest > 0)
        std::memcpy(block, data + whole * 64, rest);
    block[rest] = 0x80;
    if (rest >= 56)
    {
        compress(state, block);
        std::memset(block, 0, sizeof(block));
    }
    const uint64_t bits = uint64_t(size) * 8;
    lang::storeBigEndian32(block + 56, uint32_t(bits >> 32));
    lang::storeBigEndian32(block + 60, uint32_t(bits));
    compress(state, block);

    std::string bytes(20, '\0');
    for (int i = 0; i < 5; ++i)
    {
        uint8_t word[4];
        lang::storeBigEndian32(word, state[i]);
        bytes.replace(size_t(4 * i), 4, reinterpret_cast<const char*>(word), 4);
    }
    return BaseN::encode(bytes);
}

} // namespace

std::string sha1(const void* data, int32_t count)
{
    if (data == nullptr || count < 0)
        count = 0;
    return digest(static_cast<const uint8_t*>(data), size_t(count));
}

std::string sha1(const std::string& data)
{
    return digest(reinterpret_cast<const uint8_t*>(data.data()), data.size());
}

std::string sha1(const std::vector<uint8_t>& data)
{
    return digest(data.data(), data.size());
}

} // namespace util
