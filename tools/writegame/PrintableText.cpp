#include "writegame/PrintableText.h"

#include <cstddef>

namespace writegame
{

namespace
{

// The well-formed UTF-8 sequences of two or more bytes by their lead
// byte: the range of the second byte rules out overlong forms, surrogates
// and code points past U+10FFFF; every later byte is 0x80 to 0xBF.
struct Lead
{
    unsigned char first;
    unsigned char last;
    size_t length;
    unsigned char low;
    unsigned char high;
};

const Lead LEADS[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};

// The length of the well-formed sequence at `at`, or 0.
size_t sequenceAt(const std::string& text, size_t at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    for (const Lead& lead : LEADS)
    {
        if (byte(0) < lead.first || byte(0) > lead.last)
            continue;
        if (text.size() - at < lead.length || byte(1) < lead.low || byte(1) > lead.high)
            return 0;
        for (size_t i = 2; i < lead.length; ++i)
            if (byte(i) < 0x80 || byte(i) > 0xBF)
                return 0;
        return lead.length;
    }
    return 0;
}

void appendEscaped(std::string& out, unsigned char byte)
{
    static const char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 0xF];
}

} // namespace

std::string PrintableText::of(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();)
    {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x20 && byte < 0x7F)
        {
            out += text[at++];
            continue;
        }
        if (byte < 0x80)
        {
            if (byte == '\n')
                out += "\\n";
            else if (byte == '\r')
                out += "\\r";
            else if (byte == '\t')
                out += "\\t";
            else
                appendEscaped(out, byte);
            ++at;
            continue;
        }
        const size_t length = sequenceAt(text, at);
        // U+0080 to U+009F: terminals that read UTF-8 take them as controls
        // too (U+009B starts a control sequence as ESC [ does).
        const bool control = length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
        // U+202A to U+202E and U+2066 to U+2069: the embeddings, overrides
        // and isolates reorder what follows them on the line.
        const auto second = length == 3 ? static_cast<unsigned char>(text[at + 1]) : 0;
        const auto third = length == 3 ? static_cast<unsigned char>(text[at + 2]) : 0;
        const bool bidi = byte == 0xE2 && ((second == 0x80 && third >= 0xAA && third <= 0xAE) ||
                                           (second == 0x81 && third >= 0xA6 && third <= 0xA9));
        if (length == 0 || control || bidi)
        {
            // One byte at a time: what follows a broken sequence may be well-formed.
            const size_t end = length == 0 ? at + 1 : at + length;
            for (; at < end; ++at)
                appendEscaped(out, static_cast<unsigned char>(text[at]));
            continue;
        }
        out.append(text, at, length);
        at += length;
    }
    return out;
}

} // namespace writegame
