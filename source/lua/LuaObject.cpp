#include "lua/LuaObject.h"

#include "lua/LuaStackGuard.h"

#include <cassert>

namespace lua
{

LuaObject::LuaObject(LuaState* state) : LuaTable(state)
{
    assert(state && "a Lua object needs an interpreter");
    lua_State* L = getState()->getLuaState();
    LuaStackGuard guard(L);
    getState()->reserve(3);
    getState()->pushTable(this);
    getState()->checkType(-1, LUA_TTABLE);
    lua_pushlightuserdata(L, this);
    lua_rawseti(L, -2, 0);
    // The table is new and has no metatable: a raw store is the assignment.
    lua_pushstring(L, "_G");
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_rawset(L, -3);
    lua_pushstring(L, "this");
    lua_pushvalue(L, -2);
    lua_rawset(L, -3);
}

namespace
{

// A published closure: a C function whose only upvalues are the three
// binding words.
bool isBindingClosure(lua_State* L, int function)
{
    if (!lua_iscfunction(L, function))
        return false;
    for (int i = 1; i <= 3; ++i)
    {
        if (!lua_getupvalue(L, function, i))
            return false;
        bool light = lua_type(L, -1) == LUA_TLIGHTUSERDATA;
        lua_pop(L, 1);
        if (!light)
            return false;
    }
    if (lua_getupvalue(L, function, 4))
    {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

} // namespace

LuaObject::~LuaObject()
{
    LuaState* state = getState();
    if (!state || getRef() < 0)
        return;
    lua_State* L = state->getLuaState();
    if (!lua_checkstack(L, 4))
        return;
    LuaStackGuard guard(L);
    state->pushTable(this);
    int table = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, table))
    {
        // Clearing word 1 makes the trampoline refuse the call.
        int value = table + 2;
        if (isBindingClosure(L, value))
        {
            lua_pushlightuserdata(L, nullptr);
            lua_setupvalue(L, value, 1);
        }
        lua_settop(L, table + 1);
    }
    lua_pushnil(L);
    lua_rawseti(L, table, 0);
}

} // namespace lua
