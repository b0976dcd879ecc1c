/*
 * Pushes a registry-held Lua function onto its interpreter's main stack and calls it through
 * LuaState::call, which turns Lua errors into exceptions.
 */
#include "lua/LuaFunction.h"

#include "lua/LuaException.h"
#include "lua/LuaState.h"

namespace lua
{

LuaFunction::LuaFunction(LuaState* owner, int index) : LuaReference(owner, index, LUA_TFUNCTION) {}

void LuaFunction::push() const
{
    if (!state)
        return;
    state->reserve(1);
    LuaState::pushReference(ref, state->state);
}

void LuaFunction::call()
{
    if (!state)
        throw LuaException(lang::Format("Lua function handle holds no function"));
    push();
    state->call(0, 0);
}

} // namespace lua
