#include "util/BaseN.h"

#include "lang/Exception.h"
#include "lang/Format.h"

#include <cstdint>

namespace
{

const int SYMBOLS = 16;

struct Alphabet
{
    std::string symbols;
    // Index of each byte value in `symbols`, or -1.
    int32_t reverse[256];

    void set(const std::string& alphabet)
    {
        symbols = alphabet;
        for (int i = 0; i < 256; ++i)
            reverse[i] = -1;
        for (int i = 0; i < SYMBOLS; ++i)
            reverse[static_cast<unsigned char>(symbols[i])] = i;
    }
};

// A function-local default rather than a static initialiser: it is in place
// before the first use from any other file's initialiser, and cannot be
// dropped by the linker.
Alphabet& alphabet()
{
    static Alphabet instance = []
    {
        Alphabet a;
        a.set("0123456789ABCDEF");
        return a;
    }();
    return instance;
}

} // namespace

std::string BaseN::setAlphabet(const std::string& symbols)
{
    if (symbols.size() != SYMBOLS)
        throw lang::Exception(lang::Format("BaseN::setAlphabet: Alphabet has {0} symbols, expected: {1}",
                                           symbols.size(), SYMBOLS));
    Alphabet& a = alphabet();
    a.set(symbols);
    return a.symbols;
}

std::string BaseN::encode(const std::string& bytes)
{
    const std::string& symbols = alphabet().symbols;
    std::string text;
    text.reserve(bytes.size() * 2);
    for (char c : bytes)
    {
        const unsigned char b = static_cast<unsigned char>(c);
        text += symbols[b >> 4];
        text += symbols[b & 0x0F];
    }
    return text;
}

std::string BaseN::decode(const std::string& text)
{
    const Alphabet& a = alphabet();
    std::string bytes;
    bytes.reserve(text.size() / 2);
    int value = 0;
    int count = 0;
    for (char c : text)
    {
        if (c == '\r' || c == '\n' || c == ' ')
            continue;
        if (c != '=')
        {
            const unsigned char b = static_cast<unsigned char>(c);
            const int32_t digit = a.reverse[b];
            if (digit < 0)
                throw lang::Exception(lang::Format("BaseN::decode: Bad character in input: {0}", int(b)));
            value = (value << 4) | digit;
            ++count;
        }
        // A group of one symbol, closed by "=", holds no whole byte.
        if (count == 2)
            bytes += static_cast<char>(value);
        if (count == 2 || c == '=')
        {
            value = 0;
            count = 0;
        }
    }
    return bytes;
}
