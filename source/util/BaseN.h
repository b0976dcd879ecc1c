#pragma once

#include <string>

/// Process-wide text encoding of bytes with 4 bits per symbol. The alphabet
/// is "0123456789ABCDEF" until `setAlphabet` replaces it.
class BaseN
{
public:
    /// Replaces the alphabet, which must have exactly 16 symbols (otherwise
    /// throws lang::Exception and keeps the old one); returns the stored
    /// alphabet. Not while another thread encodes or decodes.
    static std::string setAlphabet(const std::string& alphabet);

    /// Two symbols per byte, high half first.
    static std::string encode(const std::string& bytes);

    /// Skips CR, LF and blanks; "=" ends a group early. Throws
    /// lang::Exception on a character outside the alphabet.
    static std::string decode(const std::string& text);
};
