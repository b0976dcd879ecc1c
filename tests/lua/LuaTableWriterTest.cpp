/*
 * Checks the text that LuaTable::write produces and that LuaTable::load reads back. LuaTableText
 * builds tables by running Lua, writes them into a byte array and loads text from one. Tests
 * compare exact bytes, round trips of strings and special numbers, loading into a table that keeps
 * its entries and sees no globals, and what is left out: entries past MAX_WRITE_DEPTH, top-level
 * keys that are not plain names, cycles, functions and _G, each with the warnings caught by
 * CapturingLogListener. Text past the reader's entry or byte bounds is refused whole before any
 * byte is written.
 */
#include "LuaFixture.h"

#include "io/ByteArrayInputStream.h"
#include "io/ByteArrayOutputStream.h"
#include "lua/LuaTableReader.h"
#include "lua/LuaTableWriter.h"
#include "support/CapturingLogListener.h"
#include "support/PageFaults.h"
#include "support/TimeLimit.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace
{

using luatest::LuaFixture;

struct LuaTableText : LuaFixture
{
    // Each call writes into a fresh stream, so the result holds this one table's text.
    std::string write(const lua::LuaTable& table)
    {
        io::ByteArrayOutputStream out;
        table.write(out, 0, false);
        const std::vector<uint8_t>& bytes = out.getBytes();
        return std::string(bytes.begin(), bytes.end());
    }

    void load(lua::LuaTable& table, const std::string& text)
    {
        io::ByteArrayInputStream in(text.data(), static_cast<int>(text.size()));
        table.load(in);
    }

    // A chain of `depth` tables below the key `next`.
    lua::LuaTable chain(int depth)
    {
        // For example chain(2) sets chain to { next = { next = {} } }, so walking next from the
        // result finds 2 tables.
        run("chain = {} local t = chain for i = 1, " + std::to_string(depth) +
            " do t.next = {} t = t.next end");
        return globals().getTable("chain");
    }
};

TEST_F(LuaTableText, ExactBytes)
{
    struct Case
    {
        const char* name;
        const char* table;
        const char* text;
    };
    // Top-level entries are key = value lines with no comma; nested tables indent by four spaces,
    // end each entry with a comma and write an empty table as braces around an empty line. Integer
    // keys running from 1 share one line, and a hole ends the run so later indexes get an explicit
    // [n]. At top level, array values, functions, _G, this and keys that are not plain names are
    // dropped, so keys needing brackets are put at both levels.
    const Case cases[] = {
        {"empty top level", "{}", "\n"},
        {"nested empty table", "{ e = {} }", "e = {\n\n}\n"},
        {"deeper empty table", "{ a = { e = {} } }", "a = {\n    e = {\n\n    },\n}\n"},
        {"array run", "{ list = { 10, 20, 30 } }", "list = {\n    10,20,30,\n}\n"},
        {"run then named entry", "{ n = { 'a', 'b', x = 5 } }", "n = {\n    \"a\",\"b\",\n    x = 5,\n}\n"},
        {"hole closes the run", "{ h = (function() local h = { 'one' } h[3] = 'three' return h end)() }",
         "h = {\n    \"one\",\n    [3] = \"three\",\n}\n"},
        {"reserved word", "{ ['end'] = 2, w = { ['end'] = 1 } }", "w = {\n    [\"end\"] = 1,\n}\n"},
        {"empty key", "{ [''] = 1, w = { [''] = 2 } }", "w = {\n    [\"\"] = 2,\n}\n"},
        {"key with a blank", "{ ['two words'] = 1, w = { ['two words'] = 2 } }",
         "w = {\n    [\"two words\"] = 2,\n}\n"},
        {"skipped entries", "{ 1, 2, f = print, _G = _G, this = 5, v = true }", "v = true\n"},
        {"other keys nested", "{ w = { [1.5] = true, [false] = 'f' } }", ""},
        {"numbers keep their value", "{ v = { 1500, 1.5, 0.1, 1234567, 1e-7, 1e20, -2.25 } }",
         "v = {\n    1500,1.5,0.1,1234567,1e-007,1e+020,-2.25,\n}\n"},
        {"infinity and NaN", "{ v = { 1/0, -1/0, 0/0 } }", "v = {\n    1e999,-1e999,0/0,\n}\n"},
        {"escaped string", "{ s = 'q\"b\\\\n\\n\\r\\0z\\1\\127\\128' }",
         "s = \"q\\\"b\\\\n\\n\\r\\000z\\001\\127\200\"\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        run(std::string("t = ") + c.table);
        std::string text = write(globals().getTable("t"));
        // This row's two hash entries come in an order Lua does not fix, so both orders are
        // accepted and its text field goes unused.
        if (std::string(c.name) == "other keys nested")
        {
            // Two hash entries: either order.
            EXPECT_TRUE(text == "w = {\n    [1.5] = true,\n    [false] = \"f\",\n}\n" ||
                        text == "w = {\n    [false] = \"f\",\n    [1.5] = true,\n}\n")
                << text;
            continue;
        }
        // Numbers keep a three-digit exponent, infinities become 1e999 and -1e999 and NaN becomes
        // 0/0; newline and carriage return keep their letter escapes, other control bytes and 127
        // become three-digit decimal escapes, and bytes from 128 up are copied as they are.
        EXPECT_EQ(text, c.text);
    }
}

TEST_F(LuaTableText, ObjectWritesOnlyItsData)
{
    lua::LuaObject object(&state);
    object.set("score", 12.0f);
    // The object's this and _G entries are not written.
    EXPECT_EQ(write(object), "score = 12\n");
}

TEST_F(LuaTableText, RoundTripKeepsStringsAndNumbers)
{
    lua::LuaTable saved(&state);
    // Each string has bytes that need escaping or text that would read as Lua syntax if copied
    // raw: quotes, backslashes, line breaks, a NUL, something shaped like an escape, long-bracket
    // and comment marks, control and UTF-8 bytes, and quotes around a concatenation.
    const std::string strings[] = {
        "plain",
        "quote \" and backslash \\",
        "line\nbreak\r\n",
        std::string("nul\0inside", 10),
        "\\000 looks like an escape",
        "]] and [[ and --comment",
        "\x01\x1f\x7f bytes",
        "UTF-8 \xc3\xa9\xe2\x82\xac",
        "\" .. os.exit() .. \"",
    };
    // Floats at the edges: 16777216 is 2^24, -3.4e38 is near the largest magnitude and
    // 1.17549435e-38 is the smallest normal value, along with zero and both infinities.
    const float numbers[] = {1234567.0f,      0.1f, 1e-7f, 16777216.0f, -3.4e38f,
                             1.17549435e-38f, 0.0f, -0.5f, INFINITY,    -INFINITY};
    lua::LuaTable list(&state);
    for (size_t i = 0; i < sizeof strings / sizeof strings[0]; ++i)
        list.set(static_cast<int>(i) + 1, strings[i]);
    lua::LuaTable values(&state);
    for (size_t i = 0; i < sizeof numbers / sizeof numbers[0]; ++i)
        values.set(static_cast<int>(i) + 1, numbers[i]);
    lua::LuaTable keyed(&state);
    // Keys holding a quote or a NUL can only be written in bracketed form.
    keyed.set(strings[1], 1.0f);
    keyed.set(strings[3], 2.0f);
    saved.set("strings", list);
    saved.set("numbers", values);
    saved.set("keyed", keyed);
    saved.set("nan", NAN);
    saved.set("big", 123456789.0f);

    std::string text = write(saved);
    lua::LuaTable loaded(&state);
    load(loaded, text);

    lua::LuaTable loadedStrings = loaded.getTable("strings");
    for (size_t i = 0; i < sizeof strings / sizeof strings[0]; ++i)
    {
        SCOPED_TRACE(i);
        state.push(loadedStrings);
        // The value is read with its length so the embedded NUL survives; the pop removes both the
        // table and the value.
        lua_rawgeti(state.getLuaState(), -1, static_cast<int>(i) + 1);
        size_t length = 0;
        const char* value = lua_tolstring(state.getLuaState(), -1, &length);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(std::string(value, length), strings[i]);
        state.pop(2);
    }
    lua::LuaTable loadedNumbers = loaded.getTable("numbers");
    for (size_t i = 0; i < sizeof numbers / sizeof numbers[0]; ++i)
    {
        SCOPED_TRACE(numbers[i]);
        EXPECT_EQ(loadedNumbers.getNumber(static_cast<int>(i) + 1), numbers[i]);
    }
    EXPECT_EQ(loaded.getTable("keyed").getNumber(strings[1]), 1.0f);
    EXPECT_EQ(loaded.getTable("keyed").getNumber(strings[3]), 2.0f);
    // NaN never equals itself, so it is checked with isnan.
    EXPECT_TRUE(std::isnan(loaded.getNumber("nan")));
    EXPECT_EQ(loaded.getNumber("big"), 123456789.0f);
}

TEST_F(LuaTableText, ZeroInfinitiesAndNaNReadBackInEveryOrder)
{
    // A chunk keeps one constant per numeric value, and -0 equals 0.
    float values[] = {-0.0f, 0.0f, INFINITY, -INFINITY, NAN};
    // next_permutation visits all 120 orders only when it starts from the order its comparator
    // calls smallest; the floats cannot serve as that order, since -0 equals 0 and NaN orders
    // against nothing, so their distinct to_string texts are compared instead.
    std::sort(values, values + 5, [](float a, float b) { return std::to_string(a) < std::to_string(b); });
    // A saved NaN must read back as NaN; other values compare with ==, so -0 and 0 count as the
    // same.
    auto same = [](float loaded, float saved)
    { return std::isnan(saved) ? std::isnan(loaded) : loaded == saved; };
    int orders = 0;
    do
    {
        SCOPED_TRACE(::testing::PrintToString(std::vector<float>(values, values + 5)));
        lua::LuaTable saved(&state);
        lua::LuaTable list(&state);
        lua::LuaTable nested(&state);
        // Each value goes into the list, under x in its own table and one level deeper, so it is
        // written at three depths.
        for (int i = 0; i < 5; ++i)
        {
            list.set(i + 1, values[i]);
            lua::LuaTable inner(&state);
            inner.set("x", values[i]);
            lua::LuaTable deeper(&state);
            deeper.set(1, values[i]);
            inner.set("deeper", deeper);
            nested.set(i + 1, inner);
        }
        saved.set("list", list);
        saved.set("nested", nested);

        lua::LuaTable loaded(&state);
        load(loaded, write(saved));
        lua::LuaTable loadedList = loaded.getTable("list");
        lua::LuaTable loadedNested = loaded.getTable("nested");
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_TRUE(same(loadedList.getNumber(i + 1), values[i])) << "list " << i + 1;
            lua::LuaTable inner = loadedNested.getTable(i + 1);
            EXPECT_TRUE(same(inner.getNumber("x"), values[i])) << "nested " << i + 1;
            EXPECT_TRUE(same(inner.getTable("deeper").getNumber(1), values[i])) << "deeper " << i + 1;
        }
        ++orders;
    } while (std::next_permutation(values, values + 5,
                                   [](float a, float b) { return std::to_string(a) < std::to_string(b); }));
    // 5! = 120 orders were each written and read back.
    EXPECT_EQ(orders, 120);
}

TEST_F(LuaTableText, LoadFillsTheTableAndSeesNoGlobals)
{
    lua::LuaTable table(&state);
    table.set("kept", "yes");
    load(table, "\n");
    // Loading empty text keeps the existing entry and adds none.
    EXPECT_EQ(table.size(), 1);
    // Assignments in the text become entries of the table, and print reads as nil, so the chunk
    // runs without the global table.
    load(table, "added = 1\nhidden = print == nil\n");
    EXPECT_EQ(table.getString("kept"), "yes");
    EXPECT_EQ(table.getNumber("added"), 1.0f);
    EXPECT_TRUE(table.getBoolean("hidden"));
}

TEST_F(LuaTableText, LoadOfBadTextLeavesTheTableUnchanged)
{
    lua::LuaTable table(&state);
    table.set("kept", "yes");
    // The error on the second line stops the load before even the first line's a = 1 reaches the
    // table, so size() still counts only kept.
    EXPECT_EQ(errorOf([&] { load(table, "a = 1\nb = = 2\n"); }),
              "Error while compiling Lua: [string \"ByteArrayInputStream\"]:2: unexpected symbol near '='");
    EXPECT_EQ(table.size(), 1);

    lua_State* L = state.getLuaState();
    std::string bytecode = luatest::compileToBytecode(L, "a = 1");
    // A precompiled chunk is refused the same way and adds nothing.
    EXPECT_EQ(errorOf([&] { load(table, bytecode); }),
              "Error while compiling Lua: ByteArrayInputStream: precompiled chunks are not accepted");
    EXPECT_TRUE(table.isNil("a"));
}

TEST_F(LuaTableText, TooDeepAnEntryIsLeftOutWithAWarningAndTheRestWritten)
{
    // 500 levels hang below chain, and a plain entry sits beside them at top level.
    lua::LuaTable deep = chain(500);
    deep.set("after", "kept");
    test::CapturingLogListener log;
    lua::LuaTable loaded(&state);
    load(loaded, write(deep));
    EXPECT_EQ(loaded.getString("after"), "kept");
    int depth = 0;
    // Counts the tables below the loaded top level; a loaded chain of 3 gives 3.
    for (lua::LuaTable t = loaded; t.isTable("next"); t = t.getTable("next"))
        ++depth;
    // Only MAX_WRITE_DEPTH levels of the chain are written, and after is still kept.
    EXPECT_EQ(depth, lua::LuaTable::MAX_WRITE_DEPTH);

    std::vector<test::CapturedRecord> records = log.take();
    // One warning covers the whole cut subtree, not one per level left out.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, lang::log::WARNING);
    // The path names the first left-out entry: MAX_WRITE_DEPTH + 1 next keys joined by dots; the
    // message gives the bound as 150.
    std::string path = "next";
    for (int i = 0; i < lua::LuaTable::MAX_WRITE_DEPTH; ++i)
        path += ".next";
    EXPECT_NE(records[0].message.find("entry " + path + " is nested deeper than 150 levels"),
              std::string::npos)
        << records[0].message;
}

TEST_F(LuaTableText, TopLevelKeysWithoutTextAreNamedInAWarningEach)
{
    // Five top-level keys are not plain names: an integer, a string with a blank, a boolean, a
    // table and a fraction. kept and nested are written, nested keeps its [1] with no warning, and
    // print and _G are left out silently.
    run("t = { [1] = 'a', ['with space'] = 2, [true] = 3, [{}] = 4, [2.5] = 5, kept = 6, "
        "nested = { [1] = 'n', ['with space'] = 7 }, f = print, _G = _G }");
    test::CapturingLogListener log;
    lua::LuaTable loaded(&state);
    load(loaded, write(globals().getTable("t")));
    EXPECT_EQ(loaded.getNumber("kept"), 6);
    EXPECT_EQ(loaded.getTable("nested").getString(1), "n");

    std::vector<std::string> named;
    for (const test::CapturedRecord& record : log.take())
    {
        EXPECT_EQ(record.level, lang::log::WARNING);
        // The part before " is " names the key: strings in quotes and brackets, a table as [a
        // table].
        named.push_back(record.message.substr(0, record.message.find(" is ")));
    }
    std::sort(named.begin(), named.end());
    EXPECT_EQ(named,
              (std::vector<std::string>{"Table entry [\"with space\"]", "Table entry [1]",
                                        "Table entry [2.5]", "Table entry [a table]", "Table entry [true]"}));
}

TEST_F(LuaTableText, LongKeysAreShownInWarningsByTheirStartAndSize)
{
    auto times = [](const std::string& part, int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += part;
        return text;
    };
    // bytes is a million control bytes, name a 100-byte identifier, whole exactly 40 bytes, and
    // wide an x followed by 30 two-byte characters, 61 bytes in all.
    run("bytes = string.rep('\\1', 1000000) name = string.rep('k', 100) whole = string.rep('w', 40) "
        "wide = 'x' .. string.rep('\\195\\169', 30)");
    struct Case
    {
        const char* name;
        const char* build;
        std::string warning;
    };
    // A key over 40 bytes is shown by its start, an ellipsis and its size; a plain name goes
    // unquoted on the path, any other key in quotes and brackets with bytes escaped. The wide key
    // is cut after 39 bytes, x and 19 characters, because 40 would end inside a character; whole,
    // at exactly 40 bytes, is shown whole.
    const Case cases[] = {
        {"no name", "t = { ok = 1, [bytes] = 1 }",
         "Table entry [\"" + times("\\001", 40) + "\"\u2026 (1000000 bytes)] is no name"},
        {"name on the path to a cycle", "t = { [name] = {} } t[name].up = t",
         "Table entry " + std::string(40, 'k') + "\u2026 (100 bytes).up leads back"},
        // Not cut inside a character of two bytes.
        {"no name on the path to a cycle", "t = { w = { [wide] = {} } } t.w[wide].up = t",
         "Table entry w[\"x" + times("\xc3\xa9", 19) + "\"\u2026 (61 bytes)].up leads back"},
        {"short enough", "t = { w = { [whole] = {} } } t.w[whole].up = t",
         "Table entry w." + std::string(40, 'w') + ".up leads back"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        run(c.build);
        test::CapturingLogListener log;
        write(globals().getTable("t"));
        const std::vector<std::string> warnings = log.takeMessages(lang::log::WARNING);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].compare(0, c.warning.size(), c.warning), 0) << warnings[0];
        // The message stays under 200 bytes past the expected start, so the million-byte key never
        // appears whole.
        EXPECT_LT(warnings[0].size(), c.warning.size() + 200);
    }
}

TEST_F(LuaTableText, ALongKeyLeftOutCostsNoMoreThanTheSameStringAsAValue)
{
    // Page faults count the memory the save takes afresh, whatever the load.
    run("long = string.rep('\\1', " + std::to_string(lua::LuaTableReader::MAX_BYTES) + ")");
    auto faultsOfSave = [&](const char* build)
    {
        run(build);
        lua::LuaTable table = globals().getTable("t");
        io::ByteArrayOutputStream out;
        test::CapturingLogListener log;
        const long before = test::pageFaults();
        errorOf([&] { table.write(out, 0, false); });
        return test::pageFaults() - before;
    };
    const long asValue = faultsOfSave("t = { ok = 1, v = long }");
    const long asKey = faultsOfSave("t = { ok = 1, [long] = 1 }");
    // Leaving the key out, with a warning showing only its start, must touch fewer new pages than
    // handling the same string as a value.
    EXPECT_LT(asKey, asValue) << "page faults of the save with the string as a key " << asKey
                              << ", as a value " << asValue;
}

TEST_F(LuaTableText, TextPastTheReadersBoundsIsRefusedWholeAndAtOnce)
{
    struct Case
    {
        const char* name;
        std::string build;
        const char* error;
    };
    const std::string entries = std::to_string(lua::LuaTableReader::MAX_ENTRIES);
    const std::string bytes = std::to_string(lua::LuaTableReader::MAX_BYTES);
    // Entries are counted at each place they would be written, and left-out ones count too: one
    // table of 1000 values at 100 keys makes 100 × 1000 entries plus the 100 keys, past the 100000
    // bound. A list of MAX_ENTRIES values plus the list entry is one over, and s = "…" with its
    // line break adds 7 bytes, so a string of MAX_BYTES - 6 bytes is one byte too long.
    const Case cases[] = {
        {"ten tables that all refer to each other",
         "local l = {} for i = 1, 10 do l[i] = {} end "
         "for i = 1, 10 do for j = 1, 10 do l[i]['to' .. j] = l[j] end end t = { linked = l[1] }",
         "Table text would take more than 100000 entries, written or left out"},
        {"one table at many keys",
         "local s = {} for i = 1, 1000 do s[i] = i end t = {} for i = 1, 100 do t['k' .. i] = s end",
         "Table text would take more than 100000 entries, written or left out"},
        {"one table holding itself at many keys",
         "local s = {} for i = 1, 1000 do s[i] = s end t = {} for i = 1, 1000 do t['k' .. i] = s end",
         "Table text would take more than 100000 entries, written or left out"},
        {"one table of functions at many keys",
         "local s = {} for i = 1, 1000 do s[i] = function() end end t = {} for i = 1, 1000 do t['k' .. i] = "
         "s end",
         "Table text would take more than 100000 entries, written or left out"},
        {"one entry past the bound", "t = { list = {} } for i = 1, " + entries + " do t.list[i] = true end",
         "Table text would take more than 100000 entries, written or left out"},
        {"one long string", "t = { s = ('x'):rep(" + bytes + ") }",
         "Table text would be longer than 8388608 bytes"},
        {"one byte past the bound", "t = { s = ('x'):rep(" + bytes + " - 6) }",
         "Table text would be longer than 8388608 bytes"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        run(c.build);
        io::ByteArrayOutputStream out;
        int top = state.getTop();
        test::CapturingLogListener log;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(errorOf([&] { globals().getTable("t").write(out, 0, false); }), c.error);
        // The refusal must come within the time limit, however many paths the linked tables hold.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                  test::timeLimit(1.0));
        // A refused text writes nothing and leaves the stack top as before.
        EXPECT_TRUE(out.getBytes().empty());
        EXPECT_EQ(state.getTop(), top);
        // Nothing of a text that is not kept is reported as left out.
        for (const test::CapturedRecord& r : log.take())
            EXPECT_EQ(r.message.find("not written"), std::string::npos) << r.message;
    }
    // At the bounds, the text is written.
    run("t = { list = {} } for i = 1, " + std::to_string(lua::LuaTableReader::MAX_ENTRIES - 1) +
        " do t.list[i] = true end");
    EXPECT_FALSE(write(globals().getTable("t")).empty());
    run("t = { s = ('x'):rep(" + bytes + " - 7) }");
    // The 7 bytes around the string bring MAX_BYTES - 7 bytes of x to exactly MAX_BYTES.
    EXPECT_EQ(write(globals().getTable("t")).size(), lua::LuaTableReader::MAX_BYTES);
}

TEST_F(LuaTableText, DeepestWritableTableReadsBack)
{
    // A chain of exactly MAX_WRITE_DEPTH levels loses nothing.
    std::string text = write(chain(lua::LuaTable::MAX_WRITE_DEPTH));
    lua::LuaTable loaded(&state);
    load(loaded, text);
    int depth = 0;
    for (lua::LuaTable t = loaded; t.isTable("next"); t = t.getTable("next"))
        ++depth;
    EXPECT_EQ(depth, lua::LuaTable::MAX_WRITE_DEPTH);
}

TEST_F(LuaTableText, CyclesAreLeftOutAndSharedTablesWritten)
{
    struct Case
    {
        const char* name;
        const char* build;
        // True when the table read back from the text is right.
        const char* check;
        // The key named by the one warning; none when empty.
        const char* warned;
    };
    // An entry leading back to a table on the path being written is left out with one warning
    // naming its path; a table reached from two places without a cycle is written at each and
    // reads back as two separate tables.
    const Case cases[] = {
        {"itself", "t = { name = 'a', count = 3 } t.me = t", "r.name == 'a' and r.count == 3 and r.me == nil",
         "me"},
        {"nested cycle", "t = { keep = 1, a = { x = 2, b = { y = 3 } } } t.a.b.c = t.a",
         "r.keep == 1 and r.a.x == 2 and r.a.b.y == 3 and r.a.b.c == nil", "a.b.c"},
        {"in an array run", "t = { list = { 10, 20, 30 } } t.list[2] = t.list",
         "r.list[1] == 10 and r.list[2] == nil and r.list[3] == 30", "list[2]"},
        {"under a quoted key", "t = { w = { ['two words'] = {} } } t.w['two words'].up = t",
         "r.w['two words'].up == nil and next(r.w['two words']) == nil", "w[\"two words\"].up"},
        {"siblings", "shared = { 1 } t = { x = shared, y = { z = shared } }",
         "r.x[1] == 1 and r.y.z[1] == 1 and r.x ~= r.y.z", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        run(c.build);
        test::CapturingLogListener log;
        std::string text = write(globals().getTable("t"));
        lua::LuaTable loaded(&state);
        load(loaded, text);
        globals().set("r", loaded);
        run(std::string("ok = ") + c.check);
        EXPECT_TRUE(globals().getBoolean("ok")) << text;

        std::vector<test::CapturedRecord> warnings;
        for (const test::CapturedRecord& r : log.take())
            if (r.level == lang::log::WARNING)
                warnings.push_back(r);
        // An empty warned field means no warning may be logged.
        if (*c.warned == 0)
        {
            EXPECT_TRUE(warnings.empty());
            continue;
        }
        ASSERT_EQ(warnings.size(), 1u);
        // Paths join names with dots and show indexes and other keys in brackets, as in list[2]
        // and w["two words"].up.
        EXPECT_NE(warnings[0].message.find(std::string("entry ") + c.warned + " leads"), std::string::npos)
            << warnings[0].message;
    }
}

TEST(LuaTableWriter, Identifiers)
{
    struct Case
    {
        const char* key;
        bool identifier;
    };
    // A key is an identifier when it starts with an ASCII letter or underscore, goes on with those
    // and digits, and is not a reserved word; reserved words match case-sensitively, so End
    // passes, and UTF-8 letters fail, as café shows.
    const Case cases[] = {
        {"name", true}, {"_G", true},     {"a1_b", true}, {"", false},          {"1a", false},
        {"end", false}, {"while", false}, {"End", true},  {"two words", false}, {"caf\xc3\xa9", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(lua::isIdentifier(c.key), c.identifier);
    }
    // The length-taking overload looks at all 3 bytes, and the embedded zero byte makes the key
    // fail.
    EXPECT_FALSE(lua::isIdentifier("a\0b", 3));
    EXPECT_EQ(lua::reservedWords().size(), 21u);
}

} // namespace
