// libFuzzer target for the Lua table text: the input is a table text file,
// read with lua::LuaTable::load (precompiled chunks are refused there) and
// with lua::LuaTableReader. What Lua read is written back and read once more
// by both, so the writer meets every table a file can make; the reader must
// take whatever the writer wrote, whole, as Lua does. Run as a Lua chunk the
// text may loop or allocate by design: each input gets its own bounded
// interpreter.

#include "BoundedLua.h"

#include "io/ByteArrayInputStream.h"
#include "io/ByteArrayOutputStream.h"
#include "lang/Exception.h"
#include "lua/LuaTable.h"
#include "lua/LuaTableReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

void load(fuzz::BoundedLua& lua, lua::LuaTable& table, const void* data, int size)
{
    io::ByteArrayInputStream in(data, size);
    lua.limitInstructions();
    table.load(in);
}

void run(fuzz::BoundedLua& lua, const uint8_t* data, size_t size)
{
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
        lua::LuaTable read(lua.get());
        lua::LuaTableReader(lua.get()).read(reinterpret_cast<const char*>(data), size, read);
    }
    catch (const lang::Exception&)
    {
        // The interpreter's memory cap.
    }
    std::vector<uint8_t> text;
    try
    {
        io::ByteArrayOutputStream out;
        table.write(out, 0, false);
        text = out.getBytes();
    }
    catch (const lang::Exception&)
    {
        // The reader's bounds and the interpreter's limits.
        return;
    }
    lua::LuaTable byReader(lua.get());
    try
    {
        lua::LuaTableReader reader(lua.get());
        if (reader.read(reinterpret_cast<const char*>(text.data()), text.size(), byReader) !=
            lua::LuaTableReader::Outcome::READ)
            std::abort();
    }
    catch (const lang::Exception&)
    {
        // The interpreter's memory cap.
        return;
    }
    try
    {
        lua::LuaTable again(lua.get());
        load(lua, again, text.data(), static_cast<int>(text.size()));
        if (again.size() != byReader.size())
            std::abort();
    }
    catch (const lang::Exception&)
    {
        // The interpreter's limits.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    fuzz::BoundedLua lua;
    try
    {
        run(lua, data, size);
    }
    catch (const lang::Exception&)
    {
        // A table made between the steps above, past the interpreter's
        // memory cap.
    }
    return 0;
}
