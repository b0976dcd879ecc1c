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

/// The precompiled form of `chunk`, as lua_dump writes it.
inline std::string compileToBytecode(lua_State* L, const char* chunk)
{
    if (luaL_loadstring(L, chunk) != 0)
        ADD_FAILURE() << "chunk does not compile: " << chunk;
    std::string bytecode;
    lua_dump(
        L,
        [](lua_State*, const void* p, size_t size, void* out)
        {
            static_cast<std::string*>(out)->append(static_cast<const char*>(p), size);
            return 0;
        },
        &bytecode);
    lua_pop(L, 1);
    return bytecode;
}

} // namespace luatest
