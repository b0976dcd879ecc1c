/*
 * Records the stack height on construction; lua_settop on destruction drops anything pushed since,
 * or fills with nil.
 */
#include "lua/LuaStackGuard.h"

#include "lua/LuaState.h"

namespace lua
{

LuaStackGuard::LuaStackGuard(LuaState* state) : LuaStackGuard(state->getLuaState()) {}

LuaStackGuard::LuaStackGuard(lua_State* state) : state(state), top(lua_gettop(state)) {}

LuaStackGuard::~LuaStackGuard()
{
    lua_settop(state, top);
}

} // namespace lua
