/*
 * Tests lua::JSONExporter, which builds JSON text as accept walks a Lua table. Tables whose keys
 * are all positive integers become arrays; other tables become objects, with integer keys written
 * as member names and non-positive keys dropped. Nil and function values are left out, and
 * infinity and NaN become null. Numbers pass through single-float precision and are written with
 * three-digit exponents. The helpers formatJSONNumber and escapeJSONString are tested directly.
 * The suite also checks that any export parses back with balanced brackets, and that a table
 * nested too deep makes the walk raise.
 */
#include "LuaFixture.h"

#include "lang/Exception.h"
#include "lua/JSONExporter.h"
#include "util/JSON.h"
#include "util/JSONValue.h"
#include "util/JSONVisitor.h"

#include <cmath>

namespace
{

struct JSONExporterTest : luatest::LuaFixture
{
    /// The JSON text of the Lua table expression `table`.
    std::string exportOf(const std::string& table)
    {
        // The expression runs as a chunk assigning the global t, which is then read back and
        // walked.
        run("t = " + table);
        lua::JSONExporter exporter;
        globals().getTable("t").accept(exporter);
        return exporter.getText();
    }
};

TEST_F(JSONExporterTest, WritesTablesWithTheirBrackets)
{
    struct Case
    {
        const char* table;
        const char* json;
    };
    // Keys 1 and 5 give a two-element array, closing the gap. 0.1 prints as 0.1000000014901161
    // because the stored value is a float, written to 16 significant digits. Tables keyed only by
    // negative numbers give an empty object.
    const Case cases[] = {
        {"{}", "{}"},
        {"{ t = {} }", R"({"t":{}})"},
        {"{ 1, 2, 3 }", "[1,2,3]"},
        {"{ [1] = 'a', [5] = 'b' }", R"(["a","b"])"},
        {"{ s = 'say \"hi\" a/b\\\\c\\n' }", R"({"s":"say \"hi\" a\/b\\c\n"})"},
        {"{ x = 0.1 }", R"({"x":0.1000000014901161})"},
        {"{ x = 1e20 }", R"({"x":1.000000020040877e+020})"},
        {"{ yes = true, no = nil }", R"({"yes":true})"},
        {"{ f = print, n = 3 }", R"({"n":3})"},
        {"{ { 1, { 2 } } }", "[[1,[2]]]"},
        {"{ l = { {}, { a = 0.5 } } }", R"({"l":[{},{"a":0.5}]})"},
        {"{ [-1] = 'gone', [-2] = { 1 } }", "{}"},
        {"{ inf = math.huge, nan = 0/0 }", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.table);
        std::string json = exportOf(c.table);
        // An empty expectation marks the infinity/NaN case, whose member order is not fixed, so
        // either order passes.
        if (*c.json)
            EXPECT_EQ(c.json, json);
        else
            EXPECT_TRUE(json == R"({"inf":null,"nan":null})" || json == R"({"nan":null,"inf":null})") << json;
    }
}

TEST_F(JSONExporterTest, MixedKeysMakeAnObjectWithNumericMemberNames)
{
    // 10 and 20 sit at keys 1 and 2, x and [7] make two more, and [-4] is dropped: four members in
    // all.
    std::string json = exportOf("{ 10, 20, x = 3, [7] = { 'seven' }, [-4] = 1 }");
    util::JSONValue value(json.c_str());
    ASSERT_FALSE(value.isNull()) << json;
    EXPECT_EQ(4, value.size()) << json;
    EXPECT_EQ(10, value.getInt("1", 0));
    EXPECT_EQ(20, value.getInt("2", 0));
    EXPECT_EQ(3, value.getInt("x", 0));
    EXPECT_STREQ("seven", value.getMember("7").getStringAt(0));
}

TEST(JSONText, NumbersAndEscapes)
{
    EXPECT_EQ("1e+020", lua::formatJSONNumber(1e20));
    EXPECT_EQ("3", lua::formatJSONNumber(3));
    EXPECT_EQ("-0.5", lua::formatJSONNumber(-0.5));
    struct Case
    {
        const char* name;
        const char* text;
        const char* escaped;
    };
    const Case cases[] = {
        {"named escapes", "\b\t\n\f\r\"/\\", R"(\b\t\n\f\r\"\/\\)"},
        {"other control bytes", "\x01\x1b\x1f", R"(\u0001\u001b\u001f)"},
        {"high bytes pass", "\x7f\xc3\xa9 ", "\x7f\xc3\xa9 "},
        {"cut at zero", "a\0b", "a"},
        {"empty", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.escaped, lua::escapeJSONString(c.text));
    }
    EXPECT_EQ("", lua::escapeJSONString(nullptr));
}

// Every begin has its end, and the text parses.
struct BalanceVisitor : util::JSONVisitor
{
    // Raised by each begin and lowered by each end, so a balanced text returns it to 0.
    int depth = 0;
    int values = 0;
    void onNull(const char*) override { ++values; }
    void onBoolean(const char*, bool) override { ++values; }
    void onNumber(const char*, double) override { ++values; }
    void onString(const char*, const char*) override { ++values; }
    void onObjectBegin(const char*) override { ++depth; }
    void onObjectEnd() override { --depth; }
    void onArrayBegin(const char*) override { ++depth; }
    void onArrayEnd() override { --depth; }
};

TEST_F(JSONExporterTest, EveryExportParsesBack)
{
    // The 900-level chain stays within the export depth limit; the self-referencing table must
    // still yield text that parses, whatever it writes for the cycle.
    const char* tables[] = {
        "{ 1, 2, x = 3 }",
        "{ a = 1, 2 }",
        "{ [-1] = 1, [-2.5] = 'x', [0] = 0, [1.5] = 'half', y = true }",
        "{ math.huge, -math.huge, 0/0, n = { 0/0 } }",
        "{ s = '\\0\\1\\2\\31\\127\\255', ['k\\n\"'] = '\\r\\t' }",
        "{ { { { { {} } } } }, { a = { b = { 1, 'two', { c = false } } } } }",
        "{ [1] = { x = 1 }, [3] = { 2 }, name = { 1, k = 2 } }",
        "(function() local r = {} local c = r for i = 1, 900 do c[1] = {} c = c[1] end return r end)()",
        "(function() local r = { 1 } r.self = r r[2] = r return r end)()",
    };
    for (const char* table : tables)
    {
        SCOPED_TRACE(table);
        std::string json = exportOf(table);
        BalanceVisitor visitor;
        EXPECT_NO_THROW(util::JSON::parse(json.c_str(), visitor)) << json;
        EXPECT_EQ(0, visitor.depth);
    }
}

TEST_F(JSONExporterTest, TooDeepATableRaisesFromTheWalk)
{
    // 1100 levels of nesting, beyond the 900 that export successfully.
    run("t = {} local c = t for i = 1, 1100 do c.x = {} c = c.x end");
    lua::JSONExporter exporter;
    EXPECT_THROW(globals().getTable("t").accept(exporter), lua::LuaException);
}

} // namespace
