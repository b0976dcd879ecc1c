#pragma once

#include "lua/LuaApi.h"

#include <string>

namespace lua
{

class LuaState;

/// The Lua side of the error model that lua::LuaState describes: the global
/// `error`, the message handler of every native call into Lua with its
/// call-stack text, the panic handler, the error value that carries a bound
/// method's exception, pcall, xpcall, load and coroutine.resume wrapped so
/// that this value passes through them, and the protected forms of the stack
/// operations that may run metamethods. Pure C API below the handlers, so
/// that a Lua error never jumps over a live C++ object.
class LuaErrorBridge
{
public:
    /// Links the interpreter to its owner and replaces error, pcall, xpcall,
    /// load and coroutine.resume in its globals.
    static void install(lua_State* state, LuaState* owner);
    /// The owner of the interpreter that `state` belongs to; null for an
    /// interpreter that no LuaState made.
    static LuaState* findOwner(lua_State* state);

    /// The message handler of native calls into Lua.
    static int messageHandler(lua_State* state);
    /// The panic handler: throws lua::LuaException.
    static int raiseError(lua_State* state);
    /// Raises the error value that carries a bound method's exception.
    static int raiseCarrier(lua_State* state);
    /// True when the value at `index` is that error value.
    static bool isCarrier(lua_State* state, int index);

    /// See lua::LuaState::getCallStack.
    static std::string getCallStack(lua_State* state, int firstLevel);
    /// The first level of the call stack of an error whose raising function
    /// is at `level`: its caller when that function is the global `error`.
    static int errorLevel(lua_State* state, int level);
    /// The text that stands for a missing call stack.
    static const char* noCallStack();
    /// The error value on top as a message: a string or number as its text,
    /// anything else "(error object is a <type> value)".
    static std::string errorText(lua_State* state);

    // Protected forms of stack operations: table and key (and value) as
    // arguments 1, 2 (and 3).
    static int getTable(lua_State* state);
    static int setTable(lua_State* state);
    static int equal(lua_State* state);
    static int lessThan(lua_State* state);
    static int next(lua_State* state);
};

} // namespace lua
