/*
 * Tests lua::LuaBudget, which is given the fixture's state, an instruction count and an optional
 * memory cap. While it lives, runaway chunks fail with "instruction limit reached" or "not enough
 * memory", and reached() reports that a limit stopped the work. Ordinary chunks and plain script
 * errors leave it unset. Budgets nest, string methods are hidden while one is active, and at the
 * end the earlier hook, hook mask and allocator come back. An extra test feeds the budget's
 * allocator sizes that would read as small or negative if treated as signed.
 */
#include "LuaFixture.h"

#include "lua/LuaBudget.h"

#include <string>

namespace
{

using luatest::LuaFixture;

struct LuaBudgetTest : LuaFixture
{
};

TEST_F(LuaBudgetTest, StopsWorkAndGrowthButNotAnOrdinaryChunk)
{
    struct Case
    {
        const char* name;
        const char* chunk;
        const char* error;
        bool reached;
    };
    const Case cases[] = {
        {"endless loop", "while true do end", "instruction limit reached", true},
        {"string doubled", "local s = 'x' while true do s = s .. s end", "not enough memory", true},
        {"short loop", "local n = 0 for i = 1, 1000 do n = n + i end", "", false},
        {"plain error", "error('no')", "no", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // 100000 instructions and a cap of 4 << 20 = 4194304 bytes, made fresh for each case.
        lua::LuaBudget budget(&state, 100000, size_t(4) << 20);
        std::string error = runError(c.chunk);
        // A script's own error('no') fails the chunk without setting reached.
        EXPECT_EQ(budget.reached(), c.reached);
        if (*c.error == 0)
            EXPECT_EQ(error, "no error");
        else
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST_F(LuaBudgetTest, HidesStringMethodsAndGivesEverythingBackAtItsEnd)
{
    lua_State* L = state.getLuaState();
    lua_Hook hook = [](lua_State*, lua_Debug*) {};
    // A known hook and allocator are recorded before any budget, so their return can be compared
    // afterwards.
    lua_sethook(L, hook, LUA_MASKLINE, 0);
    void* data = nullptr;
    lua_Alloc alloc = lua_getallocf(L, &data);
    {
        lua::LuaBudget outer(&state, 100000);
        {
            lua::LuaBudget inner(&state, 100000);
            // The method call on a string fails while a budget is active.
            EXPECT_NE(runError("local s = ('x'):rep(10)"), "no error");
        }
        // The outer budget still counts, and learns that it stopped.
        EXPECT_NE(runError("while true do end"), "no error");
        EXPECT_TRUE(outer.reached());
    }
    EXPECT_EQ(lua_gethook(L), hook);
    EXPECT_EQ(lua_gethookmask(L), LUA_MASKLINE);
    void* dataAfter = nullptr;
    EXPECT_EQ(lua_getallocf(L, &dataAfter), alloc);
    EXPECT_EQ(dataAfter, data);
    // The hook is removed so the final chunk runs unlimited; its 300000 inner iterations would
    // pass a 100000-instruction limit.
    lua_sethook(L, nullptr, 0, 0);
    run("r = ('ab'):rep(2) for i = 1, 300 do for j = 1, 1000 do end end");
    EXPECT_EQ(globals().getString("r"), "abab");
}

} // namespace

TEST_F(LuaBudgetTest, NoRequestIsLargeEnoughToPassTheCap)
{
    lua_State* L = state.getLuaState();
    lua::LuaBudget budget(&state, 100000, size_t(4) << 20);
    void* data = nullptr;
    // Fetched while the budget is active, so these requests go through its allocator.
    lua_Alloc alloc = lua_getallocf(L, &data);
    // What a made-up chunk's string length turns into; as a signed change
    // these read as small or negative.
    for (size_t size : {~size_t(0) - 128, ~size_t(0) >> 1, (~size_t(0) >> 1) + 2, (size_t(4) << 20) + 1})
    {
        SCOPED_TRACE(size);
        // A null block with old size 0 is Lua's allocator convention for a new allocation.
        void* block = alloc(data, nullptr, 0, size);
        EXPECT_EQ(block, nullptr);
        // Any block handed out is freed again so the check does not leak.
        if (block)
            alloc(data, block, size, 0);
    }
    // Refused requests alone mark the budget as reached, and a small chunk still runs afterwards.
    EXPECT_TRUE(budget.reached());
    EXPECT_EQ(runError("local t = {1, 2, 3}"), "no error");
}
