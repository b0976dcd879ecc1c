#include "lua/LuaErrorBridge.h"

#include "lua/LuaException.h"
#include "lua/LuaState.h"

namespace lua
{

namespace
{

// Registry key of the LuaState that owns the interpreter, for the coroutines
// that scripts create (they have no registry link of their own).
char ownerKey;
// The error value that carries a bound method's exception across Lua; the
// exception itself waits in the owning LuaState.
char carrierKey;

const int CALL_STACK_LEVELS = 10;
const char* const NO_CALL_STACK = " (call stack not available)";
const char* const CALL_STACK_HEADER = "\nCall stack:\n";
const char* const CALL_STACK_END = "(end)\n";

int wrappedPcall(lua_State* L);
int wrappedXpcall(lua_State* L);
int xpcallHandler(lua_State* L);
int wrappedLoad(lua_State* L);

// The wrappers call Lua's own pcall, xpcall and resume, which stand for
// them in a call stack.
bool isInternal(lua_CFunction function)
{
    return function && (function == &LuaErrorBridge::getTable || function == &LuaErrorBridge::setTable ||
                        function == &LuaErrorBridge::equal || function == &LuaErrorBridge::lessThan ||
                        function == &LuaErrorBridge::next || function == &wrappedPcall ||
                        function == &wrappedXpcall || function == &xpcallHandler || function == &wrappedLoad);
}

// Walks up to ten levels of the call stack from `first` on; returns the
// number of levels handed to `emit`. The protected stack operations and the
// wrappers are plumbing, not part of the script's call stack.
template <class Emit> int forEachLevel(lua_State* L, int first, Emit emit)
{
    int count = 0;
    for (int level = first; count < CALL_STACK_LEVELS; ++level)
    {
        lua_Debug ar;
        if (!lua_getstack(L, level, &ar) || !lua_getinfo(L, "Snlf", &ar))
            break;
        bool internal = isInternal(lua_tocfunction(L, -1));
        lua_pop(L, 1);
        if (internal)
            continue;
        emit(ar.source, ar.currentline);
        ++count;
    }
    return count;
}

// The global `error`: an ordinary Lua error with argument 1 as its value,
// without a position prefix.
int scriptError(lua_State* L)
{
    lua_settop(L, 1);
    return lua_error(L);
}

// pcall and coroutine.resume wrapped: upvalue 1 is Lua's own.
int wrappedPcall(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    if (!lua_toboolean(L, 1) && LuaErrorBridge::isCarrier(L, 2))
        return LuaErrorBridge::raiseCarrier(L);
    return lua_gettop(L);
}

// The script's handler of xpcall, bypassed for a native exception.
int xpcallHandler(lua_State* L)
{
    if (LuaErrorBridge::isCarrier(L, 1))
        return 1;
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

int wrappedXpcall(lua_State* L)
{
    luaL_checkany(L, 2);
    lua_settop(L, 2);
    lua_pushvalue(L, 2);
    lua_pushcclosure(L, &xpcallHandler, 1);
    lua_replace(L, 2);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, 2, LUA_MULTRET);
    if (!lua_toboolean(L, 1) && LuaErrorBridge::isCarrier(L, 2))
        return LuaErrorBridge::raiseCarrier(L);
    return lua_gettop(L);
}

// load runs its reader function protected and returns nil and the error
// value: the carrier must not end there.
int wrappedLoad(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    if (lua_isnil(L, 1) && LuaErrorBridge::isCarrier(L, 2))
        return LuaErrorBridge::raiseCarrier(L);
    return lua_gettop(L);
}

void wrap(lua_State* L, int table, const char* name, lua_CFunction wrapper)
{
    lua_getfield(L, table, name);
    lua_pushcclosure(L, wrapper, 1);
    lua_setfield(L, table, name);
}

} // namespace

void LuaErrorBridge::install(lua_State* L, LuaState* owner)
{
    int top = lua_gettop(L);
    lua_checkstack(L, 4);
    lua_pushlightuserdata(L, &ownerKey);
    lua_pushlightuserdata(L, owner);
    lua_rawset(L, LUA_REGISTRYINDEX);

    lua_pushvalue(L, LUA_GLOBALSINDEX);
    int globals = lua_gettop(L);
    lua_pushlightuserdata(L, owner);
    lua_pushcclosure(L, &scriptError, 1);
    lua_setfield(L, globals, "error");
    wrap(L, globals, "pcall", &wrappedPcall);
    wrap(L, globals, "xpcall", &wrappedXpcall);
    // The other catcher of the base library; loadstring, loadfile and dofile
    // run no Lua code while they compile, and coroutine.wrap passes errors on.
    wrap(L, globals, "load", &wrappedLoad);
    // coroutine.resume reports false and the error like pcall does.
    lua_getfield(L, globals, "coroutine");
    wrap(L, lua_gettop(L), "resume", &wrappedPcall);
    lua_settop(L, top);
}

LuaState* LuaErrorBridge::findOwner(lua_State* L)
{
    lua_checkstack(L, 1);
    lua_pushlightuserdata(L, &ownerKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    LuaState* owner = static_cast<LuaState*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return owner;
}

int LuaErrorBridge::messageHandler(lua_State* L)
{
    if (isCarrier(L, 1))
        return 1;
    lua_checkstack(L, CALL_STACK_LEVELS + 6);
    int type = lua_type(L, 1);
    if (type == LUA_TSTRING || type == LUA_TNUMBER)
    {
        lua_pushvalue(L, 1);
        lua_tostring(L, -1);
    }
    else
    {
        lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
    lua_pushstring(L, CALL_STACK_HEADER);
    int lines =
        forEachLevel(L, errorLevel(L, 1),
                     [L](const char* source, int line) { lua_pushfstring(L, "%s(%d)\n", source, line); });
    if (lines > 0)
    {
        lua_pushstring(L, CALL_STACK_END);
        lua_concat(L, lines + 3);
    }
    else
    {
        lua_pop(L, 1);
        lua_pushstring(L, NO_CALL_STACK);
        lua_concat(L, 2);
    }
    return 1;
}

int LuaErrorBridge::raiseError(lua_State* L)
{
    // An error raised while no protected call is active. Every entry into Lua
    // is protected, so no Lua function runs now and Lua has reset the
    // interpreter to its base level: the exception unwinds native frames
    // only (Lua is built with unwind tables).
    if (isCarrier(L, -1))
    {
        // A bound method that Lua called outside any call (a finalizer run by
        // a collection step that native code caused).
        LuaState* owner = findOwner(L);
        if (owner)
            owner->rethrowPending();
    }
    throw LuaException(lang::Format("{0}{1}", errorText(L), getCallStack(L, 1)));
}

std::string LuaErrorBridge::errorText(lua_State* L)
{
    int type = lua_type(L, -1);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return std::string("(error object is a ") + lua_typename(L, type) + " value)";
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    return std::string(text, length);
}

bool LuaErrorBridge::isCarrier(lua_State* L, int index)
{
    return lua_type(L, index) == LUA_TLIGHTUSERDATA && lua_touserdata(L, index) == &carrierKey;
}

int LuaErrorBridge::raiseCarrier(lua_State* L)
{
    lua_settop(L, 0);
    lua_pushlightuserdata(L, &carrierKey);
    return lua_error(L);
}

std::string LuaErrorBridge::getCallStack(lua_State* L, int firstLevel)
{
    if (!L)
        return NO_CALL_STACK;
    std::string text;
    int lines = forEachLevel(L, firstLevel,
                             [&text](const char* source, int line)
                             {
                                 text += source;
                                 text += '(';
                                 text += std::to_string(line);
                                 text += ")\n";
                             });
    if (lines == 0)
        return NO_CALL_STACK;
    return CALL_STACK_HEADER + text + CALL_STACK_END;
}

int LuaErrorBridge::errorLevel(lua_State* L, int level)
{
    lua_Debug ar;
    if (!lua_getstack(L, level, &ar))
        return level;
    lua_getinfo(L, "f", &ar);
    bool isError = lua_tocfunction(L, -1) == &scriptError;
    lua_pop(L, 1);
    return isError ? level + 1 : level;
}

const char* LuaErrorBridge::noCallStack()
{
    return NO_CALL_STACK;
}

int LuaErrorBridge::getTable(lua_State* L)
{
    lua_gettable(L, 1);
    return 1;
}

int LuaErrorBridge::setTable(lua_State* L)
{
    lua_settable(L, 1);
    return 0;
}

int LuaErrorBridge::equal(lua_State* L)
{
    lua_pushboolean(L, lua_equal(L, 1, 2));
    return 1;
}

int LuaErrorBridge::lessThan(lua_State* L)
{
    lua_pushboolean(L, lua_lessthan(L, 1, 2));
    return 1;
}

int LuaErrorBridge::next(lua_State* L)
{
    return lua_next(L, 1) ? 2 : 0;
}

} // namespace lua
