// libFuzzer target for the files write_game reads back from a game folder and
// its sources: the first byte picks the reader, the rest is the file.
//   'R'  the record .write_game: what it takes, written again, reads the same
//   'K'  the key file game.keys: what it takes are keys, and its own text
//        gives them back
//   'C'  an earlier config.lua, run for its keys within its bounds

#include "writegame/FolderKeys.h"
#include "writegame/FolderRecord.h"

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
        default:
            break;
        }
    }
    catch (const lang::Exception&)
    {
    }
    return 0;
}
