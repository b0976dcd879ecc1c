/*
 * Constructs the bridge object, keeping the interpreter and application pointers; destruction does
 * nothing.
 */
#include "lua/WebViewLuaInterface.h"

namespace lua
{

WebViewLuaInterface::WebViewLuaInterface(LuaState* state, framework::App* application)
    : LuaObject(state), luaState(state), application(application)
{
}

WebViewLuaInterface::~WebViewLuaInterface() {}

} // namespace lua
