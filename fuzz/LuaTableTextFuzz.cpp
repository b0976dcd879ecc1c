// libFuzzer target for the Lua table text reader: the input is a saved table
// file, read with lua::LuaTable::load (precompiled chunks are refused there).
// What it read is written back and read once more, so the writer meets every
// table a file can make. A table text is a Lua chunk, which may loop or
// allocate by design: each input gets its own bounded interpreter.

#include "BoundedLua.h"

#include "io/ByteArrayInputStream.h"
#include "io/ByteArrayOutputStream.h"
#include "lang/Exception.h"
#include "lua/LuaTable.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{

void load(fuzz::BoundedLua& lua, lua::LuaTable& table, const void* data, int size)
{
    io::ByteArrayInputStream in(data, size);
    lua.limitInstructions();
    table.load(in);
}

void run(const uint8_t* data, size_t size)
{
    fuzz::BoundedLua lua;
    lua::LuaTable table(lua.get());
    try
    {
        load(lua, table, data, static_cast<int>(size));
    }
    catch (const lang::Exception&)
    {
        // Compile errors, refused bytecode and errors of the chunk; what it
        // assigned before an error stays and is written below.
    }
    try
    {
        io::ByteArrayOutputStream out;
        table.write(out, 0, false);
        lua::LuaTable again(lua.get());
        const std::vector<uint8_t>& text = out.getBytes();
        load(lua, again, text.data(), static_cast<int>(text.size()));
    }
    catch (const lang::Exception&)
    {
        // Cycles, too deep nesting and the interpreter's limits.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    run(data, size);
    return 0;
}
