#pragma once

#include "lang/Ptr.h"

#include <cstdint>
#include <vector>

namespace util
{

/// Selects the AES key size. The underlying type is fixed so that any
/// integer converts to it and is rejected by the constructor, not by the
/// compiler.
enum KeyLengthBits : int
{
    KEYLENGTH_FROM_KEY = 0, ///< 16, 24 or 32 bytes, as the key is long
    KEYLENGTH_128 = 1,
    KEYLENGTH_192 = 2,
    KEYLENGTH_256 = 3,
};

/// AES in CBC mode with an all-zero initialisation vector and padding of n
/// bytes of value n. Copies share one implementation object; one object and
/// its copies may be used from several threads once constructed.
class AES
{
public:
    /// Throws lang::Exception when the key length does not fit `bits`.
    AES(const std::vector<uint8_t>& key, KeyLengthBits bits);
    AES(const AES& other);
    AES& operator=(const AES& other);
    ~AES();

    /// The output becomes the input padded to the next multiple of 16
    /// (always 1 to 16 bytes added), encrypted.
    void encrypt(const std::vector<uint8_t>& input, std::vector<uint8_t>& output) const;

    /// False, with the output untouched, when the input is empty or not a
    /// multiple of 16; false, with all decrypted bytes kept, when the last
    /// plain byte is above 16. Otherwise true, with that many bytes removed.
    bool decrypt(const std::vector<uint8_t>& input, std::vector<uint8_t>& output) const;

    /// As decrypt, but true only when every padding byte is the count, 1 to
    /// 16, as encrypt writes it; false leaves the output untouched. A wrong
    /// key passes the last-byte check about once in fifteen, this one about
    /// once in 250.
    bool decryptPadded(const std::vector<uint8_t>& input, std::vector<uint8_t>& output) const;

    /// Whether decryption may use the processor's AES instructions where it
    /// has them (the default). Process-wide, for tests and measurements; call
    /// it while no other thread is decrypting.
    static void setHardwareAcceleration(bool enabled);

    /// True when decryption uses the processor's AES instructions.
    static bool hardwareAcceleration();

    class Impl;

private:
    /// Every block of `input`, a whole number of blocks, padding included.
    void decryptBlocks(const std::vector<uint8_t>& input, std::vector<uint8_t>& output) const;

    lang::Ptr<Impl> impl;
};

} // namespace util
