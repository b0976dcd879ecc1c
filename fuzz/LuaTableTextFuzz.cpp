// libFuzzer target for the Lua table text: the input is a table text file,
// read with lua::LuaTable::load (precompiled chunks are refused there) and
// with lua::LuaTableReader. What Lua read is written back and read once more
// by both, so the writer meets every table a file can make; the reader must
// take whatever the writer wrote, whole, as Lua does. Run as a Lua chunk the
// text may loop or allocate by design: each input gets its own bounded
// interpreter.
//
// Each step is linear in the strings and the text: a text near the reader's
// 8 MiB took up to a second to write and read twice in this build, and many
// times that on a busy machine. The strings (the interpreter's memory) and
// the text written back are bounded well below that, so that every input
// stays far inside the time-out; the reader's own bounds are the savedtable
// target's.

#include "BoundedLua.h"

#include "io/ByteArrayInputStream.h"
#include "io/ByteArrayOutputStream.h"
#include "lang/Exception.h"
#include "lua/LuaStackGuard.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"
#include "lua/LuaTableReader.h"
#include "lua/LuaTableWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

const size_t MEMORY_LIMIT = size_t(1) << 20;
const size_t TEXT_LIMIT = size_t(512) << 10;

/// What lua::LuaTable::write writes. A table whose text would pass
/// TEXT_LIMIT throws first: the same writer with that byte bound stops there.
std::vector<uint8_t> write(lua::LuaState* state, const lua::LuaTable& table)
{
    {
        lua::LuaStackGuard guard(state);
        state->push(table);
        lua::LuaTableWriter(state).write(-1, 0, false, lua::LuaTable::MAX_WRITE_DEPTH, TEXT_LIMIT,
                                         lua::LuaTableReader::MAX_ENTRIES);
    }
    io::ByteArrayOutputStream out;
    table.write(out, 0, false);
    return out.getBytes();
}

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
        text = write(lua.get(), table);
    }
    catch (const lang::Exception&)
    {
        // TEXT_LIMIT, the writer's own bounds and the interpreter's limits.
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
    fuzz::BoundedLua lua(MEMORY_LIMIT);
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
