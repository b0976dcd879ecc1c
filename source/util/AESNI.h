#pragma once

#include <cstddef>
#include <cstdint>

// AES decryption with the x86 AES instructions, for util::AES. Round keys
// here are 16 bytes each in the cipher's byte order.
namespace util
{
namespace aesni
{

/// True when the processor has the AES instructions; false on other
/// architectures.
bool supported();

/// Fills `decKeys` with the `rounds` + 1 round keys of the equivalent inverse
/// cipher built from the encryption round keys `encKeys`. Only when supported().
void expandDecryptionKey(const uint8_t* encKeys, int rounds, uint8_t* decKeys);

/// Decrypts `blocks` whole blocks of `in` into `out` in CBC mode with an
/// all-zero initialisation vector. `rounds` is 10, 12 or 14. Only when supported().
void decryptCbc(const uint8_t* decKeys, int rounds, const uint8_t* in, uint8_t* out, size_t blocks);

} // namespace aesni
} // namespace util
