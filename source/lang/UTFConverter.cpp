/*
 * Implements UTFConverter's per-code-point decode and encode by switching on the stored encoding
 * and calling byte-level helpers. read16/write16 and read32/write32 handle byte order, and the
 * UTF-8 and UTF-16 helpers build or split multi-unit sequences. Each call reports the bytes it
 * used through consumed or written. It returns false when the input is too short or the value does
 * not fit. The constructor resolves the UTF16 choice to a fixed byte order once.
 */
#include "lang/UTFConverter.h"

#include <cstddef>

namespace lang
{

namespace
{

uint32_t read16(const uint8_t* p, bool bigEndian)
{
    // Example: the bytes 0x12 0x34 read as 0x1234 big-endian and as 0x3412 little-endian.
    return bigEndian ? (uint32_t(p[0]) << 8) | p[1] : (uint32_t(p[1]) << 8) | p[0];
}

void write16(uint8_t* p, uint32_t unit, bool bigEndian)
{
    p[bigEndian ? 0 : 1] = uint8_t(unit >> 8);
    p[bigEndian ? 1 : 0] = uint8_t(unit);
}

uint32_t read32(const uint8_t* p, bool bigEndian)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= uint32_t(p[bigEndian ? i : 3 - i]) << (8 * (3 - i));
    return value;
}

void write32(uint8_t* p, uint32_t value, bool bigEndian)
{
    for (int i = 0; i < 4; ++i)
        p[bigEndian ? i : 3 - i] = uint8_t(value >> (8 * (3 - i)));
}

bool decodeUTF8(const uint8_t* begin, std::ptrdiff_t size, int* consumed, int32_t* codePoint)
{
    *consumed = 0;
    if (size < 1)
        return false;
    *consumed = 1;
    uint32_t lead = begin[0];
    if (lead < 0x80)
    {
        *codePoint = int32_t(lead);
        return true;
    }
    int length;
    uint32_t value;
    // Bytes 0x80 to 0xBF are continuation bytes, and 0xF8 and up have no length here. Both fail
    // with consumed left at 1.
    if (lead < 0xC0 || lead >= 0xF8)
        return false;
    else if (lead < 0xE0)
        length = 2, value = lead & 0x1F;
    else if (lead < 0xF0)
        length = 3, value = lead & 0x0F;
    else
        length = 4, value = lead & 0x07;
    if (size < length)
        return false;
    // Continuation bytes are not checked for their marker bits; only their low six bits are kept.
    // Example: E2 82 AC gives 2, then 130, then 0x20AC.
    for (int i = 1; i < length; ++i)
        value = (value << 6) | (begin[i] & 0x3F);
    *consumed = length;
    *codePoint = int32_t(value);
    return true;
}

bool encodeUTF8(uint8_t* begin, std::ptrdiff_t size, int* written, uint32_t value)
{
    int length;
    if (value < 0x80)
        length = 1;
    else if (value < 0x800)
        length = 2;
    else if (value < 0x10000)
        length = 3;
    else if (value < 0x200000)
        length = 4;
    else
        return false;
    if (size < length)
        return false;
    if (length == 1)
    {
        begin[0] = uint8_t(value);
    }
    else
    {
        // The table is indexed by length, so entries 0 and 1 are unused.
        static const uint8_t leadMarks[] = {0, 0, 0xC0, 0xE0, 0xF0};
        // Continuation bytes are filled from last to first, shifting six bits off each time. The
        // bits that remain go into the lead byte: 0x20AC becomes E2 82 AC.
        for (int i = length - 1; i > 0; --i, value >>= 6)
            begin[i] = uint8_t(0x80 | (value & 0x3F));
        begin[0] = uint8_t(leadMarks[length] | value);
    }
    *written = length;
    return true;
}

bool decodeUTF16(const uint8_t* begin, std::ptrdiff_t size, bool bigEndian, int* consumed, int32_t* codePoint)
{
    *consumed = 0;
    if (size < 2)
        return false;
    *consumed = 2;
    uint32_t first = read16(begin, bigEndian);
    // Any unit outside the high-surrogate range, including a lone low surrogate, is taken as the
    // code point itself.
    if (first < 0xD800 || first > 0xDBFF)
    {
        *codePoint = int32_t(first);
        return true;
    }
    // A high surrogate with no second unit fails with consumed set to 2.
    if (size < 4)
        return false;
    uint32_t second = read16(begin + 2, bigEndian);
    *consumed = 4;
    *codePoint = int32_t(0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
    return true;
}

bool encodeUTF16(uint8_t* begin, std::ptrdiff_t size, bool bigEndian, int* written, uint32_t value)
{
    // Above U+10FFFF the high unit would overflow 16 bits: refuse instead of
    // writing a corrupt pair.
    if (value > 0x10FFFF)
        return false;
    if (value < 0x10000)
    {
        if (size < 2)
            return false;
        write16(begin, value, bigEndian);
        *written = 2;
        return true;
    }
    if (size < 4)
        return false;
    // 0xD7C0 is 0xD800 minus 0x10000 >> 10, so the subtraction of 0x10000 is folded in. Example:
    // 0x1F600 >> 10 = 0x7D, which gives 0xD83D.
    write16(begin, (value >> 10) + 0xD7C0, bigEndian);
    write16(begin + 2, (value & 0x3FF) | 0xDC00, bigEndian);
    *written = 4;
    return true;
}

} // namespace

UTFConverter::UTFConverter(Encoding encoding) : encoding(encoding)
{
    // Without __BYTE_ORDER__ the build falls back to little-endian.
    if (encoding == UTF16)
    {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        this->encoding = UTF16BE;
#else
        this->encoding = UTF16LE;
#endif
    }
}

bool UTFConverter::decode(const uint8_t* begin, const uint8_t* end, int* consumed, int32_t* codePoint)
{
    std::ptrdiff_t size = end - begin;
    switch (encoding)
    {
    // Every byte is accepted as a code point here, including bytes of 0x80 and above.
    case ASCII:
        *consumed = 0;
        if (size < 1)
            return false;
        *consumed = 1;
        *codePoint = begin[0];
        return true;
    case UTF8:
        return decodeUTF8(begin, size, consumed, codePoint);
    case UTF16BE:
    case UTF16LE:
        return decodeUTF16(begin, size, encoding == UTF16BE, consumed, codePoint);
    case UTF32BE:
    case UTF32LE:
        *consumed = 0;
        if (size < 4)
            return false;
        *consumed = 4;
        *codePoint = int32_t(read32(begin, encoding == UTF32BE));
        return true;
    default:
        *consumed = 0;
        // An encoding outside the table decodes nothing and consumes nothing.
        return false;
    }
}

bool UTFConverter::encode(uint8_t* begin, uint8_t* end, int* written, int32_t codePoint)
{
    std::ptrdiff_t size = end - begin;
    // Compared unsigned, so negative code points fall out as too large.
    uint32_t value = uint32_t(codePoint);
    *written = 0;
    switch (encoding)
    {
    case ASCII:
        if (value >= 0x80 || size < 1)
            return false;
        begin[0] = uint8_t(value);
        *written = 1;
        return true;
    case UTF8:
        return encodeUTF8(begin, size, written, value);
    case UTF16BE:
    case UTF16LE:
        return encodeUTF16(begin, size, encoding == UTF16BE, written, value);
    case UTF32BE:
    case UTF32LE:
        // Any 32-bit value is written; there is no range check for UTF-32.
        if (size < 4)
            return false;
        write32(begin, value, encoding == UTF32BE);
        *written = 4;
        return true;
    default:
        return false;
    }
}

} // namespace lang
