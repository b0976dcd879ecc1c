#pragma once

// The bounded interpreter of the Lua fuzz targets: a count hook raises an
// error after a million instructions and the allocator refuses to grow past
// 64 MiB, so a chunk that loops or allocates by design still ends. The
// string methods are hidden, since C functions such as string.rep run
// outside the count hook.

#include "lua/LuaState.h"

#include <cstddef>

namespace fuzz
{

class BoundedLua
{
public:
    static const int INSTRUCTION_LIMIT = 1000000;
    static constexpr long long MEMORY_LIMIT = 64ll << 20;

    /// Bounds `state` until destruction.
    explicit BoundedLua(lua::LuaState& state) : L(state.getLuaState())
    {
        budget.alloc = lua_getallocf(L, &budget.data);
        budget.used = lua_gc(L, LUA_GCCOUNT, 0) * 1024ll + lua_gc(L, LUA_GCCOUNTB, 0);
        lua_setallocf(L, &cappedAlloc, &budget);
        lua_pushliteral(L, "");
        if (lua_getmetatable(L, -1))
        {
            lua_pushnil(L);
            lua_setfield(L, -2, "__index");
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        limitInstructions();
    }

    ~BoundedLua()
    {
        lua_sethook(L, nullptr, 0, 0);
        // The budget ends before the state, which frees its blocks through
        // its own allocator again.
        lua_setallocf(L, budget.alloc, budget.data);
    }

    BoundedLua(const BoundedLua&) = delete;
    BoundedLua& operator=(const BoundedLua&) = delete;

    /// A fresh instruction budget for the next chunk.
    void limitInstructions() { lua_sethook(L, &stop, LUA_MASKCOUNT, INSTRUCTION_LIMIT); }

private:
    struct Budget
    {
        lua_Alloc alloc;
        void* data;
        long long used;
    };

    static void* cappedAlloc(void* data, void* block, size_t oldSize, size_t newSize)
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

    static void stop(lua_State* state, lua_Debug*) { luaL_error(state, "instruction limit reached"); }

    lua_State* L;
    Budget budget;
};

} // namespace fuzz
