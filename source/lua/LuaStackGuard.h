#pragma once

struct lua_State;

namespace lua
{

class LuaState;

/// Remembers the height of a Lua stack and restores it when the scope ends,
/// also while an exception unwinds.
class LuaStackGuard
{
public:
    explicit LuaStackGuard(LuaState* state);
    explicit LuaStackGuard(lua_State* state);
    ~LuaStackGuard();

    LuaStackGuard(const LuaStackGuard&) = delete;
    LuaStackGuard& operator=(const LuaStackGuard&) = delete;

private:
    lua_State* state;
    int top;
};

} // namespace lua
