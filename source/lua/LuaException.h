#pragma once

#include "lang/Exception.h"

namespace lua
{

/// A Lua error that reached native code: compile errors, script errors with
/// their call stack, and failed type checks of the bridge.
class LANG_EXPORT LuaException : public lang::Exception
{
public:
    LuaException(const lang::Format& format);
    ~LuaException() override;
};

} // namespace lua
