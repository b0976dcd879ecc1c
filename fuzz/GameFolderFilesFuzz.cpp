// libFuzzer target for the files write_game reads back from a game folder and
// its sources: the first byte picks the reader, the rest is the file.
//   'R'  the record .write_game: what it takes, written again, reads the same
//   'K'  the key file game.keys: what it takes are keys, and its own text
//        gives them back
//   'C'  an earlier config.lua, run for its keys within its bounds
//   'N'  a name as write_game prints it: no control byte nor bidirectional
//        control gets through, and what it prints is well-formed UTF-8

#include "writegame/FolderKeys.h"
#include "writegame/FolderRecord.h"
#include "writegame/PrintableText.h"

#include "lang/Exception.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

void record(const std::string& text)
{
    const writegame::FolderRecord read = writegame::FolderRecord::parse(text, "record");
    const std::string written = read.text();
    if (writegame::FolderRecord::parse(written, "record").text() != written)
        std::abort();
}

void keysOf(const writegame::FolderKeys& keys)
{
    if (!writegame::FolderKeys::isKey(keys.scriptKey) || !writegame::FolderKeys::isKey(keys.saveKey))
        std::abort();
}

/// Whether `text` is well-formed UTF-8 without control characters (C0,
/// DEL, C1, the bidirectional embeddings, overrides and isolates), as a
/// terminal may show it.
bool printable(const std::string& text)
{
    for (size_t i = 0; i < text.size();)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f)
            return false;
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        const size_t length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 ? 2 : 0;
        if (length == 0 || c > 0xf4 || i + length > text.size())
            return false;
        uint32_t point = c & (0x7f >> length);
        for (size_t k = 1; k < length; ++k)
        {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80)
                return false;
            point = point << 6 | (next & 0x3f);
        }
        const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < least[length] || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff) ||
            (point >= 0x80 && point <= 0x9f) || (point >= 0x202a && point <= 0x202e) ||
            (point >= 0x2066 && point <= 0x2069))
            return false;
        i += length;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > writegame::FolderKeys::MAX_CONFIG_BYTES)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    try
    {
        switch (data[0])
        {
        case 'R':
            record(text);
            break;
        case 'K':
        {
            const writegame::FolderKeys keys = writegame::FolderKeys::parse(text, "game.keys");
            keysOf(keys);
            if (!writegame::FolderKeys::parse(keys.fileText(), "game.keys").sameAs(keys))
                std::abort();
            break;
        }
        case 'C':
            keysOf(writegame::FolderKeys::fromConfig(text, "config.lua"));
            break;
        case 'N':
            if (!printable(writegame::PrintableText::of(text)))
                std::abort();
            break;
        default:
            break;
        }
    }
    catch (const lang::Exception&)
    {
    }
    return 0;
}
