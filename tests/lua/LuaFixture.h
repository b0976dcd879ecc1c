#pragma once

#include "lua/LuaException.h"
#include "lua/LuaObject.h"
#include "lua/LuaState.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace luatest
{

/// An in-process interpreter with helpers to run code and catch its errors.
struct LuaFixture : ::testing::Test
{
    lua::LuaState state;

    void run(const std::string& code, const std::string& name = "t")
    {
        state.run(code.data(), static_cast<int>(code.size()), name);
    }

    /// The message of the lua::LuaException that `action` throws, or
    /// "no error".
    static std::string errorOf(const std::function<void()>& action)
    {
        try
        {
            action();
        }
        catch (const lua::LuaException& e)
        {
            return e.what();
        }
        return "no error";
    }

    std::string runError(const std::string& code, const std::string& name = "t")
    {
        return errorOf([&] { run(code, name); });
    }

    lua::LuaTable& globals() { return state.getGlobals(); }
};

} // namespace luatest
