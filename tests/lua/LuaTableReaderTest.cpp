/*
 * Checks lua::LuaTableReader, which reads `name = value` statements into a LuaTable without
 * running them, against what Lua itself makes of the same text. A fixture defines a Lua function
 * `same` for deep comparison; expectReadAsLuaDoes reads a text both ways and compares. Random
 * texts from addValue, addSeparators and addTail drive a test that keeps only what Lua, run on the
 * same text, also assigns to `a`. Hand-written cases cover the writer's output, faults and their
 * line-numbered messages, bounds on entries, depth and bytes, counted work along hash chains, and
 * the writer's refusal to write a table the reader would refuse.
 */
#include "LuaFixture.h"

#include "io/ByteArrayInputStream.h"
#include "io/ByteArrayOutputStream.h"
#include "lang/Ptr.h"
#include "lua/LuaBudget.h"
#include "lua/LuaTableReader.h"
#include "support/BusyProcessors.h"
#include "support/SaveFixtures.h"
#include "support/TimeLimit.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{

using Outcome = lua::LuaTableReader::Outcome;
using namespace std::string_literals;

// Random texts of one statement `a = <value>`, then separators, then a tail
// that Lua might read as more of the statement.

template <size_t N> void addOneOf(std::mt19937& random, std::string& text, const char* const (&items)[N])
{
    // N is deduced from the array, so a braced list of literals can be passed directly.
    text += items[random() % N];
}

// Half the time a fixed form, otherwise up to ten random digits with an optional sign, point,
// exponent and division.
void addNumber(std::mt19937& random, std::string& text)
{
    static const char* const forms[] = {
        "0", "-0", "0.0", "-0e5", "007", "1.5", ".5", "5.", "1e999", "-1e999", "1e-999", "-1e-999", "3.4e38",
        "1E+20", "2.5e-3", "1/0", "-1/0", "0/0", "-0/0", "1/ 0", "2/4", "0/5", "-0/5", "1e999/1e999",
        "16777217", "16777217.000000001", "1.000000059604644775390625000000001",
        // Refused by Lua or by the reader.
        "0x10", "1..2", "1e", "1e+", "1.5.5", "9e9e9", "1_000"};
    if (random() % 2)
        return addOneOf(random, text, forms);
    if (random() % 3 == 0)
        text += '-';
    const unsigned digits = 1 + random() % 10;
    // point ranges over 0 to digits + 2: 0 gives ".ddd", a middle value splits the digits, digits
    // gives a trailing "ddd.", and larger values give no point.
    const unsigned point = random() % (digits + 3);
    for (unsigned i = 0; i < digits; ++i)
    {
        if (i == point)
            text += '.';
        text += static_cast<char>('0' + random() % 10);
    }
    if (point == digits)
        text += '.';
    if (random() % 3 == 0)
    {
        addOneOf(random, text, {"e", "E", "e+", "E-"});
        // Exponent digits from 0 to 59.
        text += std::to_string(random() % 60);
    }
    if (random() % 6 == 0)
    {
        addOneOf(random, text, {"/", "/ ", " / "});
        addOneOf(random, text, {"0", "3", "0.5", "7e-3", "1e999"});
    }
}

// A quoted string of up to four pieces, escapes valid and invalid, raw line breaks and odd bytes
// among them.
void addString(std::mt19937& random, std::string& text)
{
    static const char* const pieces[] = {
        "x",      "hello",  " ",        "--",   "]]",   "\\n",   "\\r",    "\\\\",  "\\\"", "\\'",  "\"",
        "'",      "\\a",    "\\q",      "\\0",  "\\00", "\\255", "\\1234", "\\300", "\\\n", "\\\r", "\\\r\n",
        "\\\n\r", "\\\r\r", "\xc3\xa9", "\x80", "\xff", "\t",    "\v",     "\f",    "\n",   "\r"};
    const char quote = random() % 2 ? '"' : '\'';
    text += quote;
    for (unsigned n = random() % 5; n > 0; --n)
    {
        // One piece in twelve is a raw zero byte.
        if (random() % 12)
            addOneOf(random, text, pieces);
        else
            text += '\0';
    }
    // One string in twenty is left unclosed.
    if (random() % 20)
        text += quote;
}

// Declared ahead because addTable and addValue call each other.
void addValue(std::mt19937& random, std::string& text, int depth);

void addTable(std::mt19937& random, std::string& text, int depth)
{
    text += '{';
    // Past Lua's batch of 50 positional items, with keys among them.
    if (random() % 8 == 0)
    {
        // 45 to 54 positional items, then up to two keys from 46 to 55 that may repeat a
        // positional index, then one last item with no comma; items = 50 writes "1,...,50," then
        // perhaps "[48] = 'k'," then "51".
        const unsigned items = 45 + random() % 10;
        for (unsigned i = 1; i <= items; ++i)
            text += std::to_string(i) + ",";
        for (unsigned n = random() % 3; n > 0; --n)
            text += "[" + std::to_string(46 + random() % 10) + "] = 'k',";
        text += std::to_string(items + 1);
    }
    // Up to four entries, each positional, named (`nil` and `end` among the names), or under a
    // bracketed key of a number, string, boolean or table.
    for (unsigned n = random() % 5; n > 0; --n)
    {
        addOneOf(random, text, {"", "", " ", "\n", "\r\n"});
        switch (random() % 4)
        {
        case 0:
        case 1:
            break;
        case 2:
            addOneOf(random, text, {"x = ", "y = ", "_k = ", "nil = ", "end = "});
            break;
        default:
            text += '[';
            switch (random() % 4)
            {
            case 0:
                addOneOf(random, text, {"1", "2", "3", "1.0", "2/2", "1e0"});
                break;
            case 1:
                addNumber(random, text);
                break;
            case 2:
                addString(random, text);
                break;
            default:
                addOneOf(random, text, {"true", "false", "{}"});
                break;
            }
            text += "] = ";
            break;
        }
        addValue(random, text, depth);
        // n > 1 means another entry follows, so separators go between entries and after the last
        // one only one time in three.
        if (n > 1 || random() % 3 == 0)
            addOneOf(random, text, {",", ";", ", ", " ,"});
    }
    // One table in twenty is left unclosed.
    if (random() % 20)
        text += '}';
}

void addValue(std::mt19937& random, std::string& text, int depth)
{
    // Only depth > 0 allows case 5, a table built at depth - 1; started at 2, a value holds at
    // most two nested tables.
    switch (random() % (depth > 0 ? 6 : 5))
    {
    case 0:
    case 1:
        return addNumber(random, text);
    case 2:
    case 3:
        return addString(random, text);
    case 4:
        return addOneOf(random, text, {"true", "false"});
    default:
        return addTable(random, text, depth - 1);
    }
}

// Zero to three pieces of whitespace or comments, some of them unclosed.
void addSeparators(std::mt19937& random, std::string& text)
{
    static const char* const pieces[] = {// Spaces and line breaks.
                                         " ", "\r", "\n", "\r\n", "\n\r", "\f", "\v", "\t",
                                         // Short and long comments, ended by either line break or not ended.
                                         "-- c\r", "-- c\n", "--\r", "--\n", "---\r", "--[ c\r", "--[= c\n",
                                         "--[[ c ]]", "--[[ c\r ]]\r", "--[==[ ]] ]=] \n ]==]", "--[[x]]\n",
                                         "--[=[ c ]]\r ]=]", "--[[ c", "-- c -- d\r"};
    for (unsigned n = random() % 4; n > 0; --n)
        addOneOf(random, text, pieces);
}

void addTail(std::mt19937& random, std::string& text)
{
    static const char* const operators[] = {
        "+", "-", "*", "/", "%", "^", "..", "==", "~=", "<", "<=", ">", ">=", "=", ",", "and", "or", "..."};
    static const char* const operands[] = {"1",    "2",   "0",     "1e3", ".5", "'y'", "\"y\"", "{}",  "{1}",
                                           "true", "nil", "false", "b",   "-1", "f()", "not b", "#'x'"};
    static const char* const statements[] = {"b = 2",  "f()",     "f'x'",        "return",      "return 1",
                                             "do end", "x.y = 1", "b, c = 1, 2", "local x = 1", ";"};
    static const char* const tokens[] = {// Punctuation besides the operators, calls and indexing.
                                         "#", ".", ":", ";", "(", ")", "[", "]", "{", "}", "()", "(1)",
                                         "('x')", ":len()", "[1]", ".x", "['k']",
                                         // Names and keywords; never `a`, which would assign it again.
                                         "b", "x", "_", "print", "f", "and", "break", "do", "else", "elseif",
                                         "end", "false", "for", "function", "if", "in", "local", "nil", "not",
                                         "or", "repeat", "return", "then", "true", "until", "while",
                                         // Stray bytes.
                                         "@", "$", "!", "?", "`", "\\", "\x80", "\xff", "\x1b"};
    // A quarter of tails continue the value with an operator and operand, a quarter add a whole
    // statement, and half add one to four stray tokens, zero bytes included.
    switch (random() % 4)
    {
    case 0:
        addOneOf(random, text, operators);
        addOneOf(random, text, {"", " ", "\n"});
        return addOneOf(random, text, operands);
    case 1:
        return addOneOf(random, text, statements);
    default:
        for (unsigned n = 1 + random() % 4; n > 0; --n)
        {
            switch (random() % 10)
            {
            case 0:
                text.append(1 + random() % 2, '\0');
                break;
            case 1:
            case 2:
                addOneOf(random, text, operators);
                break;
            case 3:
                addOneOf(random, text, operands);
                break;
            default:
                addOneOf(random, text, tokens);
                break;
            }
            addOneOf(random, text, {"", " ", " "});
        }
    }
}

struct LuaTableReaderTest : luatest::LuaFixture
{
    // `same` uses rawget and walks both tables, so a key present in only one of them makes them
    // differ.
    LuaTableReaderTest()
    {
        // Deep equality, NaN equal to NaN, and -0 told from 0 by the sign
        // of the infinity it divides into.
        run("function same(a, b)\n"
            "  if type(a) ~= type(b) then return false end\n"
            "  if type(a) == 'number' then\n"
            "    if a ~= a then return b ~= b end\n"
            "    if a == 0 and b == 0 then return 1 / a == 1 / b end\n"
            "    return a == b\n"
            "  end\n"
            "  if type(a) ~= 'table' then return a == b end\n"
            "  for k, v in pairs(a) do if not same(v, rawget(b, k)) then return false end end\n"
            "  for k in pairs(b) do if rawget(a, k) == nil then return false end end\n"
            "  return true\n"
            "end");
    }

    // A fresh reader each time, so its error and counts start anew.
    Outcome read(lua::LuaTable& table, const std::string& text)
    {
        lua::LuaTableReader reader(&state);
        return reader.read(text.data(), text.size(), table);
    }

    std::string write(const lua::LuaTable& table)
    {
        io::ByteArrayOutputStream out;
        table.write(out, 0, false);
        return std::string(out.getBytes().begin(), out.getBytes().end());
    }

    /// Whether the reader makes of `text` what Lua makes of it.
    void expectReadAsLuaDoes(const std::string& text)
    {
        // A `same` result alone would pass when both sides are empty; `next(l) ~= nil` also
        // requires that Lua's load gave at least one entry.
        lua::LuaTable byReader(&state);
        EXPECT_EQ(read(byReader, text), Outcome::READ);
        lua::LuaTable byLua(&state);
        io::ByteArrayInputStream in(text.data(), static_cast<int>(text.size()));
        byLua.load(in);
        globals().set("r", byReader);
        globals().set("l", byLua);
        run("ok = same(r, l) and next(l) ~= nil");
        EXPECT_TRUE(globals().getBoolean("ok")) << text;
    }
};

// The first loop builds each table in Lua, writes it with the writer and checks that the written
// text reads back as Lua reads it; the second checks texts given directly.
TEST_F(LuaTableReaderTest, ReadsWhatTheWriterWritesAsLuaDoes)
{
    // Tables through the writer of today.
    const char* tables[] = {
        "{ e = {}, a = { e = {} } }",
        "{ list = { 10, 20, 30 }, n = { 'a', 'b', x = 5 } }",
        "{ h = (function() local h = { 'one' } h[3] = 'three' h[5] = {} return h end)() }",
        "{ w = { ['end'] = 1, [''] = 2, ['two words'] = 3, [1.5] = true, [false] = 'f', [true] = {}, [-7] = 0,"
        "  [1/0] = 'inf', [-1/0] = '-inf', [1e300] = 1, [0.1] = 2 } }",
        "{ v = { 1500, 1.5, 0.1, 1234567, 1e-7, 1e20, -2.25, -0, 0, 1/0, -1/0, 0/0, 3.4e38, -1.17549435e-38,"
        "  123456789, 16777217, 2^53 } }",
        "{ s = 'q\"b\\\\n\\n\\r\\0z\\1\\127\\128\\255', t = '', u = 'UTF-8 \\195\\169', w = '\\\\000 1' }",
        "{ nested = { { { { 'deep', { x = { y = { z = true } } } } } } }, flag = false }",
    };
    for (const char* table : tables)
    {
        SCOPED_TRACE(table);
        run(std::string("t = ") + table);
        expectReadAsLuaDoes(write(globals().getTable("t")));
    }
    // Texts that this writer wrote before: infinities as 1/0, the exponent
    // with three digits, and what Lua's own syntax allows around them.
    const char* texts[] = {
        "v = {\n    1/0,-1/0,0/0,\n}\n",
        "n = 1.5e+006\nm = 1e-007\nk = -2.5E+020\n",
        "a = 7\nb = {c = 'x'}\n",
        "a = 1; b = { 'x'; y = 2; [3] = \"z\", }\r\nd = '\\'\\a\\b\\f\\t\\v\\q\\\"'\n",
        "s = \"line\\\nnext\\\r\nlast\"\n",
    };
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        expectReadAsLuaDoes(text);
    }
}

// Each text must give MALFORMED with its line-numbered message, leave the stack height unchanged,
// and keep exactly the statements before the fault: in "call", `a = 7` is kept, `error('broken')`
// is refused as no assignment, and `b = 8` is never reached.
TEST_F(LuaTableReaderTest, RunsNothingAndKeepsTheStatementsBeforeAFault)
{
    struct Case
    {
        const char* name;
        std::string text;
        // True of the table read, r.
        const char* check;
        const char* error;
    };
    const Case cases[] = {
        {"comparison loop",
         "a=1 local x='x' for i=1,22 do x=x..x end local s,t=x..'a',x..'b' while true do if s<t then end end",
         "r.a == 1 and r.x == nil", "line 1: a name expected"},
        {"endless loop", "a = 1\nwhile true do end\n", "r.a == 1", "line 2: a name expected"},
        {"call", "a = 7\nerror('broken')\nb = 8\n", "r.a == 7 and r.b == nil", "line 2: '=' expected"},
        {"syntax error", "a = = 7\n", "next(r) == nil", "line 1: a value expected"},
        {"global as a value", "a = 1\nb = a\n", "r.a == 1 and r.b == nil", "line 2: a value expected"},
        {"variable in a table", "a = {x}\n", "next(r) == nil", "line 1: '=' expected"},
        {"expression", "a = 1 + 1\n", "next(r) == nil", "line 1: end of statement expected"},
        {"two strings", "a = 'x' 'y'\n", "next(r) == nil", "line 1: end of statement expected"},
        {"string method", "a = ('x'):rep(30)\n", "next(r) == nil", "line 1: a value expected"},
        {"hexadecimal", "a = 0x10\n", "next(r) == nil", "line 1: malformed number 0x10"},
        {"nil", "a = nil\n", "next(r) == nil", "line 1: a value expected"},
        // A fault right after a value: the statement is whole unless what
        // follows, past comments, could continue its value.
        {"comment", "a = 1 -- note\n", "r.a == 1", "line 1: a name expected"},
        {"long comment", "keep = 'k' --[[c]] after = 1", "r.keep == 'k' and r.after == nil",
         "line 1: a name expected"},
        {"unfinished long comment", "a = 1 --[==[ c ]]\n", "r.a == 1", "line 1: a name expected"},
        {"stray byte", "a = 1 @ b = 2", "r.a == 1 and r.b == nil", "line 1: a name expected"},
        {"operator past a comment", "a = 1 -- c\n+ 1\n", "next(r) == nil",
         "line 1: end of statement expected"},
        {"operator past a long comment", "a = 'k' --[==[ ]] ]=] ]==] .. 'x'", "next(r) == nil",
         "line 1: end of statement expected"},
        {"or", "a = false or true\n", "next(r) == nil", "line 1: end of statement expected"},
        {"and past comments", "a = 1 --[[x]] --y\n\n and 2\n", "next(r) == nil",
         "line 1: end of statement expected"},
        {"long string", "a = [[x]]\n", "next(r) == nil", "line 1: a value expected"},
        {"field of a name", "a.b = 1\n", "next(r) == nil", "line 1: '=' expected"},
        {"reserved word", "end = 1\n", "next(r) == nil", "line 1: a name expected"},
        {"unfinished string", "a = 'x\ny'\n", "next(r) == nil", "line 1: unfinished string"},
        {"escape too large", "a = '\\400'\n", "next(r) == nil", "line 1: escape sequence too large"},
        {"unclosed table", "a = 1\nb = { 1, 2\n", "r.a == 1 and r.b == nil", "line 3: '}' expected"},
        {"NaN as a key", "a = { [0/0] = 1 }\n", "next(r) == nil", "line 1: NaN as a key"},
        {"table as a key", "a = { [{}] = 1 }\n", "next(r) == nil", "line 1: a table as a key"},
        {"precompiled chunk", std::string("\x1bLuaQ\0\x01\x04\x08\x04\x08\0", 12), "next(r) == nil",
         "line 1: a name expected"},
        {"two minus signs", "a = --1\n", "next(r) == nil", "line 1: a number expected"},
        {"division by a name", "a = 1/x\n", "next(r) == nil", "line 1: a number expected"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        lua::LuaTable table(&state);
        const int top = state.getTop();
        lua::LuaTableReader reader(&state);
        EXPECT_EQ(reader.read(c.text.data(), c.text.size(), table), Outcome::MALFORMED);
        EXPECT_EQ(reader.getError(), c.error);
        EXPECT_EQ(state.getTop(), top);
        globals().set("r", table);
        // The check is evaluated by Lua against the table published as `r`.
        run(std::string("ok = ") + c.check);
        EXPECT_TRUE(globals().getBoolean("ok"));
    }
}

// Texts Lua cannot compile, or from which the reader keeps no `a`, are skipped; the rest run in
// Lua in an empty environment, and the `a` they assign must be `same` as the reader's.
TEST_F(LuaTableReaderTest, KeepsOnlyWhatLuaGivesForTheSameText)
{
    // Texts where the two once differed, then random ones.
    std::vector<std::string> texts = {
        "a = 1 -- c\r+ 1",
        "a = \"x\" -- c\r.. \"y\"",
        "a = true -- x\r\rand false",
        "a = 1\0* 2"s,
        "a = 1\0/2"s,
        "a = 1, f()",
        // Just above halfway between two floats: read as a double first,
        // they round to the lower one.
        "a = 16777217.000000001",
        "a = 1.000000059604644775390625000000001",
        "a = { -0, 1/0 }",
        "a = { 1, [1] = 2 }",
    };
    std::mt19937 random(20261215);
    const int generated = 100000;
    for (int i = 0; i < generated; ++i)
    {
        std::string text = "a = ";
        addValue(random, text, 2);
        addSeparators(random, text);
        addTail(random, text);
        texts.push_back(text);
    }

    lua_State* L = state.getLuaState();
    // One budget object serves all texts; restart is called before each run.
    lua::LuaBudget budget(&state, 100000, size_t(16) << 20);
    lua::LuaTableReader reader(&state);
    lua::LuaTable kept(&state);
    int compared = 0;
    std::vector<std::string> differing;
    for (const std::string& text : texts)
    {
        // A text that Lua does not compile may keep anything.
        const int top = state.getTop();
        // The comparison needs four slots above top at most: environment, `same`, and its two
        // arguments.
        state.reserve(4);
        if (luaL_loadbuffer(L, text.data(), text.size(), "t") != 0)
        {
            lua_settop(L, top);
            continue;
        }
        // Clearing `a` first keeps a value from an earlier text from counting as read.
        kept.setNil("a");
        reader.read(text.data(), text.size(), kept);
        if (kept.isNil("a"))
        {
            lua_settop(L, top);
            continue;
        }
        // Run in an empty environment.
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfenv(L, -3);
        lua_insert(L, -2);
        budget.restart();
        lua_pcall(L, 0, 0, 0);
        // The run's outcome is not checked; whatever it assigned to `a` before stopping is what
        // gets compared, and an error message left above the environment is dropped here.
        lua_settop(L, top + 1);
        lua_getglobal(L, "same");
        state.push(kept);
        // Replaces the kept table by its field `a`, so `same` gets the reader's value and then
        // Lua's.
        lua_getfield(L, -1, "a");
        lua_remove(L, -2);
        lua_getfield(L, top + 1, "a");
        // `same` itself must not fail.
        ASSERT_EQ(lua_pcall(L, 2, 1, 0), 0) << lua_tostring(L, -1);
        if (!lua_toboolean(L, -1))
            differing.push_back(::testing::PrintToString(text));
        lua_settop(L, top);
        ++compared;
    }
    // Reports the number of differing texts and prints at most the first 20.
    EXPECT_TRUE(differing.empty()) << differing.size() << " texts read otherwise than Lua runs them, as "
                                   << ::testing::PrintToString(std::vector<std::string>(
                                          differing.begin(),
                                          differing.begin() + std::min<size_t>(differing.size(), 20)));
    // The generated texts reach Lua and the reader alike.
    EXPECT_GT(compared, generated / 10);
}

// list(n) gives `a` a table of n empty tables, nest(n) n nested tables, and `longest` is 5 +
// (MAX_BYTES - 7) + 2 = MAX_BYTES bytes; each case at a bound reads and one step further is
// PAST_BOUND.
TEST_F(LuaTableReaderTest, TextPastItsBoundsIsRefusedAndAtTheBoundsRead)
{
    const int entries = lua::LuaTableReader::MAX_ENTRIES;
    const int depth = lua::LuaTableReader::MAX_DEPTH;
    auto list = [](int items)
    {
        std::string text = "a = {";
        for (int i = 0; i < items; ++i)
            text += "{},";
        return text + "}\n";
    };
    auto nest = [](int levels) { return "a = " + std::string(levels, '{') + std::string(levels, '}') + "\n"; };
    std::string longest = "s = '" + std::string(lua::LuaTableReader::MAX_BYTES - 7, 'x') + "'\n";
    struct Case
    {
        const char* name;
        std::string text;
        Outcome outcome;
    };
    const Case cases[] = {
        {"most entries", list(entries - 1), Outcome::READ},
        {"one entry more", list(entries), Outcome::PAST_BOUND},
        {"deepest table", nest(depth), Outcome::READ},
        {"one level deeper", nest(depth + 1), Outcome::PAST_BOUND},
        {"longest text", longest, Outcome::READ},
        {"one byte more", longest + " ", Outcome::PAST_BOUND},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        lua::LuaTable table(&state);
        const int top = state.getTop();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(read(table, c.text), c.outcome);
        // Reads at the bound must also end within the test time limit.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                  test::timeLimit(0.5));
        EXPECT_EQ(state.getTop(), top);
        // A read text holds its one entry; a refused one leaves the table empty.
        EXPECT_EQ(table.size(), c.outcome == Outcome::READ ? 1 : 0);
    }
}

// The reader counts steps along hash chains as it inserts; ordinary keys stay far below the bound,
// while 8192 keys of one hash must be refused with a message about those steps.
TEST_F(LuaTableReaderTest, WorkAlongHashChainsIsCountedAndBounded)
{
    const int entries = lua::LuaTableReader::MAX_ENTRIES - 1;
    std::string numbered;
    for (int i = 1; i <= 99990; ++i)
    {
        const std::string n = std::to_string(i);
        // Each line assigns a string under a key that differs from the others only in its trailing
        // number.
        numbered += "a_rather_long_key_name_for_entry_number_" + n + " = \"value " + n + "\"\n";
    }
    struct Case
    {
        const char* name;
        std::string text;
        /// The entries read: all of them, or fewer when refused.
        int read;
    };
    const Case cases[] = {
        // Keys that differ in the digits at their end.
        {"numbered names", numbered, 99990},
        // Keys that differ only in bytes that a hash of every third byte skips.
        {"keys of skipped bytes", test::saveOfKeys(entries, true), entries},
        {"keys of other bytes", test::saveOfKeys(entries, false), entries},
        {"keys of one hash", test::saveOfCollidingKeys(8192), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        unsigned long steps[2] = {0, 0};
        // The count is the same in a fresh interpreter, with every processor
        // busy or not.
        for (int busy = 0; busy < 2; ++busy)
        {
            // The second pass keeps every processor busy; equal counts in both show the bound
            // rests on counted steps, not on time.
            std::unique_ptr<test::BusyProcessors> load(busy ? new test::BusyProcessors : nullptr);
            lang::Ptr<lua::LuaState> fresh(new lua::LuaState);
            lua::LuaTable table(fresh.get());
            lua::LuaTableReader reader(fresh.get());
            const Outcome outcome = reader.read(c.text.data(), c.text.size(), table);
            steps[busy] = reader.getChainSteps();
            if (c.read > 0)
            {
                EXPECT_EQ(outcome, Outcome::READ) << reader.getError();
                EXPECT_EQ(table.size(), c.read);
                EXPECT_LT(steps[busy], lua::LuaTableReader::MAX_CHAIN_STEPS / 20);
            }
            else
            {
                EXPECT_EQ(outcome, Outcome::PAST_BOUND);
                EXPECT_NE(reader.getError().find("steps along hash chains"), std::string::npos)
                    << reader.getError();
                // Refused early on: one table's growth may pass the bound
                // by about as much again.
                EXPECT_GT(steps[busy], lua::LuaTableReader::MAX_CHAIN_STEPS);
                EXPECT_LT(steps[busy], 3 * lua::LuaTableReader::MAX_CHAIN_STEPS);
                EXPECT_LT(table.size(), 8192);
            }
        }
        EXPECT_EQ(steps[0], steps[1]);
    }
}

TEST_F(LuaTableReaderTest, WhatTheWriterWouldNotReadBackItDoesNotWrite)
{
    // A game's table of keys made to share one hash chain.
    lua::LuaTable table(&state);
    const std::string colliding = test::saveOfCollidingKeys(8192);
    // With ULONG_MAX as its second argument the reader accepts the colliding save that the default
    // reader refuses in the test above.
    ASSERT_EQ(lua::LuaTableReader(&state, ULONG_MAX).read(colliding.data(), colliding.size(), table), Outcome::READ);
    ASSERT_EQ(table.size(), 8192);
    io::ByteArrayOutputStream out;
    try
    {
        // The writer must throw before writing anything, so the output stays empty.
        table.write(out, 0, false);
        ADD_FAILURE() << "written";
    }
    catch (const lua::LuaException& e)
    {
        EXPECT_NE(std::string(e.what()).find("would not read back"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(out.getBytes().empty());

    // As many keys of other hashes are written.
    run("t = {} for i = 1, 8192 do t['key' .. i] = i end");
    lua::LuaTable other = globals().getTable("t");
    EXPECT_NE(write(other).find("key8192 = 8192"), std::string::npos);
}

} // namespace
