// Table-driven AES (FIPS-197): each round is 16 lookups in 32-bit tables and
// XORs, with state words read big-endian from the bytes, so the cipher is
// standard AES whatever the host's byte order. Both key schedules are built
// once per key at construction instead of on every call: the results are the
// same, and encrypt and decrypt then never write to the shared object.
// Decryption uses the processor's AES instructions where it has them (see
// AESNI.cpp), with the tables as the fallback.

#include "util/AES.h"

#include "lang/ByteOrder.h"
#include "util/AESNI.h"

#include "lang/Exception.h"
#include "lang/Format.h"

#include <atomic>
#include <cstddef>

namespace util
{

namespace
{

// Round keys of the largest key size: 4 × (14 + 1) words.
const int MAX_SCHEDULE_WORDS = 60;

std::atomic<bool> hardwareEnabled{true};

struct Tables
{
    uint8_t sbox[256];
    uint8_t invSbox[256];
    // Round constants 1 to 10 in the top byte of a word.
    uint32_t rcon[10];
    // MixColumns column of sbox[x] for each of the four byte positions.
    uint32_t enc[4][256];
    // InvMixColumns column of invSbox[x] for each of the four byte positions.
    uint32_t dec[4][256];
    // sbox[x] and invSbox[x] moved to byte position 3 − k, for the last round.
    uint32_t encLast[4][256];
    uint32_t decLast[4][256];
};

uint8_t xtime(uint8_t a)
{
    return static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0x00));
}

uint8_t gmul(uint8_t a, uint8_t b)
{
    uint8_t r = 0;
    while (b)
    {
        if (b & 1)
            r ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return r;
}

uint8_t rotl8(uint8_t b, int n)
{
    return static_cast<uint8_t>((b << n) | (b >> (8 - n)));
}

uint32_t rotr32(uint32_t w, int n)
{
    return (w >> n) | (w << (32 - n));
}

uint32_t column(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    return (uint32_t(a) << 24) | (uint32_t(b) << 16) | (uint32_t(c) << 8) | uint32_t(d);
}

Tables buildTables()
{
    Tables t;

    uint8_t inverse[256];
    inverse[0] = 0;
    for (int a = 1; a < 256; ++a)
    {
        for (int b = 1; b < 256; ++b)
        {
            if (gmul(uint8_t(a), uint8_t(b)) == 1)
            {
                inverse[a] = uint8_t(b);
                break;
            }
        }
    }

    for (int x = 0; x < 256; ++x)
    {
        uint8_t b = inverse[x];
        uint8_t s = b ^ rotl8(b, 1) ^ rotl8(b, 2) ^ rotl8(b, 3) ^ rotl8(b, 4) ^ 0x63;
        t.sbox[x] = s;
        t.invSbox[s] = uint8_t(x);
    }

    uint8_t r = 1;
    for (int i = 0; i < 10; ++i)
    {
        t.rcon[i] = uint32_t(r) << 24;
        r = xtime(r);
    }

    for (int x = 0; x < 256; ++x)
    {
        uint8_t s = t.sbox[x];
        uint8_t v = t.invSbox[x];
        uint32_t e = column(gmul(s, 2), s, s, gmul(s, 3));
        uint32_t d = column(gmul(v, 14), gmul(v, 9), gmul(v, 13), gmul(v, 11));
        t.enc[0][x] = e;
        t.dec[0][x] = d;
        for (int k = 1; k < 4; ++k)
        {
            t.enc[k][x] = rotr32(e, 8 * k);
            t.dec[k][x] = rotr32(d, 8 * k);
        }
        for (int k = 0; k < 4; ++k)
        {
            t.encLast[k][x] = uint32_t(s) << (24 - 8 * k);
            t.decLast[k][x] = uint32_t(v) << (24 - 8 * k);
        }
    }
    return t;
}

// Built on first use; the local static makes that safe from any thread.
const Tables& tables()
{
    static const Tables instance = buildTables();
    return instance;
}

uint32_t subWord(const Tables& t, uint32_t w)
{
    return t.encLast[0][w >> 24] | t.encLast[1][(w >> 16) & 0xFF] | t.encLast[2][(w >> 8) & 0xFF] |
           t.encLast[3][w & 0xFF];
}

void expandKey(const Tables& t, const uint8_t* key, int nk, int nr, uint32_t* w)
{
    const int total = 4 * (nr + 1);
    for (int i = 0; i < nk; ++i)
        w[i] = lang::loadBigEndian32(key + 4 * i);
    for (int i = nk; i < total; ++i)
    {
        uint32_t temp = w[i - 1];
        if (i % nk == 0)
            temp = subWord(t, (temp << 8) | (temp >> 24)) ^ t.rcon[i / nk - 1];
        else if (nk == 8 && i % nk == 4)
            temp = subWord(t, temp);
        w[i] = w[i - nk] ^ temp;
    }
}

// The equivalent inverse cipher's schedule: round keys in reverse order, the
// inner ones through InvMixColumns.
void expandDecryptionKey(const Tables& t, const uint32_t* enc, int nr, uint32_t* dec)
{
    for (int r = 0; r <= nr; ++r)
        for (int j = 0; j < 4; ++j)
            dec[4 * r + j] = enc[4 * (nr - r) + j];
    for (int i = 4; i < 4 * nr; ++i)
    {
        uint32_t w = dec[i];
        // dec[k][sbox[b]] is InvMixColumns of b alone in byte position k.
        dec[i] = t.dec[0][t.sbox[w >> 24]] ^ t.dec[1][t.sbox[(w >> 16) & 0xFF]] ^
                 t.dec[2][t.sbox[(w >> 8) & 0xFF]] ^ t.dec[3][t.sbox[w & 0xFF]];
    }
}

// The round count is a template argument so that the compiler unrolls the
// rounds completely.
template <int NR> void encryptBlock(const Tables& t, const uint32_t* rk, uint32_t s[4])
{
    uint32_t s0 = s[0] ^ rk[0], s1 = s[1] ^ rk[1], s2 = s[2] ^ rk[2], s3 = s[3] ^ rk[3];
    for (int r = 1; r < NR; ++r)
    {
        rk += 4;
        uint32_t t0 = t.enc[0][s0 >> 24] ^ t.enc[1][(s1 >> 16) & 0xFF] ^ t.enc[2][(s2 >> 8) & 0xFF] ^
                      t.enc[3][s3 & 0xFF] ^ rk[0];
        uint32_t t1 = t.enc[0][s1 >> 24] ^ t.enc[1][(s2 >> 16) & 0xFF] ^ t.enc[2][(s3 >> 8) & 0xFF] ^
                      t.enc[3][s0 & 0xFF] ^ rk[1];
        uint32_t t2 = t.enc[0][s2 >> 24] ^ t.enc[1][(s3 >> 16) & 0xFF] ^ t.enc[2][(s0 >> 8) & 0xFF] ^
                      t.enc[3][s1 & 0xFF] ^ rk[2];
        uint32_t t3 = t.enc[0][s3 >> 24] ^ t.enc[1][(s0 >> 16) & 0xFF] ^ t.enc[2][(s1 >> 8) & 0xFF] ^
                      t.enc[3][s2 & 0xFF] ^ rk[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    rk += 4;
    s[0] = t.encLast[0][s0 >> 24] ^ t.encLast[1][(s1 >> 16) & 0xFF] ^ t.encLast[2][(s2 >> 8) & 0xFF] ^
           t.encLast[3][s3 & 0xFF] ^ rk[0];
    s[1] = t.encLast[0][s1 >> 24] ^ t.encLast[1][(s2 >> 16) & 0xFF] ^ t.encLast[2][(s3 >> 8) & 0xFF] ^
           t.encLast[3][s0 & 0xFF] ^ rk[1];
    s[2] = t.encLast[0][s2 >> 24] ^ t.encLast[1][(s3 >> 16) & 0xFF] ^ t.encLast[2][(s0 >> 8) & 0xFF] ^
           t.encLast[3][s1 & 0xFF] ^ rk[2];
    s[3] = t.encLast[0][s3 >> 24] ^ t.encLast[1][(s0 >> 16) & 0xFF] ^ t.encLast[2][(s1 >> 8) & 0xFF] ^
           t.encLast[3][s2 & 0xFF] ^ rk[3];
}

template <int NR> void decryptBlock(const Tables& t, const uint32_t* rk, uint32_t s[4])
{
    uint32_t s0 = s[0] ^ rk[0], s1 = s[1] ^ rk[1], s2 = s[2] ^ rk[2], s3 = s[3] ^ rk[3];
    for (int r = 1; r < NR; ++r)
    {
        rk += 4;
        uint32_t t0 = t.dec[0][s0 >> 24] ^ t.dec[1][(s3 >> 16) & 0xFF] ^ t.dec[2][(s2 >> 8) & 0xFF] ^
                      t.dec[3][s1 & 0xFF] ^ rk[0];
        uint32_t t1 = t.dec[0][s1 >> 24] ^ t.dec[1][(s0 >> 16) & 0xFF] ^ t.dec[2][(s3 >> 8) & 0xFF] ^
                      t.dec[3][s2 & 0xFF] ^ rk[1];
        uint32_t t2 = t.dec[0][s2 >> 24] ^ t.dec[1][(s1 >> 16) & 0xFF] ^ t.dec[2][(s0 >> 8) & 0xFF] ^
                      t.dec[3][s3 & 0xFF] ^ rk[2];
        uint32_t t3 = t.dec[0][s3 >> 24] ^ t.dec[1][(s2 >> 16) & 0xFF] ^ t.dec[2][(s1 >> 8) & 0xFF] ^
                      t.dec[3][s0 & 0xFF] ^ rk[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    rk += 4;
    s[0] = t.decLast[0][s0 >> 24] ^ t.decLast[1][(s3 >> 16) & 0xFF] ^ t.decLast[2][(s2 >> 8) & 0xFF] ^
           t.decLast[3][s1 & 0xFF] ^ rk[0];
    s[1] = t.decLast[0][s1 >> 24] ^ t.decLast[1][(s0 >> 16) & 0xFF] ^ t.decLast[2][(s3 >> 8) & 0xFF] ^
           t.decLast[3][s2 & 0xFF] ^ rk[1];
    s[2] = t.decLast[0][s2 >> 24] ^ t.decLast[1][(s1 >> 16) & 0xFF] ^ t.decLast[2][(s0 >> 8) & 0xFF] ^
           t.decLast[3][s3 & 0xFF] ^ rk[2];
    s[3] = t.decLast[0][s3 >> 24] ^ t.decLast[1][(s2 >> 16) & 0xFF] ^ t.decLast[2][(s1 >> 8) & 0xFF] ^
           t.decLast[3][s0 & 0xFF] ^ rk[3];
}

// Encrypts `blocks` whole blocks of `in`, chaining through `chain`.
template <int NR>
void encryptCbc(const Tables& t, const uint32_t* rk, const uint8_t* in, uint8_t* out, size_t blocks,
                uint32_t chain[4])
{
    for (size_t b = 0; b < blocks; ++b, in += 16, out += 16)
    {
        for (int j = 0; j < 4; ++j)
            chain[j] ^= lang::loadBigEndian32(in + 4 * j);
        encryptBlock<NR>(t, rk, chain);
        for (int j = 0; j < 4; ++j)
            lang::storeBigEndian32(out + 4 * j, chain[j]);
    }
}

template <int NR>
void decryptCbc(const Tables& t, const uint32_t* rk, const uint8_t* in, uint8_t* out, size_t blocks)
{
    uint32_t previous[4] = {0, 0, 0, 0};
    for (size_t b = 0; b < blocks; ++b, in += 16, out += 16)
    {
        uint32_t cipher[4], s[4];
        for (int j = 0; j < 4; ++j)
            s[j] = cipher[j] = lang::loadBigEndian32(in + 4 * j);
        decryptBlock<NR>(t, rk, s);
        for (int j = 0; j < 4; ++j)
        {
            lang::storeBigEndian32(out + 4 * j, s[j] ^ previous[j]);
            previous[j] = cipher[j];
        }
    }
}

void decryptCbc(const Tables& t, int rounds, const uint32_t* rk, const uint8_t* in, uint8_t* out,
                size_t blocks)
{
    switch (rounds)
    {
    case 10:
        decryptCbc<10>(t, rk, in, out, blocks);
        break;
    case 12:
        decryptCbc<12>(t, rk, in, out, blocks);
        break;
    default:
        decryptCbc<14>(t, rk, in, out, blocks);
        break;
    }
}

// A store through volatile that the compiler may not drop as dead.
void wipe(void* data, size_t size)
{
    volatile uint8_t* p = static_cast<volatile uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        p[i] = 0;
}

} // namespace

// The round keys are all that encrypt and decrypt need, so no copy of the
// key bytes is kept.
class AES::Impl : public lang::Object
{
public:
    ~Impl() override
    {
        wipe(encKeys, sizeof(encKeys));
        wipe(decKeys, sizeof(decKeys));
        wipe(hardwareDecKeys, sizeof(hardwareDecKeys));
    }

    const Tables* tables = nullptr;
    int rounds = 0;
    uint32_t encKeys[MAX_SCHEDULE_WORDS] = {};
    uint32_t decKeys[MAX_SCHEDULE_WORDS] = {};
    // The decryption schedule as bytes for the AES instructions; built only
    // where the processor has them.
    bool hasHardwareKeys = false;
    uint8_t hardwareDecKeys[4 * MAX_SCHEDULE_WORDS] = {};
};

AES::AES(const std::vector<uint8_t>& key, KeyLengthBits bits)
{
    const Tables& t = tables();

    int keyBits = 0;
    switch (bits)
    {
    case KEYLENGTH_FROM_KEY:
        keyBits = int(key.size() * 8);
        if (key.size() != 16 && key.size() != 24 && key.size() != 32)
            throw lang::Exception(
                lang::Format("Key length ({0}) is not either 16, 24 or 32 octets", key.size()));
        break;
    case KEYLENGTH_128:
        keyBits = 128;
        break;
    case KEYLENGTH_192:
        keyBits = 192;
        break;
    case KEYLENGTH_256:
        keyBits = 256;
        break;
    default:
        throw lang::Exception(lang::Format("Unexpected KeyLengthBits value"));
    }
    if (key.size() != size_t(keyBits / 8))
        throw lang::Exception(
            lang::Format("Invalid key length for derypter: {0}, expected: {1}", key.size(), keyBits / 8));

    const int keyWords = keyBits / 32;
    lang::Ptr<Impl> created = new Impl;
    created->tables = &t;
    created->rounds = keyWords + 6;
    expandKey(t, key.data(), keyWords, created->rounds, created->encKeys);
    expandDecryptionKey(t, created->encKeys, created->rounds, created->decKeys);
    if (aesni::supported())
    {
        uint8_t encBytes[4 * MAX_SCHEDULE_WORDS];
        const int words = 4 * (created->rounds + 1);
        for (int i = 0; i < words; ++i)
            lang::storeBigEndian32(encBytes + 4 * i, created->encKeys[i]);
        aesni::expandDecryptionKey(encBytes, created->rounds, created->hardwareDecKeys);
        wipe(encBytes, sizeof(encBytes));
        created->hasHardwareKeys = true;
    }
    impl = created;
}

AES::AES(const AES& other) = default;
AES& AES::operator=(const AES& other) = default;
AES::~AES() = default;

void AES::encrypt(const std::vector<uint8_t>& input, std::vector<uint8_t>& output) const
{
    const Tables& t = *impl->tables;
    const size_t length = input.size();
    const size_t whole = length / 16;
    const size_t rest = length % 16;
    const uint8_t pad = uint8_t(16 - rest);

    // The padded last block is built here, so no padded copy of the input is needed.
    uint8_t last[16];
    for (size_t i = 0; i < rest; ++i)
        last[i] = input[whole * 16 + i];
    for (size_t i = rest; i < 16; ++i)
        last[i] = pad;

    output.resize(length + pad);
    const uint8_t* in = input.data();
    uint8_t* out = output.data();
    uint32_t chain[4] = {0, 0, 0, 0};
    switch (impl->rounds)
    {
    case 10:
        encryptCbc<10>(t, impl->encKeys, in, out, whole, chain);
        encryptCbc<10>(t, impl->encKeys, last, out + whole * 16, 1, chain);
        break;
    case 12:
        encryptCbc<12>(t, impl->encKeys, in, out, whole, chain);
        encryptCbc<12>(t, impl->encKeys, last, out + whole * 16, 1, chain);
        break;
    default:
        encryptCbc<14>(t, impl->encKeys, in, out, whole, chain);
        encryptCbc<14>(t, impl->encKeys, last, out + whole * 16, 1, chain);
        break;
    }
    wipe(last, sizeof(last));
}

void AES::decryptBlocks(const std::vector<uint8_t>& input, std::vector<uint8_t>& output) const
{
    const size_t length = input.size();
    output.resize(length);
    if (impl->hasHardwareKeys && hardwareEnabled.load(std::memory_order_relaxed))
        aesni::decryptCbc(impl->hardwareDecKeys, impl->rounds, input.data(), output.data(), length / 16);
    else
        decryptCbc(*impl->tables, impl->rounds, impl->decKeys, input.data(), output.data(), length / 16);
}

bool AES::decrypt(const std::vector<uint8_t>& input, std::vector<uint8_t>& output) const
{
    const size_t length = input.size();
    if (length == 0 || length % 16 != 0)
        return false;
    decryptBlocks(input, output);

    // Only the last byte is checked, so that existing files keep decrypting;
    // it is at most 16 and the output at least 16 long.
    const uint8_t padding = output.back();
    if (padding > 16)
        return false;
    output.resize(length - padding);
    return true;
}

bool AES::decryptPadded(const std::vector<uint8_t>& input, std::vector<uint8_t>& output) const
{
    const size_t length = input.size();
    if (length == 0 || length % 16 != 0)
        return false;
    std::vector<uint8_t> plain;
    decryptBlocks(input, plain);
    const uint8_t padding = plain.back();
    if (padding < 1 || padding > 16)
        return false;
    for (size_t i = length - padding; i < length; ++i)
        if (plain[i] != padding)
            return false;
    plain.resize(length - padding);
    output.swap(plain);
    return true;
}

void AES::setHardwareAcceleration(bool enabled)
{
    hardwareEnabled.store(enabled, std::memory_order_relaxed);
}

bool AES::hardwareAcceleration()
{
    return aesni::supported() && hardwareEnabled.load(std::memory_order_relaxed);
}

} // namespace util
