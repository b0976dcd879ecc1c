// The build has no -march, so only the functions below are compiled for the
// AES instructions, and callers reach them only after supported() said yes.
// CBC decryption has no dependency between blocks: eight of them go through
// each round together, so the processor overlaps their AESDEC latencies.

#include "util/AESNI.h"

#if defined(__x86_64__) || defined(__i386__)

#include <emmintrin.h>
#include <wmmintrin.h>

#define TARVOLO_AESNI __attribute__((target("aes,sse2")))

namespace util
{
namespace aesni
{

namespace
{

const int LANES = 8;

template <int NR>
TARVOLO_AESNI void decryptCbcRounds(const uint8_t* decKeys, const uint8_t* in, uint8_t* out, size_t blocks)
{
    // Round keys are read from the schedule where they are used rather than
    // copied, so that no copy of them is left on the stack.
    const __m128i* k = reinterpret_cast<const __m128i*>(decKeys);

    __m128i previous = _mm_setzero_si128();
    size_t b = 0;
    for (; b + LANES <= blocks; b += LANES, in += 16 * LANES, out += 16 * LANES)
    {
        __m128i c[LANES], x[LANES];
#pragma GCC unroll 8
        for (int j = 0; j < LANES; ++j)
        {
            c[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * j));
            x[j] = _mm_xor_si128(c[j], _mm_loadu_si128(k));
        }
#pragma GCC unroll 14
        for (int r = 1; r < NR; ++r)
        {
#pragma GCC unroll 8
            for (int j = 0; j < LANES; ++j)
                x[j] = _mm_aesdec_si128(x[j], _mm_loadu_si128(k + r));
        }
#pragma GCC unroll 8
        for (int j = 0; j < LANES; ++j)
            x[j] = _mm_aesdeclast_si128(x[j], _mm_loadu_si128(k + NR));

        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_xor_si128(x[0], previous));
#pragma GCC unroll 8
        for (int j = 1; j < LANES; ++j)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * j), _mm_xor_si128(x[j], c[j - 1]));
        previous = c[LANES - 1];
    }

    for (; b < blocks; ++b, in += 16, out += 16)
    {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        __m128i x = _mm_xor_si128(c, _mm_loadu_si128(k));
#pragma GCC unroll 14
        for (int r = 1; r < NR; ++r)
            x = _mm_aesdec_si128(x, _mm_loadu_si128(k + r));
        x = _mm_aesdeclast_si128(x, _mm_loadu_si128(k + NR));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_xor_si128(x, previous));
        previous = c;
    }
}

} // namespace

bool supported()
{
    static const bool result = []
    {
        // Needed when the first call comes from a static constructor that
        // runs before the library's own initialisation.
        __builtin_cpu_init();
        return __builtin_cpu_supports("aes") != 0;
    }();
    return result;
}

TARVOLO_AESNI void expandDecryptionKey(const uint8_t* encKeys, int rounds, uint8_t* decKeys)
{
    const __m128i* enc = reinterpret_cast<const __m128i*>(encKeys);
    __m128i* dec = reinterpret_cast<__m128i*>(decKeys);
    _mm_storeu_si128(dec, _mm_loadu_si128(enc + rounds));
    for (int r = 1; r < rounds; ++r)
        _mm_storeu_si128(dec + r, _mm_aesimc_si128(_mm_loadu_si128(enc + rounds - r)));
    _mm_storeu_si128(dec + rounds, _mm_loadu_si128(enc));
}

void decryptCbc(const uint8_t* decKeys, int rounds, const uint8_t* in, uint8_t* out, size_t blocks)
{
    switch (rounds)
    {
    case 10:
        decryptCbcRounds<10>(decKeys, in, out, blocks);
        break;
    case 12:
        decryptCbcRounds<12>(decKeys, in, out, blocks);
        break;
    default:
        decryptCbcRounds<14>(decKeys, in, out, blocks);
        break;
    }
}

} // namespace aesni
} // namespace util

#else

namespace util
{
namespace aesni
{

bool supported()
{
    return false;
}

void expandDecryptionKey(const uint8_t*, int, uint8_t*) {}

void decryptCbc(const uint8_t*, int, const uint8_t*, uint8_t*, size_t) {}

} // namespace aesni
} // namespace util

#endif
