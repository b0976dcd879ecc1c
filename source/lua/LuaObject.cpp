#include "lua/LuaObject.h"

#include "lua/LuaException.h"
#include "lua/LuaStackGuard.h"

#include <cassert>

namespace lua
{

LuaObject::LuaObject(LuaState* state) : LuaTable(state), closures(-1)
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

void LuaObject::recordClosure(const LuaState* publisher, lua_State* running, int index)
{
    if (publisher->root != getState())
        throw LuaException(
            lang::Format("A method of an object cannot be published into another interpreter"));
    int closure = index < 0 ? lua_gettop(running) + index + 1 : index;
    LuaStackGuard guard(running);
    publisher->reserve(4);
    if (closures < 0)
    {
        // Weak keys: a closure that nothing else holds is collected.
        lua_newtable(running);
        lua_newtable(running);
        lua_pushliteral(running, "k");
        lua_setfield(running, -2, "__mode");
        lua_setmetatable(running, -2);
        closures = luaL_ref(running, LUA_REGISTRYINDEX);
    }
    lua_rawgeti(running, LUA_REGISTRYINDEX, closures);
    lua_pushvalue(running, closure);
    lua_pushboolean(running, 1);
    lua_rawset(running, -3);
}

LuaObject::~LuaObject()
{
    LuaState* state = getState();
    if (!state)
        return;
    lua_State* L = state->getLuaState();
    if (!lua_checkstack(L, 4))
        return;
    LuaStackGuard guard(L);
    if (closures >= 0)
    {
        lua_rawgeti(L, LUA_REGISTRYINDEX, closures);
        int list = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, list))
        {
            // Every copy of a closure is the closure itself: clearing word 1
            // makes the trampoline refuse the call wherever it is kept.
            lua_pushlightuserdata(L, nullptr);
            lua_setupvalue(L, list + 1, 1);
            lua_pop(L, 1);
        }
        luaL_unref(L, LUA_REGISTRYINDEX, closures);
        closures = -1;
    }
    if (getRef() < 0)
        return;
    state->pushTable(this);
    lua_pushnil(L);
    lua_rawseti(L, -2, 0);
}

} // namespace lua
