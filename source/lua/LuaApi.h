#pragma once

// The Lua 5.1 C API. Lua is built as C: it stays a C library, and no C++
// exception may unwind through its frames (see LuaState).
extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}
