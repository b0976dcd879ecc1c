/*
 * Tests lua::JSONImporter, a JSON visitor that writes parsed values into a given Lua table.
 * Objects and arrays become nested tables, arrays are stored from index 1, and null removes a
 * field. Numbers lose precision to single floats. Values are set raw, bypassing __newindex, and
 * text that fails to parse stores nothing. import makes the global t only when it is missing, so a
 * test can prepare t beforehand.
 */
#include "LuaFixture.h"

#include "lang/Exception.h"
#include "lua/JSONImporter.h"
#include "util/JSON.h"

namespace
{

struct JSONImporterTest : luatest::LuaFixture
{
    /// Imports `json` into the global table `t`, made when missing.
    void import(const char* json)
    {
        // An existing t is reused, which lets a null in the JSON remove a field set earlier.
        if (globals().isNil("t"))
            globals().set("t", lua::LuaTable(&state));
        lua::LuaTable t = globals().getTable("t");
        lua::JSONImporter importer(t);
        util::JSON::parse(json, importer);
    }

    /// The Lua expression's value as text, through tostring.
    std::string valueOf(const std::string& expression)
    {
        // Passing through tostring turns every value, including nil, into comparable text.
        run("result = tostring(" + expression + ")");
        return globals().getString("result");
    }
};

TEST_F(JSONImporterTest, StoresObjectsArraysAndScalars)
{
    import(R"({"a":1,"b":[true,null,"x"],"c":{"d":2.5}})");
    struct Case
    {
        const char* expression;
        const char* value;
    };
    const Case cases[] = {
        {"t.a", "1"},          {"type(t.b)", "table"}, {"t.b[1]", "true"},  {"t.b[2]", "nil"},
        {"t.b[3]", "x"},       {"t.b[4]", "nil"},      {"t.c.d", "2.5"},    {"type(t.a)", "number"},
        {"rawget(t, 'b') == t.b", "true"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(c.value, valueOf(c.expression));
    }
}

TEST_F(JSONImporterTest, NullRemovesAFieldAndOthersStay)
{
    run("t = { a = 1, keep = 'yes' }");
    import(R"({"a":null,"b":false})");
    EXPECT_EQ("nil", valueOf("t.a"));
    EXPECT_EQ("yes", valueOf("t.keep"));
    EXPECT_EQ("false", valueOf("t.b"));
}

TEST_F(JSONImporterTest, NumbersBecomeFloats)
{
    import(R"({"n":16777217,"h":1e300})");
    // 16777217 is 2^24 + 1, which a single float cannot hold, so it rounds to 16777216; 1e300 is
    // past the float range and becomes inf.
    EXPECT_EQ("16777216", valueOf("string.format('%d', t.n)"));
    EXPECT_EQ("inf", valueOf("t.h"));
}

TEST_F(JSONImporterTest, RootArrayIsStoredByPosition)
{
    import(R"([10,"x",{"k":true},[1,2]])");
    EXPECT_EQ("10", valueOf("t[1]"));
    EXPECT_EQ("x", valueOf("t[2]"));
    EXPECT_EQ("true", valueOf("t[3].k"));
    EXPECT_EQ("2", valueOf("t[4][2]"));
    EXPECT_EQ("4", valueOf("#t"));
}

TEST_F(JSONImporterTest, BadTextRaisesBeforeAnyValueIsStored)
{
    EXPECT_THROW(import(R"({"a":1,"b")"), lang::Exception);
    // t.a stays nil even though "a":1 comes before the point where the text breaks off.
    EXPECT_EQ("nil", valueOf("t.a"));
}

TEST_F(JSONImporterTest, ImportsIntoATableWithAMetatableRaw)
{
    // __newindex records every key assigned through it, so an empty log proves the import wrote
    // raw.
    run("log = {} t = setmetatable({}, { __newindex = function(_, k) log[#log + 1] = k end })");
    import(R"({"a":1,"b":{"c":2}})");
    EXPECT_EQ("0", valueOf("#log"));
    EXPECT_EQ("2", valueOf("t.b.c"));
}

} // namespace
