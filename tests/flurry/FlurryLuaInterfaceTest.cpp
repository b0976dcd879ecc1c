/*
 * Tests the Lua side of FlurryLuaInterface. Each test gets a fresh LuaState, and the fixture's
 * event hook captures the parameters that logEvent passes on. run turns a LuaException into its
 * message and returns an empty string on success.
 */
#include "flurry/FlurryLuaInterface.h"
#include "flurry/Flurry.h"

#include "lang/Ptr.h"
#include "lua/LuaException.h"
#include "lua/LuaState.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{

struct FlurryLuaInterfaceTest : ::testing::Test
{
    lang::Ptr<lua::LuaState> state{new lua::LuaState};
    lang::Ptr<flurry::Flurry> analytics{new flurry::Flurry};
    flurry::FlurryLuaInterface bridge{state.get(), analytics.get()};
    std::vector<std::string> names;
    std::vector<flurry::Flurry::Parameters> events;

    void SetUp() override
    {
        bridge.setEventHook(
            [this](const std::string& name, const flurry::Flurry::Parameters& parameters)
            {
                names.push_back(name);
                events.push_back(parameters);
            });
    }

    /// "" when the code runs, else the error text.
    std::string run(const std::string& code)
    {
        try
        {
            state->run(code.data(), static_cast<int>(code.size()), "t");
        }
        catch (const lua::LuaException& e)
        {
            return e.what();
        }
        return "";
    }
};

TEST_F(FlurryLuaInterfaceTest, LogEventFollowsTheArgumentRules)
{
    using P = flurry::Flurry::Parameters;
    struct Case
    {
        const char* code;
        bool raises;
        P parameters;
    };
    // A table keeps only string keys with string values, and a number key or value becomes text. A
    // first argument that is not a string, or a table as a value, is refused. Three arguments
    // after the name ('k', 'v', 'w'), or a lone boolean, give empty parameters.
    const Case cases[] = {
        {"Flurry.logEvent(5)", true, {}},
        {"Flurry.logEvent({})", true, {}},
        {"Flurry.logEvent('start')", false, {}},
        {"Flurry.logEvent('level', 'won')", false, P{{"won", ""}}},
        {"Flurry.logEvent('level', {a = 'b', [3] = 'x', c = 4})", false, P{{"a", "b"}}},
        {"Flurry.logEvent('level', 'score', 12)", false, P{{"score", "12"}}},
        {"Flurry.logEvent('level', 3, 'x')", false, P{{"3", "x"}}},
        {"Flurry.logEvent('level', 'k', {})", true, {}},
        {"Flurry.logEvent('level', 'k', 'v', 'w')", false, P{}},
        {"Flurry.logEvent('level', true)", false, P{}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        // Cleared per case, so each case that does not raise expects exactly one captured event.
        events.clear();
        std::string error = run(c.code);
        if (c.raises)
        {
            EXPECT_NE(error, "");
            EXPECT_TRUE(events.empty());
            continue;
        }
        EXPECT_EQ(error, "");
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0], c.parameters);
    }
}

TEST_F(FlurryLuaInterfaceTest, NumberArgumentsStayNumbers)
{
    // Converting a number for the parameters leaves the Lua variable a number, and a table's
    // numeric keys are not turned into strings in place.
    EXPECT_EQ(run("x = 12; Flurry.logEvent('n', 'k', x); assert(type(x) == 'number')"), "");
    EXPECT_EQ(run("local t = {k = 'v', [1] = 'one', [2] = 2}; Flurry.logEvent('n', t); "
                  "for key in pairs(t) do assert(key ~= '1') end"),
              "");
}

TEST_F(FlurryLuaInterfaceTest, SessionsReturnAndChangeNothing)
{
    EXPECT_EQ(run("Flurry.startSession('customer'); Flurry.endSession()"), "");
    EXPECT_TRUE(events.empty());
    EXPECT_NE(run("Flurry.startSession({})"), "");
    // Called directly on the native side with no expectation after them, so they need only return.
    flurry::Flurry::endSession();
    analytics->logEvent("ID", "customer");
}

} // namespace
