/*
 * Tests util::AES, which encrypts in CBC mode with a zero IV and appends 1 to 16 padding bytes,
 * and offers two decryptions. decrypt checks only the last plain byte, while decryptPadded checks
 * every padding byte and leaves its output untouched on failure. The AESDecryption fixture runs
 * each of its tests twice, once with table decryption and once with the processor's instructions.
 * It switches between them through the static setHardwareAcceleration, which every AES object
 * sees, and turns hardware back on afterwards. cipherOf leaves off the final padding block, so a
 * test can choose the last plain byte that decryption will find.
 */
#include "util/AES.h"

#include "lang/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

// Reads two characters at a time as one base-16 byte; because the loop needs i + 1 < size, an odd
// trailing character is dropped, so "abc" gives the single byte 0xAB.
Bytes hex(const std::string& text)
{
    Bytes bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(uint8_t(std::stoi(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Counts up from `first`, wrapping at 256 through the uint8_t cast, so sequence(3, 0xFF) gives FF
// 00 01.
Bytes sequence(size_t size, uint8_t first = 0)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(first + i);
    return bytes;
}

// Half-open range [begin, end); callers keep end within bytes.size().
Bytes slice(const Bytes& bytes, size_t begin, size_t end)
{
    return Bytes(bytes.begin() + begin, bytes.begin() + end);
}

// A ciphertext whose plaintext is exactly `plain` (a multiple of 16 bytes):
// the encryption of `plain` without the block of encrypted padding.
Bytes cipherOf(const util::AES& aes, const Bytes& plain)
{
    // Because plain is whole blocks, encrypt adds a full block of padding after it, so the first
    // plain.size() bytes are the CBC chain of plain alone and decrypt back to exactly plain.
    Bytes cipher;
    aes.encrypt(plain, cipher);
    return slice(cipher, 0, plain.size());
}

const util::KeyLengthBits ALL_KEY_LENGTHS[] = {util::KEYLENGTH_128, util::KEYLENGTH_192, util::KEYLENGTH_256};

// Any value other than 128 or 192 bits is taken as a 32-byte key.
size_t keyBytes(util::KeyLengthBits bits)
{
    return bits == util::KEYLENGTH_128 ? 16 : bits == util::KEYLENGTH_192 ? 24 : 32;
}

// Asked of the processor here rather than of util::AES, so that a broken
// detection fails the hardware runs instead of skipping them.
bool processorHasAes()
{
#if defined(__x86_64__) || defined(__i386__)
    // __builtin_cpu_init fills the data that __builtin_cpu_supports reads, so it runs first.
    __builtin_cpu_init();
    return __builtin_cpu_supports("aes") != 0;
#else
    // Off x86 the hardware runs are always skipped.
    return false;
#endif
}

enum class Decryption
{
    Tables,
    Hardware,
};

// Shared by the test-name generator below and by PrintTo, so names and failure messages read the
// same.
const char* name(Decryption decryption)
{
    return decryption == Decryption::Hardware ? "Hardware" : "Tables";
}

// Found by googletest through argument-dependent lookup, so failure output prints the parameter as
// its name rather than as raw bytes.
void PrintTo(Decryption decryption, std::ostream* out)
{
    *out << name(decryption);
}

// Each test of this fixture runs once with the table-driven decryption and
// once with the processor's AES instructions.
class AESDecryption : public testing::TestWithParam<Decryption>
{
protected:
    // The skip comes before the switch, so a skipped hardware run leaves the shared setting
    // unchanged; the ASSERT checks that the setting reads back as requested.
    void SetUp() override
    {
        const bool hardware = GetParam() == Decryption::Hardware;
        if (hardware && !processorHasAes())
            GTEST_SKIP() << "the processor has no AES instructions";
        util::AES::setHardwareAcceleration(hardware);
        ASSERT_EQ(hardware, util::AES::hardwareAcceleration());
    }

    // Later tests in the process, parameterized or not, start with hardware turned on again.
    void TearDown() override { util::AES::setHardwareAcceleration(true); }
};

// The lambda gives the instances the suffixes /Tables and /Hardware.
INSTANTIATE_TEST_SUITE_P(Paths, AESDecryption, testing::Values(Decryption::Tables, Decryption::Hardware),
                         [](const testing::TestParamInfo<Decryption>& info) { return name(info.param); });

TEST_P(AESDecryption, EncryptsFipsSingleBlockVectors)
{
    struct Case
    {
        const char* name;
        const char* key;
        const char* cipher;
    };
    const Case cases[] = {
        {"AES-128", "000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"AES-192", "000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"AES-256", "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         "8ea2b7ca516745bfeafc49904b496089"},
    };
    const Bytes plain = hex("00112233445566778899aabbccddeeff");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // KEYLENGTH_FROM_KEY takes the key length from the key's size: 16, 24 or 32 bytes.
        util::AES aes(hex(c.key), util::KEYLENGTH_FROM_KEY);

        // With a zero IV the first CBC block is the plain block cipher.
        Bytes cipher;
        aes.encrypt(plain, cipher);
        // One block of input gives two blocks of cipher, because the padding always adds at least
        // one byte and here fills a whole block.
        ASSERT_EQ(32u, cipher.size());
        EXPECT_EQ(hex(c.cipher), slice(cipher, 0, 16));

        // The plain block ends in 0xFF, which is no padding count: the block
        // comes back whole, with the result false.
        Bytes decrypted;
        // Only the first cipher block is decrypted, with the padding block left off.
        EXPECT_FALSE(aes.decrypt(hex(c.cipher), decrypted));
        EXPECT_EQ(plain, decrypted);
    }
}

TEST_P(AESDecryption, MatchesNistCbcVectors)
{
    // SP 800-38A F.2.1, F.2.3 and F.2.5. Their IV is folded into the first
    // plain block, so that zero-IV CBC gives the same C1 to C4; C5 is the
    // padding block, which depends only on C4.
    struct Case
    {
        const char* name;
        const char* key;
        const char* cipher;
    };
    const Case cases[] = {
        {"AES-128", "2b7e151628aed2a6abf7158809cf4f3c",
         "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
         "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"
         "8cb82807230e1321d3fae00d18cc2012"},
        {"AES-192", "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
         "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a"
         "571b242012fb7ae07fa9baac3df102e008b0e27988598881d920a9e64f5615cd"
         "612ccd79224b350935d45dd6a98f8176"},
        {"AES-256", "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
         "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
         "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"
         "3f461796d6b0d6b2e0c2a72b4d80e644"},
    };
    Bytes plain = hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    const Bytes iv = hex("000102030405060708090a0b0c0d0e0f");
    // CBC computes C1 = E(P1 xor IV); with a zero IV the cipher computes E(P1'), and P1' = P1 xor
    // IV makes the two equal.
    for (size_t i = 0; i < 16; ++i)
        plain[i] ^= iv[i];

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        util::AES aes(hex(c.key), util::KEYLENGTH_FROM_KEY);
        const Bytes expected = hex(c.cipher);

        Bytes cipher;
        // Four plain blocks give 80 bytes: C1 to C4 and then the padding block.
        aes.encrypt(plain, cipher);
        EXPECT_EQ(expected, cipher);

        Bytes decrypted;
        // True because the recovered padding block ends in 16, which is a valid count; the 16
        // padding bytes are cut off.
        EXPECT_TRUE(aes.decrypt(expected, decrypted));
        EXPECT_EQ(plain, decrypted);
    }
}

TEST_P(AESDecryption, RoundTripsEveryLengthAroundBlockBoundaries)
{
    for (util::KeyLengthBits bits : ALL_KEY_LENGTHS)
    {
        // The key bytes count up from 0x40 and match `bits` in length.
        util::AES aes(sequence(keyBytes(bits), 0x40), bits);
        // Around 128 and 256 the cipher fills whole groups of eight blocks.
        for (size_t length : {0, 1, 15, 16, 17, 31, 32, 33, 111, 112, 127, 128, 255, 256, 1000})
        {
            SCOPED_TRACE("key bytes " + std::to_string(keyBytes(bits)) + ", length " +
                         std::to_string(length));
            const Bytes plain = sequence(length, 7);
            Bytes cipher;
            // Example: length 15 gives 16 bytes, while lengths 0 and 16 give 16 and 32 bytes.
            aes.encrypt(plain, cipher);
            // 1 to 16 padding bytes, never 0.
            EXPECT_EQ((length / 16 + 1) * 16, cipher.size());

            Bytes decrypted;
            EXPECT_TRUE(aes.decrypt(cipher, decrypted));
            EXPECT_EQ(plain, decrypted);
        }
    }
}

TEST(AES, PadsAWholeBlockOfSixteensAfterAlignedInput)
{
    // Thirty-two key bytes, matching the 256-bit length.
    util::AES aes(sequence(32), util::KEYLENGTH_256);
    const Bytes plain = sequence(16, 0x80);
    Bytes cipher;
    aes.encrypt(plain, cipher);
    ASSERT_EQ(32u, cipher.size());

    // The second block must be the sixteens chained to the first block.
    Bytes chained(16, 16);
    // In CBC the second cipher block is E(pad xor C1). cipherOf encrypts `chained` as a lone first
    // block with a zero IV, which computes the same value.
    for (size_t i = 0; i < 16; ++i)
        chained[i] ^= cipher[i];
    EXPECT_EQ(cipherOf(aes, chained), slice(cipher, 16, 32));
}

// Traced: 32 bytes ending in 16 decrypt to 16 bytes and true. A last byte of 17 exceeds one block,
// so the result is false and all 32 bytes are kept. Zero counts as valid and removes nothing.
TEST_P(AESDecryption, DecryptChecksOnlyTheLastPlainByte)
{
    struct Case
    {
        const char* name;
        size_t length;
        uint8_t last;
        bool result;
        size_t kept;
    };
    const Case cases[] = {
        {"zero removes nothing", 32, 0, true, 32},
        {"one removes one byte", 16, 1, true, 15},
        {"sixteen removes a whole block", 32, 16, true, 16},
        {"sixteen in a single block leaves nothing", 16, 16, true, 0},
        {"seventeen fails and keeps everything", 32, 17, false, 32},
        {"0xFF fails and keeps everything", 16, 0xFF, false, 16},
    };
    util::AES aes(sequence(16, 0xA0), util::KEYLENGTH_FROM_KEY);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The other would-be padding bytes differ from the last one: they are not compared.
        Bytes plain = sequence(c.length, 0xC0);
        plain.back() = c.last;

        Bytes decrypted;
        EXPECT_EQ(c.result, aes.decrypt(cipherOf(aes, plain), decrypted));
        EXPECT_EQ(slice(plain, 0, c.kept), decrypted);
    }
}

// Unlike decrypt, a zero count fails here, and on failure the output keeps what the caller put in
// it.
TEST_P(AESDecryption, DecryptPaddedChecksEveryPaddingByte)
{
    struct Case
    {
        const char* name;
        size_t length;
        /// The would-be padding at the end of the plain blocks.
        Bytes tail;
        bool result;
    };
    const Case cases[] = {
        {"one byte of one", 16, {1}, true},
        {"three of three", 16, {3, 3, 3}, true},
        {"a block of sixteens", 32, Bytes(16, 16), true},
        {"zero", 32, {0}, false},
        {"seventeen", 32, Bytes(17, 17), false},
        {"one byte of three differs", 16, {3, 4, 3}, false},
        {"the first of sixteen differs", 32,
         []
         {
             Bytes b(16, 16);
             b[0] = 15;
             return b;
         }(),
         false},
    };
    util::AES aes(sequence(16, 0xA0), util::KEYLENGTH_FROM_KEY);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes plain = sequence(c.length, 0xC0);
        // Overwrites the end of the counting bytes with the tail. "three of three", for example,
        // leaves 13 bytes once it is accepted.
        std::copy(c.tail.begin(), c.tail.end(), plain.end() - static_cast<std::ptrdiff_t>(c.tail.size()));
        const Bytes before = {1, 2, 3};
        Bytes decrypted = before;
        EXPECT_EQ(c.result, aes.decryptPadded(cipherOf(aes, plain), decrypted));
        // On success the last tail byte gives the number of bytes removed; on failure the three
        // bytes placed in the output beforehand must remain.
        EXPECT_EQ(c.result ? slice(plain, 0, c.length - c.tail.back()) : before, decrypted);
    }
    // What encrypt writes, it takes back, at every padding count.
    for (size_t length = 0; length <= 33; ++length)
    {
        // Lengths 0 to 33 give every padding count from 16 down to 1, and most of them twice.
        SCOPED_TRACE(length);
        Bytes cipher;
        aes.encrypt(sequence(length), cipher);
        Bytes decrypted;
        EXPECT_TRUE(aes.decryptPadded(cipher, decrypted));
        EXPECT_EQ(sequence(length), decrypted);
    }
}

TEST_P(AESDecryption, DecryptRefusesEmptyOrMisalignedInputWithoutTouchingTheOutput)
{
    struct Case
    {
        const char* name;
        size_t length;
    };
    const Case cases[] = {
        {"empty", 0},
        {"one byte", 1},
        {"one short of a block", 15},
        {"one past a block", 17},
        {"two blocks less one", 31},
    };
    util::AES aes(sequence(24), util::KEYLENGTH_192);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Bytes before = {1, 2, 3};
        Bytes output = before;
        // None of these lengths is a positive multiple of 16; decrypt returns false before it
        // writes anything.
        EXPECT_FALSE(aes.decrypt(sequence(c.length), output));
        EXPECT_EQ(before, output);
    }
}

TEST_P(AESDecryption, DecryptOfArbitraryBytesStaysWithinTheInput)
{
    // Foreign or corrupt files decrypt to garbage: any result is fine as long
    // as no more than the padding limit is cut and nothing is read past the end.
    std::mt19937 random(12345);
    // The fixed seed makes the random inputs the same on every run.
    util::AES aes(sequence(32, 3), util::KEYLENGTH_FROM_KEY);
    for (size_t length = 0; length <= 96; ++length)
    {
        SCOPED_TRACE(length);
        Bytes input(length);
        for (uint8_t& b : input)
            b = uint8_t(random());
        Bytes output;
        const bool ok = aes.decrypt(input, output);
        // Empty or misaligned input fails and leaves the output as it was, which is empty here.
        if (length == 0 || length % 16 != 0)
        {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(output.empty());
        }
        else
        {
            // For aligned input, success removes at most one block (16 bytes); a false result
            // keeps every byte.
            EXPECT_GE(output.size(), length - (ok ? 16 : 0));
            EXPECT_LE(output.size(), length);
        }
    }
}

TEST_P(AESDecryption, SameKeyGivesSameCipherAcrossObjectsAndCopies)
{
    const Bytes key = sequence(32, 9);
    const Bytes plain = sequence(50, 1);
    Bytes first, second, third;
    util::AES a(key, util::KEYLENGTH_FROM_KEY);
    a.encrypt(plain, first);
    // a and b differ only in how the key length is given, so their ciphers must match.
    util::AES b(key, util::KEYLENGTH_256);
    b.encrypt(plain, second);
    EXPECT_EQ(first, second);

    // A copy keeps the shared implementation alive after the original is gone.
    util::AES* original = new util::AES(key, util::KEYLENGTH_FROM_KEY);
    util::AES copy(*original);
    delete original;
    copy.encrypt(plain, third);
    EXPECT_EQ(first, third);

    util::AES assigned(sequence(16), util::KEYLENGTH_128);
    // Assignment replaces the 128-bit key with the copy's 256-bit key, which is why the cipher
    // `third` decrypts.
    assigned = copy;
    Bytes decrypted;
    EXPECT_TRUE(assigned.decrypt(third, decrypted));
    EXPECT_EQ(plain, decrypted);
}

// Not parameterized, because it flips the shared setting between two calls on the same object.
TEST(AES, HardwareAndTableDecryptionAgreeOnEveryBlockCount)
{
    if (!processorHasAes())
        GTEST_SKIP() << "the processor has no AES instructions";
    std::mt19937 random(777);
    for (util::KeyLengthBits bits : ALL_KEY_LENGTHS)
    {
        Bytes key(keyBytes(bits));
        for (uint8_t& b : key)
            b = uint8_t(random());
        // Built with the tables chosen: the hardware schedule exists all the same.
        util::AES::setHardwareAcceleration(false);
        const util::AES aes(key, bits);
        for (size_t blocks = 1; blocks <= 40; ++blocks)
        {
            SCOPED_TRACE("key bytes " + std::to_string(keyBytes(bits)) + ", blocks " +
                         std::to_string(blocks));
            // Odd counts are arbitrary bytes, which mostly fail the padding
            // check; even ones a real cipher, which passes it.
            Bytes input(16 * blocks);
            // The fixed seed makes both the key and the input repeatable.
            for (uint8_t& b : input)
                b = uint8_t(random());
            // With even counts, 16 * blocks - 5 bytes take 5 padding bytes and fill exactly 16 *
            // blocks bytes; for 2 blocks, 27 bytes plus 5 make 32. slice copies the bytes first,
            // so overwriting input is fine.
            if (blocks % 2 == 0)
                aes.encrypt(slice(input, 0, input.size() - 5), input);

            Bytes tables, hardware;
            util::AES::setHardwareAcceleration(false);
            const bool tablesResult = aes.decrypt(input, tables);
            util::AES::setHardwareAcceleration(true);
            const bool hardwareResult = aes.decrypt(input, hardware);
            EXPECT_EQ(tablesResult, hardwareResult);
            EXPECT_EQ(tables, hardware);
        }
    }
    // Puts back the default that the other tests expect.
    util::AES::setHardwareAcceleration(true);
}

TEST(AES, DifferentKeysGiveDifferentCiphers)
{
    const Bytes plain = sequence(40);
    Bytes first, second;
    util::AES(sequence(16, 0), util::KEYLENGTH_128).encrypt(plain, first);
    util::AES(sequence(16, 1), util::KEYLENGTH_128).encrypt(plain, second);
    EXPECT_NE(first, second);
}

TEST(AES, RejectsKeysThatDoNotFitTheKeyLength)
{
    struct Case
    {
        const char* name;
        size_t keySize;
        // Kept as an int so that values outside the enumeration, such as 4 and -1, can be cast in.
        int bits;
        const char* message;
    };
    const Case cases[] = {
        {"20 bytes from key", 20, util::KEYLENGTH_FROM_KEY,
         "Key length (20) is not either 16, 24 or 32 octets"},
        {"empty key from key", 0, util::KEYLENGTH_FROM_KEY,
         "Key length (0) is not either 16, 24 or 32 octets"},
        {"33 bytes from key", 33, util::KEYLENGTH_FROM_KEY,
         "Key length (33) is not either 16, 24 or 32 octets"},
        {"32 bytes as 128 bits", 32, util::KEYLENGTH_128,
         "Invalid key length for derypter: 32, expected: 16"},
        {"16 bytes as 192 bits", 16, util::KEYLENGTH_192,
         "Invalid key length for derypter: 16, expected: 24"},
        {"24 bytes as 256 bits", 24, util::KEYLENGTH_256,
         "Invalid key length for derypter: 24, expected: 32"},
        {"value 4", 16, 4, "Unexpected KeyLengthBits value"},
        {"value -1", 16, -1, "Unexpected KeyLengthBits value"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        try
        {
            util::AES aes(sequence(c.keySize), static_cast<util::KeyLengthBits>(c.bits));
            // Reached only when the constructor did not throw.
            ADD_FAILURE() << "no exception";
        }
        catch (const lang::Exception& e)
        {
            // The messages are compared in full, character for character.
            EXPECT_STREQ(c.message, e.what());
        }
    }
}

} // namespace
