#include "lua/LuaReference.h"

#include "lua/LuaState.h"

namespace lua
{

LuaReference::LuaReference(LuaState* owner, int index, int type) : state(owner->root), ref(-1)
{
    owner->checkType(index, type);
    // The value may sit on another thread's stack than the owner's.
    lua_State* L = owner->state;
    owner->reserve(1);
    lua_pushvalue(L, index);
    ref = luaL_ref(L, LUA_REGISTRYINDEX);
    if (ref >= 0)
        ++state->handles;
}

LuaReference::LuaReference(const LuaReference& other)
    : lang::Object(other), state(other.state), ref(other.state ? other.state->copyReference(other.ref) : -1)
{
}

LuaReference& LuaReference::operator=(const LuaReference& other)
{
    // Take the new reference before releasing the old one: self-assignment
    // stays safe.
    LuaState* newState = other.state;
    int newRef = newState ? newState->copyReference(other.ref) : -1;
    if (state)
        state->releaseReference(ref);
    state = newState;
    ref = newRef;
    return *this;
}

LuaReference::~LuaReference()
{
    if (state)
        state->releaseReference(ref);
}

} // namespace lua
