#include "lua/LuaFunction.h"

#include "lua/LuaException.h"
#include "lua/LuaState.h"

namespace lua
{

LuaFunction::LuaFunction() : state(nullptr), ref(-1) {}

LuaFunction::LuaFunction(LuaState* owner, int index) : state(owner->handleOwner()), ref(-1)
{
    owner->checkType(index, LUA_TFUNCTION);
    // The value may sit on another thread's stack than the owner's.
    lua_State* L = owner->state;
    owner->reserve(1);
    lua_pushvalue(L, index);
    ref = luaL_ref(L, LUA_REGISTRYINDEX);
    if (ref >= 0)
        ++state->handles;
}

LuaFunction::LuaFunction(const LuaFunction& other)
    : lang::Object(other), state(other.state), ref(other.state ? other.state->copyReference(other.ref) : -1)
{
}

LuaFunction& LuaFunction::operator=(const LuaFunction& other)
{
    LuaState* newState = other.state;
    int newRef = newState ? newState->copyReference(other.ref) : -1;
    if (state)
        state->releaseReference(ref);
    state = newState;
    ref = newRef;
    return *this;
}

LuaFunction::~LuaFunction()
{
    if (state)
        state->releaseReference(ref);
}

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
