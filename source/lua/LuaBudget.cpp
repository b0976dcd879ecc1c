#include "lua/LuaBudget.h"

#include "lua/LuaState.h"

namespace lua
{

namespace
{

/// The budget of the running hook, kept in the registry under the address
/// of this variable: a hook gets no user data of its own.
const char budgetKey = 0;

} // namespace

LuaBudget::LuaBudget(LuaState* state, int instructions, size_t bytes)
    : L(state->getLuaState()), instructions(instructions), bytes(static_cast<long long>(bytes)), grown(0),
      stopped(false), alloc(nullptr), allocData(nullptr), hook(lua_gethook(L)), hookMask(lua_gethookmask(L)),
      hookCount(lua_gethookcount(L)), stringMeta(LUA_NOREF), stringIndex(LUA_NOREF),
      outer(nullptr)
{
    state->reserve(3);
    lua_pushlightuserdata(L, const_cast<char*>(&budgetKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    outer = lua_touserdata(L, -1);
    lua_pop(L, 1);
    setCurrent(this);

    lua_pushliteral(L, "");
    if (lua_getmetatable(L, -1))
    {
        lua_getfield(L, -1, "__index");
        stringIndex = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_pushnil(L);
        lua_setfield(L, -2, "__index");
        stringMeta = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    lua_pop(L, 1);

    // Last, so that the setup above never meets the cap.
    alloc = lua_getallocf(L, &allocData);
    lua_setallocf(L, &cappedAlloc, this);
    restart();
}

LuaBudget::~LuaBudget()
{
    lua_sethook(L, hook, hookMask, hookCount);
    lua_setallocf(L, alloc, allocData);

    // Through references, so that nothing here makes a new string; and
    // within the free slots that every stack keeps.
    if (stringMeta != LUA_NOREF)
    {
        lua_rawgeti(L, LUA_REGISTRYINDEX, stringMeta);
        lua_rawgeti(L, LUA_REGISTRYINDEX, stringIndex);
        lua_setfield(L, -2, "__index");
        lua_pop(L, 1);
        luaL_unref(L, LUA_REGISTRYINDEX, stringIndex);
        luaL_unref(L, LUA_REGISTRYINDEX, stringMeta);
    }
    setCurrent(outer);
}

void LuaBudget::setCurrent(void* budget)
{
    lua_pushlightuserdata(L, const_cast<char*>(&budgetKey));
    if (budget)
        lua_pushlightuserdata(L, budget);
    else
        lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void LuaBudget::restart()
{
    lua_sethook(L, &stop, LUA_MASKCOUNT, instructions);
}

void* LuaBudget::cappedAlloc(void* data, void* block, size_t oldSize, size_t newSize)
{
    LuaBudget* self = static_cast<LuaBudget*>(data);
    // Lua counts on shrinking and freeing never failing. Compared unsigned,
    // so that no request, however large, passes as a negative change.
    if (newSize > oldSize)
    {
        const size_t left = self->grown < self->bytes ? static_cast<size_t>(self->bytes - self->grown) : 0;
        if (newSize - oldSize > left)
        {
            self->stopped = true;
            return nullptr;
        }
    }
    void* result = self->alloc(self->allocData, block, oldSize, newSize);
    if (result || newSize == 0)
        self->grown += static_cast<long long>(newSize) - static_cast<long long>(oldSize);
    return result;
}

void LuaBudget::stop(lua_State* L, lua_Debug*)
{
    lua_pushlightuserdata(L, const_cast<char*>(&budgetKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    LuaBudget* self = static_cast<LuaBudget*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (self)
        self->stopped = true;
    luaL_error(L, "instruction limit reached");
}

} // namespace lua
