/*
 * Checks settings of the Lua build behind the fixture. Numbers are single floats shown with nine
 * significant digits and three-digit exponents, and os.clock measures wall time. Scripts cannot
 * set the locale, though a query still reports "C". Converting NaN or an out-of-range number to an
 * integer gives the most negative 32-bit value.
 */
#include "LuaFixture.h"

#include <chrono>
#include <clocale>
#include <thread>

namespace
{

using luatest::LuaFixture;

struct LuaBuild : LuaFixture
{
};

TEST_F(LuaBuild, NumbersPrintWithThreeExponentDigits)
{
    run("t = { 1e20, 1234567, 1e-7 }\n"
        "s = tostring(1e20) .. ' ' .. (1e-7 .. '') .. ' ' .. "
        "string.format('%g|%e|%.3G|%10.2e|%-10.1e|%010.1e|%5g', "
        "1234567, 1, 1e-10, 1e5, 2, 3, 1e20)");
    lua::LuaTable t = globals().getTable("t");
    // 1e20 held as a float is 100000002004087734272, which nine significant digits show as
    // 1.00000002e+020.
    EXPECT_EQ(t.getString(1), "1.00000002e+020");
    EXPECT_EQ(t.getString(2), "1234567");
    EXPECT_EQ(t.getString(3), "1.00000001e-007");
    // %g keeps six significant digits, and every %e form uses three exponent digits with its width
    // and flags applied.
    EXPECT_EQ(globals().getString("s"),
              "1.00000002e+020 1.00000001e-007 "
              "1.23457e+006|1.000000e+000|1E-010| 1.00e+005|2.0e+000  |003.0e+000|1e+020");
}

TEST_F(LuaBuild, ClockIsWallClockTime)
{
    run("before = os.clock()");
    // The thread sleeps without using the CPU, so a clock counting CPU time would barely move;
    // 0.05 leaves slack under the 60 ms slept.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    run("elapsed = os.clock() - before");
    EXPECT_GE(globals().getNumber("elapsed"), 0.05f);
}

TEST_F(LuaBuild, ScriptsCannotChangeTheNumericLocale)
{
    // Setting either category returns nil, meaning the change was refused; passing nil only
    // queries the current value.
    run("all = os.setlocale('C', 'all') numeric = os.setlocale('', 'numeric') query = os.setlocale(nil, "
        "'numeric')");
    EXPECT_TRUE(globals().isNil("all"));
    EXPECT_TRUE(globals().isNil("numeric"));
    EXPECT_EQ(globals().getString("query"), "C");
    // The C runtime's numeric locale is still "C" after the script ran.
    EXPECT_STREQ(setlocale(LC_NUMERIC, nullptr), "C");
}

TEST_F(LuaBuild, FloatToIntegerGivesTheX86Result)
{
    // NaN and out-of-range numbers become the most negative 32-bit integer.
    run("a = ('abc'):sub(2, 1e10) b = string.rep('x', 0/0) c = ('abc'):sub(2, 2.9) d = math.floor(-2.5)");
    // 1e10 converts to the most negative integer, making the end fall before the start; the NaN
    // count in rep does the same, giving empty strings, while 2.9 truncates to 2.
    EXPECT_EQ(globals().getString("a"), "");
    EXPECT_EQ(globals().getString("b"), "");
    EXPECT_EQ(globals().getString("c"), "b");
    EXPECT_EQ(globals().getNumber("d"), -3.0f);
}

} // namespace
