/*
 * Converts between UTF-8, UTF-16 and UTF-32 strings one code point at a time with UTFConverter.
 * decodeUtf8 is the shared UTF-8 reader and appendUtf8 the shared UTF-8 writer. Undecodable input
 * is skipped, and code points that the target encoder refuses are dropped.
 */
#include "lang/UTF.h"

#include "lang/UTFConverter.h"

#include <cstring>

namespace lang
{

namespace
{

// Calls `onCodePoint` for each code point of the UTF-8 text; bytes that do
// not decode are dropped one at a time.
template <class F>
void decodeUtf8(const std::string& text, F onCodePoint)
{
    UTFConverter utf8(UTFConverter::UTF8);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text.data());
    const uint8_t* end = p + text.size();
    while (p < end)
    {
        int consumed = 0;
        int32_t codePoint = 0;
        if (!utf8.decode(p, end, &consumed, &codePoint))
        {
            // Skipping a single byte lets a bad lead byte or a cut-off sequence resume at the very
            // next byte.
            ++p;
            continue;
        }
        p += consumed;
        onCodePoint(codePoint);
    }
}

void appendUtf8(std::string& out, UTFConverter& utf8, int32_t codePoint)
{
    uint8_t buffer[4];
    int written = 0;
    if (utf8.encode(buffer, buffer + sizeof(buffer), &written, codePoint))
        out.append(reinterpret_cast<const char*>(buffer), size_t(written));
}

} // namespace

std::u16string utf8ToUtf16(const std::string& text)
{
    UTFConverter utf16(UTFConverter::UTF16);
    std::u16string out;
    decodeUtf8(text, [&](int32_t codePoint) {
        uint8_t buffer[4];
        int written = 0;
        if (!utf16.encode(buffer, buffer + sizeof(buffer), &written, codePoint))
            return;
        // The converter writes in machine order, so each two-byte copy is a native unit. A written
        // count of 4 gives a surrogate pair.
        for (int i = 0; i < written; i += 2)
        {
            char16_t unit;
            std::memcpy(&unit, buffer + i, sizeof(unit));
            out.push_back(unit);
        }
    });
    return out;
}

std::string utf16ToUtf8(const std::u16string& text)
{
    UTFConverter utf16(UTFConverter::UTF16);
    UTFConverter utf8(UTFConverter::UTF8);
    std::string out;
    // Reading the units' bytes in machine order matches the UTF16 converter.
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text.data());
    const uint8_t* end = p + text.size() * sizeof(char16_t);
    while (p < end)
    {
        int consumed = 0;
        int32_t codePoint = 0;
        if (!utf16.decode(p, end, &consumed, &codePoint))
        {
            // A high surrogate in the last unit fails to decode and is skipped as one unit.
            p += sizeof(char16_t);
            continue;
        }
        p += consumed;
        appendUtf8(out, utf8, codePoint);
    }
    return out;
}

std::u32string utf8ToUtf32(const std::string& text)
{
    std::u32string out;
    // No range filter is applied here, so every value the decoder yields is kept.
    decodeUtf8(text, [&](int32_t codePoint) { out.push_back(char32_t(codePoint)); });
    return out;
}

std::string utf32ToUtf8(const std::u32string& text)
{
    UTFConverter utf8(UTFConverter::UTF8);
    std::string out;
    for (char32_t element : text)
        appendUtf8(out, utf8, int32_t(element));
    return out;
}

} // namespace lang
