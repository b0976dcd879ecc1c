/*
 * Computes SHA-1 digests. add gathers incoming bytes into 64-byte blocks and hands each full block
 * to compress, which runs the 80 steps as four groups of twenty over a 16-word ring and folds the
 * result into the five state words. finish pads the last block with 0x80, zeros and the bit
 * length, then compresses once or twice and encodes the 20 state bytes with BaseN. The free sha1
 * functions each build a fresh SHA1 through digest, while finish leaves its object's state changed
 * and does not reset it.
 */
#include "util/SHA1.h"

#include "lang/ByteOrder.h"
#include "util/BaseN.h"

#include <cstddef>
#include <cstring>

namespace util
{

namespace
{

uint32_t rotl(uint32_t w, int n)
{
    // Callers pass only 1, 5 or 30, so neither shift reaches 32 bits.
    return (w << n) | (w >> (32 - n));
}

// The 80-word schedule is kept as a ring of 16 words. Each step takes the
// five working words in rotated roles, so five calls in a row advance the
// state without moving any word; the loops are unrolled completely so that
// every ring index and role is fixed at compile time.
uint32_t expand(uint32_t w[16], int i)
{
    // Before the write, w[i & 15] still holds word i - 16, and the other three indices hold words
    // i - 3, i - 8 and i - 14; for i = 16 this reads w[13], w[8], w[2] and w[0] and writes word 16
    // over w[0].
    w[i & 15] = rotl(w[(i + 13) & 15] ^ w[(i + 8) & 15] ^ w[(i + 2) & 15] ^ w[i & 15], 1);
    return w[i & 15];
}

uint32_t choose(uint32_t b, uint32_t c, uint32_t d)
{
    // Takes each bit from c where b has a 1 and from d where b has a 0.
    return d ^ (b & (c ^ d));
}

uint32_t parity(uint32_t b, uint32_t c, uint32_t d)
{
    return b ^ c ^ d;
}

uint32_t majority(uint32_t b, uint32_t c, uint32_t d)
{
    // A bit is set where at least two of b, c and d have it set.
    return (b & c) | (d & (b | c));
}

template <uint32_t (*F)(uint32_t, uint32_t, uint32_t), uint32_t K>
void step(uint32_t a, uint32_t& b, uint32_t c, uint32_t d, uint32_t& e, uint32_t w)
{
    // Only e and b change: e takes the new value, which is a in the next step's roles, and b is
    // rotated in place, which is why just these two are references.
    e += rotl(a, 5) + F(b, c, d) + K + w;
    b = rotl(b, 30);
}

// Steps `first` to `first` + 19; the block's own words serve the first 16
// steps of the block, the expanded ones the rest.
template <uint32_t (*F)(uint32_t, uint32_t, uint32_t), uint32_t K>
void twentySteps(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t& e, uint32_t w[16], int first)
{
#pragma GCC unroll 4
    for (int i = first; i < first + 20; i += 5)
    {
        // Words below 16 come straight from the block; from 16 on each is expanded into the ring
        // slot whose old word is no longer needed. Only the group starting at 0 has raw words, and
        // in it i = 15 is raw while i + 1 = 16 expands.
        step<F, K>(a, b, c, d, e, i < 16 ? w[i] : expand(w, i));
        step<F, K>(e, a, b, c, d, i + 1 < 16 ? w[i + 1] : expand(w, i + 1));
        step<F, K>(d, e, a, b, c, i + 2 < 16 ? w[i + 2] : expand(w, i + 2));
        step<F, K>(c, d, e, a, b, i + 3 < 16 ? w[i + 3] : expand(w, i + 3));
        step<F, K>(b, c, d, e, a, i + 4 < 16 ? w[i + 4] : expand(w, i + 4));
    }
}

void compress(uint32_t state[5], const uint8_t* block)
{
    // Words are read big-endian, as the standard numbers bytes.
    uint32_t w[16];
    for (int i = 0; i < 16; ++i)
        w[i] = lang::loadBigEndian32(block + 4 * i);

    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    twentySteps<choose, 0x5A827999>(a, b, c, d, e, w, 0);
    twentySteps<parity, 0x6ED9EBA1>(a, b, c, d, e, w, 20);
    twentySteps<majority, 0x8F1BBCDC>(a, b, c, d, e, w, 40);
    twentySteps<parity, 0xCA62C1D6>(a, b, c, d, e, w, 60);
    // The working words are added to the previous state rather than replacing it, so each block
    // feeds into the next.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

std::string digest(const uint8_t* data, size_t size)
{
    SHA1 hash;
    hash.add(data, size);
    return hash.finish();
}

} // namespace

SHA1::SHA1() : state{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0}, block{} {}

void SHA1::add(const void* data, size_t count)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // size still counts only earlier bytes here, so its remainder is how many wait in block; e.g.
    // 10 buffered and 60 added copy 54, compress, and keep the last 6 at the start of block.
    size_t filled = size_t(size % 64);
    size += count;
    if (filled > 0)
    {
        const size_t taken = count < 64 - filled ? count : 64 - filled;
        std::memcpy(block + filled, bytes, taken);
        bytes += taken;
        count -= taken;
        filled += taken;
        // A buffer still short of 64 bytes means the input is used up, since taken was limited by
        // count.
        if (filled < 64)
            return;
        compress(state, block);
    }
    for (; count >= 64; bytes += 64, count -= 64)
        compress(state, bytes);
    if (count > 0)
        std::memcpy(block, bytes, count);
}

std::string SHA1::finish()
{
    const size_t rest = size_t(size % 64);
    // Clears everything after the buffered bytes, since block still holds bytes of earlier blocks.
    std::memset(block + rest, 0, sizeof(block) - rest);
    block[rest] = 0x80;
    // The length needs bytes 56 to 63; with rest 56 the 0x80 sits at 56, so this block is
    // compressed as it is and the length goes into an all-zero extra block.
    if (rest >= 56)
    {
        compress(state, block);
        std::memset(block, 0, sizeof(block));
    }
    // The length is in bits, stored big-endian in the last 8 bytes.
    const uint64_t bits = size * 8;
    lang::storeBigEndian32(block + 56, uint32_t(bits >> 32));
    lang::storeBigEndian32(block + 60, uint32_t(bits));
    compress(state, block);

    // Each state word gives 4 big-endian bytes in order, 20 raw bytes in all before encoding.
    std::string bytes(20, '\0');
    for (int i = 0; i < 5; ++i)
    {
        uint8_t word[4];
        lang::storeBigEndian32(word, state[i]);
        bytes.replace(size_t(4 * i), 4, reinterpret_cast<const char*>(word), 4);
    }
    return BaseN::encode(bytes);
}

std::string sha1(const void* data, int32_t count)
{
    // With count 0, add copies and compresses nothing, so the pointer is never read.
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
