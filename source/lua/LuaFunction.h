#pragma once

#include "lang/Object.h"

namespace lua
{

class LuaState;

/// A handle to a Lua function, kept alive by its own reference in the Lua
/// registry. The owning LuaState must outlive the handle.
class LuaFunction : public lang::Object
{
public:
    /// An empty handle.
    LuaFunction();
    /// References the function at stack position `index` (checked).
    LuaFunction(LuaState* state, int index);
    LuaFunction(const LuaFunction& other);
    LuaFunction& operator=(const LuaFunction& other);
    ~LuaFunction() override;

    LuaState* getState() const { return state; }
    /// The registry reference, -1 when the handle holds no function.
    int getRef() const { return ref; }

    /// Pushes the function (nil without one).
    void push() const;
    /// Calls the function with no arguments and no results. Errors arrive as
    /// lua::LuaException; an exception that a bound method threw arrives
    /// unchanged.
    void call();

private:
    LuaState* state;
    int ref;
};

} // namespace lua
