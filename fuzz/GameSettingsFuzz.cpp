// libFuzzer target for write_game's settings reader: the input is a game.txt.
// What it accepts is written as config.lua and run as Lua, as the game reads
// it: every text must read back byte for byte, so no value can become code.

#include "writegame/GameSettings.h"

#include "io/ByteArrayInputStream.h"
#include "lang/Exception.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    writegame::GameSettings settings;
    try
    {
        settings = writegame::GameSettings::parse(text, "game.txt");
    }
    catch (const lang::Exception&)
    {
        return 0;
    }
    const std::string config = settings.configText(std::string(64, 'a'), std::string(64, 'b'));
    lua::LuaState state;
    lua::LuaTable table(&state);
    io::ByteArrayInputStream in(config.data(), static_cast<int>(config.size()));
    table.load(in);
    for (const char* key : {"name", "publisher", "product", "scriptPath", "deviceModel"})
        if (!settings.get(key).empty() && (!table.isString(key) || table.getString(key) != settings.get(key)))
            std::abort();
    return 0;
}
