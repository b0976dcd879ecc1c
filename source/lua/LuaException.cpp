/*
 * Constructs and destroys the exception that carries Lua errors into native code.
 */
#include "lua/LuaException.h"

namespace lua
{

LuaException::LuaException(const lang::Format& format) : lang::Exception(format) {}

LuaException::~LuaException() {}

} // namespace lua
