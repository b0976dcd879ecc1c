/*
 * Checks util::sha1 and the incremental util::SHA1 against known digests. Each case goes through
 * the string, pointer-and-count and byte-vector overloads, then through add() in pieces of several
 * sizes followed by finish(), so every entry point must give the same digest. A second test
 * expects the empty-input digest for an empty vector, a null pointer and a negative count.
 */
#include "util/SHA1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// The digest the "empty" case expects; every input that must hash nothing is compared with it as
// well.
const char* const EMPTY_DIGEST = "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709";

// Bytes 1, 8, 15, ... so that values above 0x7F appear.
std::string pattern(size_t size)
{
    std::string bytes(size, '\0');
    // For i = 18 the byte is 18*7+1 = 127, and for i = 19 it is 134, so the 55-byte and longer
    // cases include bytes that are negative as a signed char.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + 1) & 0xFF);
    return bytes;
}

TEST(SHA1, MatchesPublishedDigests)
{
    // 55 bytes leave room for the length in the last block, 56 to 63 do not;
    // 64 is a whole block followed by a padding block.
    struct Case
    {
        const char* name;
        std::string input;
        const char* digest;
    };
    const Case cases[] = {
        {"empty", "", EMPTY_DIGEST},
        {"abc", "abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
        {"FIPS 56-byte message", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
        {"FIPS 112-byte message",
         "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmno"
         "pqrst"
         "nopqrstu",
         "A49B2446A02C645BF419F995B67091253A04A259"},
        {"55 a", std::string(55, 'a'), "C1C8BBDC22796E28C0E15163D20899B65621D65A"},
        {"56 a", std::string(56, 'a'), "C2DB330F6083854C99D4B5BFB6E8F29F201BE699"},
        {"63 a", std::string(63, 'a'), "03F09F5B158A7A8CDAD920BDDC29B81C18A551F5"},
        {"64 a", std::string(64, 'a'), "0098BA824B5C16427BD7A1122A5A442A25EC644D"},
        {"55 high bytes", pattern(55), "04BB34AEF4880B625E6B1564A014ABD25FC02BFE"},
        {"56 high bytes", pattern(56), "83B9FCB6D3E3B20F376AB989A1B6353BCC6C0F44"},
        {"63 high bytes", pattern(63), "AB15090E8DBE512F3733350F9623AB11F9B5165B"},
        {"64 high bytes", pattern(64), "54305EE7E4C7BC5A96AFC6D1994FC52D9BCB665F"},
        {"65 high bytes", pattern(65), "5985422A25357371EBD2A7F6ECD7EEBED43DB42C"},
        {"million a", std::string(1000000, 'a'), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.digest, util::sha1(c.input));
        // The count is an int32_t here; even the million-byte case is far inside its range.
        EXPECT_EQ(c.digest, util::sha1(c.input.data(), int32_t(c.input.size())));
        EXPECT_EQ(c.digest, util::sha1(std::vector<uint8_t>(c.input.begin(), c.input.end())));
        // In pieces that cross the 64-byte blocks at every offset.
        for (size_t piece : {size_t(1), size_t(7), size_t(63), size_t(64), size_t(65), size_t(4096)})
        {
            util::SHA1 hash;
            // The last piece is cut to what remains: 55 bytes in pieces of 7 end with a piece of
            // 55 - 49 = 6, and piece 4096 hands most inputs over in a single add().
            for (size_t at = 0; at < c.input.size(); at += piece)
                hash.add(c.input.data() + at, std::min(piece, c.input.size() - at));
            // The piece size is streamed into the failure message, so a mismatch shows which split
            // broke the digest.
            EXPECT_EQ(c.digest, hash.finish()) << piece;
        }
    }
}

TEST(SHA1, DigestsNothingForNullOrNegativeCount)
{
    EXPECT_EQ(EMPTY_DIGEST, util::sha1(std::vector<uint8_t>()));
    EXPECT_EQ(EMPTY_DIGEST, util::sha1(nullptr, 0));
    // A count of -1 must hash nothing at all, not the bytes of "abc".
    EXPECT_EQ(EMPTY_DIGEST, util::sha1("abc", -1));
    // A null pointer with a positive count is also expected to give the empty digest, so the
    // pointer is never read whatever the count says.
    EXPECT_EQ(EMPTY_DIGEST, util::sha1(nullptr, 5));
}

} // namespace
