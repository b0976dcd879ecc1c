#pragma once

#include "lua/LuaReference.h"

namespace lua
{

class LuaState;

/// A handle to a Lua function.
class LuaFunction : public LuaReference
{
public:
    /// An empty handle.
    LuaFunction() {}
    /// References the function at stack position `index` (checked).
    LuaFunction(LuaState* state, int index);

    /// Pushes the function; an empty handle has no interpreter and pushes
    /// nothing.
    void push() const;
    /// Calls the function with no arguments and no results. Errors arrive as
    /// lua::LuaException; an exception that a bound method threw arrives
    /// unchanged.
    void call();
};

} // namespace lua
