// libFuzzer target for the Lua table text reader: the input is a saved table
// file, read with lua::LuaTable::load (precompiled chunks are refused there).
// What it read is written back and read once more, so the writer meets every
// table a file can make.
//
// A table text is a Lua chunk, which may loop or allocate by design. Each
// input gets its own interpreter whose work is bounded: a count hook raises
// an error after a million instructions and the allocator refuses to grow
// past 64 MiB. The string methods are hidden, since C functions such as
// string.rep run outside the count hook.

#include "io/ByteArrayInputStream.h"
#include "io/ByteArrayOutputStream.h"
#include "lang/Exception.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

const int INSTRUCTION_LIMIT = 1000000;
const long long MEMORY_LIMIT = 64ll << 20;

struct Budget
{
    lua_Alloc alloc;
    void* data;
    long long used;
};

void* cappedAlloc(void* data, void* block, size_t oldSize, size_t newSize)
{
    Budget* budget = static_cast<Budget*>(data);
    long long change = static_cast<long long>(newSize) - static_cast<long long>(oldSize);
    // Lua counts on shrinking never failing.
    if (newSize > 0 && change > 0 && budget->used + change > MEMORY_LIMIT)
        return nullptr;
    void* result = budget->alloc(budget->data, block, oldSize, newSize);
    if (result || newSize == 0)
        budget->used += change;
    return result;
}

void stop(lua_State* L, lua_Debug*)
{
    luaL_error(L, "instruction limit reached");
}

// A fresh instruction budget for the next chunk.
void limitInstructions(lua_State* L)
{
    lua_sethook(L, &stop, LUA_MASKCOUNT, INSTRUCTION_LIMIT);
}

void hideStringMethods(lua_State* L)
{
    lua_pushliteral(L, "");
    if (lua_getmetatable(L, -1))
    {
        lua_pushnil(L);
        lua_setfield(L, -2, "__index");
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

void load(lua::LuaTable& table, const void* data, int size)
{
    io::ByteArrayInputStream in(data, size);
    limitInstructions(table.getState()->getLuaState());
    table.load(in);
}

void run(const uint8_t* data, size_t size)
{
    lua::LuaState state;
    lua_State* L = state.getLuaState();
    Budget budget;
    budget.alloc = lua_getallocf(L, &budget.data);
    budget.used = lua_gc(L, LUA_GCCOUNT, 0) * 1024ll + lua_gc(L, LUA_GCCOUNTB, 0);
    lua_setallocf(L, &cappedAlloc, &budget);
    hideStringMethods(L);

    {
        lua::LuaTable table(&state);
        try
        {
            load(table, data, static_cast<int>(size));
        }
        catch (const lang::Exception&)
        {
            // Compile errors, refused bytecode and errors of the chunk; what
            // it assigned before an error stays and is written below.
        }
        try
        {
            io::ByteArrayOutputStream out;
            table.write(out, 0, false);
            lua::LuaTable again(&state);
            const std::vector<uint8_t>& text = out.getBytes();
            load(again, text.data(), static_cast<int>(text.size()));
        }
        catch (const lang::Exception&)
        {
            // Cycles, too deep nesting and the interpreter's limits.
        }
    }
    lua_sethook(L, nullptr, 0, 0);
    // The budget ends before the state, which frees its blocks through its
    // own allocator again.
    lua_setallocf(L, budget.alloc, budget.data);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    run(data, size);
    return 0;
}
