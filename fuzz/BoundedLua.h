#pragma once

// An interpreter whose work is bounded, for fuzz targets that run their input
// as a Lua chunk: a count hook raises an error after a million instructions,
// the allocator refuses to grow past 64 MiB, and the string methods are
// hidden, since C functions such as string.rep run outside the count hook.

#include "lua/LuaState.h"

#include <cstddef>

namespace fuzz
{

class BoundedLua
{
public:
    static const int INSTRUCTION_LIMIT = 1000000;
    static constexpr long long MEMORY_LIMIT = 64ll << 20;

    BoundedLua() : L(state.getLuaState())
    {
        alloc = lua_getallocf(L, &allocData);
        used = lua_gc(L, LUA_GCCOUNT, 0) * 1024ll + lua_gc(L, LUA_GCCOUNTB, 0);
        lua_setallocf(L, &cappedAlloc, this);
        lua_pushliteral(L, "");
        if (lua_getmetatable(L, -1))
        {
            lua_pushnil(L);
            lua_setfield(L, -2, "__index");
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }

    /// Ends the budget before the state, which frees its blocks through its
    /// own allocator again. Everything holding references into the state
    /// must be gone by then.
    ~BoundedLua()
    {
        lua_sethook(L, nullptr, 0, 0);
        lua_setallocf(L, alloc, allocData);
    }

    BoundedLua(const BoundedLua&) = delete;
    BoundedLua& operator=(const BoundedLua&) = delete;

    /// A fresh instruction budget for the next chunk.
    void limitInstructions() { lua_sethook(L, &stop, LUA_MASKCOUNT, INSTRUCTION_LIMIT); }

    lua::LuaState* get() { return &state; }

private:
    lua::LuaState state;
    lua_State* L;
    lua_Alloc alloc;
    void* allocData;
    long long used;

    static void* cappedAlloc(void* data, void* block, size_t oldSize, size_t newSize)
    {
        BoundedLua* self = static_cast<BoundedLua*>(data);
        const long long change = static_cast<long long>(newSize) - static_cast<long long>(oldSize);
        // Lua counts on shrinking never failing.
        if (newSize > 0 && change > 0 && self->used + change > MEMORY_LIMIT)
            return nullptr;
        void* result = self->alloc(self->allocData, block, oldSize, newSize);
        if (result || newSize == 0)
            self->used += change;
        return result;
    }

    static void stop(lua_State* L, lua_Debug*) { luaL_error(L, "instruction limit reached"); }
};

} // namespace fuzz
