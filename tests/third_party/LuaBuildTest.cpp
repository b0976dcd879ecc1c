extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <gtest/gtest.h>

#include <string>

namespace
{

struct LuaFixture : ::testing::Test
{
    lua_State* L = luaL_newstate();
    ~LuaFixture() override { lua_close(L); }

    void open(lua_CFunction f, const char* name)
    {
        lua_pushcfunction(L, f);
        lua_pushstring(L, name);
        lua_call(L, 1, 0);
    }

    // Runs a chunk that returns one value; returns its text form or the error.
    std::string eval(const char* chunk)
    {
        if (luaL_loadstring(L, chunk) != 0 || lua_pcall(L, 0, 1, 0) != 0)
        {
            std::string err = lua_tostring(L, -1);
            lua_pop(L, 1);
            return "error: " + err;
        }
        std::string out = lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
                                               : lua_tostring(L, -1);
        lua_pop(L, 1);
        return out;
    }
};

TEST_F(LuaFixture, NumbersAreSinglePrecision)
{
    EXPECT_EQ(sizeof(lua_Number), sizeof(float));
    EXPECT_EQ(eval("return 16777216 + 1 == 16777216"), "true");
    EXPECT_EQ(eval("return 0.1 + 0.2 == 0.3"), "true");
}

TEST_F(LuaFixture, NativeModulesAreNeverLoaded)
{
    open(luaopen_base, "");
    open(luaopen_package, LUA_LOADLIBNAME);
    std::string loadlib = eval("local f, err = package.loadlib('/lib/x86_64-linux-gnu/libm.so.6', 'cos') return tostring(f) .. ' ' .. tostring(err)");
    EXPECT_NE(loadlib.find("dynamic libraries not enabled"), std::string::npos) << loadlib;
    std::string required = eval("package.path = '' package.cpath = './?.so' return select(2, pcall(require, 'nomodule'))");
    EXPECT_NE(required.find("module 'nomodule' not found"), std::string::npos) << required;
}

TEST_F(LuaFixture, DebugLibraryIsNotBuilt)
{
    open(luaopen_base, "");
    EXPECT_EQ(eval("return debug == nil"), "true");
}

} // namespace
