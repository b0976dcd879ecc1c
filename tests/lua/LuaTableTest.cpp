/*
 * Exercises lua::LuaTable and lua::LuaObject against the Lua state held by LuaFixture: typed
 * getters with their conversions and defaults, the errors of getTable, removal by setting an empty
 * handle, null keys, copies surviving garbage collection, an object's own entries, and traversal
 * through LuaTableVisitor. Lua text is run to build tables, and errorOf turns a raised error into
 * its message. Several tests compare the stack top before and after a failing call to show that
 * nothing is left pushed. The last test checks that releasing references needs no new memory.
 */
#include "LuaFixture.h"

#include "lua/LuaTableVisitor.h"

#include "lua/LuaApi.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{

using luatest::LuaFixture;

struct LuaTableTest : LuaFixture
{
};

TEST_F(LuaTableTest, GettersConvertOrFallBackToDefaults)
{
    // Each key covers one conversion: a float that is not exact, a numeric string, plain text,
    // zero, an empty string, a boolean, a table, a whole number a float holds exactly, and a
    // string with an embedded zero byte.
    run("t = { tenth = 0.1, digits = '12', letters = 'abc', zero = 0, empty = '', yes = true, sub = {},"
        " big = 1234567, zeroed = 'a\\0b', [3] = 4.5 }");
    lua::LuaTable t = globals().getTable("t");
    struct Case
    {
        const char* key;
        std::string string;
        float number;
        // Every present entry reads as true, zero and the empty string included, and only the
        // missing key reads as false, as in Lua where only nil and false are false.
        bool boolean;
    };
    const Case cases[] = {
        {"tenth", "0.100000001", 0.1f, true},
        {"digits", "12", 12.0f, true},
        {"letters", "abc", 0.0f, true},
        {"zero", "0", 0.0f, true},
        {"empty", "", 0.0f, true},
        {"yes", "", 0.0f, true},
        {"sub", "", 0.0f, true},
        {"big", "1234567", 1234567.0f, true},
        {"zeroed", std::string("a\0b", 3), 0.0f, true},
        {"missing", "", 0.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(t.getString(c.key), c.string);
        // The number getter is called through its std::string key overload so both key forms are
        // covered.
        EXPECT_EQ(t.getNumber(std::string(c.key)), c.number);
        EXPECT_EQ(t.getBoolean(c.key), c.boolean);
    }
    // Integer keys convert the same way: [3] holds 4.5.
    EXPECT_EQ(t.getString(3), "4.5");
    // A null key reads as a missing entry instead of raising.
    EXPECT_EQ(t.getString(static_cast<const char*>(nullptr)), "");
    // Type checks follow Lua's loose rules: a number counts as a string and a numeric string as a
    // number.
    EXPECT_TRUE(t.isString("digits"));
    EXPECT_TRUE(t.isNumber("digits"));
    EXPECT_FALSE(t.isNumber("letters"));
    EXPECT_TRUE(t.isString("tenth"));
    EXPECT_TRUE(t.isBoolean("yes"));
    EXPECT_TRUE(t.isNil(4));
}

TEST_F(LuaTableTest, GetTableOfAMissingEntryNamesKeyAndTypes)
{
    lua::LuaTable t(&state);
    t.set("text", "x");
    // The message names the key, whether text or an index, along with the found and the wanted
    // type.
    EXPECT_EQ(errorOf([&] { t.getTable("pos"); }),
              "Tried to get value pos from table, but type was NIL instead of TABLE");
    EXPECT_EQ(errorOf([&] { t.getTable("text"); }),
              "Tried to get value text from table, but type was STRING instead of TABLE");
    EXPECT_EQ(errorOf([&] { t.getTable(2); }),
              "Tried to get value 2 from table, but type was NIL instead of TABLE");
}

TEST_F(LuaTableTest, SettingAnEmptyHandleRemovesTheEntry)
{
    lua::LuaTable t(&state);
    lua::LuaTable inner(&state);
    t.set("inner", inner);
    t.set(1, inner);
    EXPECT_TRUE(t.isTable("inner"));
    // A default-constructed LuaTable has no state, and setting it works like assigning nil, so
    // after both removals size() counts no entries.
    t.set("inner", lua::LuaTable());
    t.set(1, lua::LuaTable());
    EXPECT_TRUE(t.isNil("inner"));
    EXPECT_EQ(t.size(), 0);
}

TEST_F(LuaTableTest, NullKeySetRaisesAndNullKeyGetReadsNil)
{
    lua::LuaTable t(&state);
    int top = state.getTop();
    // Writing under a null key raises Lua's own nil-index error, while reading under one returns
    // the default; neither leaves values on the stack.
    EXPECT_EQ(errorOf([&] { t.set(static_cast<const char*>(nullptr), 1.0f); }),
              "table index is nil (call stack not available)");
    EXPECT_FALSE(t.getBoolean(static_cast<const char*>(nullptr)));
    EXPECT_EQ(state.getTop(), top);
}

TEST_F(LuaTableTest, CopiesHoldTheirOwnReference)
{
    lua::LuaTable a(&state);
    a.set("v", 1.0f);
    lua::LuaTable b(a);
    lua::LuaTable c;
    // c gets its reference by assignment and then by self-assignment, which must keep it; the
    // value still reads after the other two handles are dropped and a full collection runs, so
    // each copy holds its own reference.
    c = b;
    c = c;
    a = lua::LuaTable();
    b = lua::LuaTable();
    lua_gc(state.getLuaState(), LUA_GCCOLLECT, 0);
    EXPECT_EQ(c.getNumber("v"), 1.0f);
}

TEST_F(LuaTableTest, ObjectTableCarriesItsEntries)
{
    lua::LuaObject object(&state);
    // Creating the object pushes nothing.
    EXPECT_EQ(state.getTop(), 0);
    state.push(object);
    // The pushed table's this pointer is the address of the C++ object.
    EXPECT_EQ(state.getThisPointer(-1), static_cast<void*>(&object));
    state.pop(1);
    globals().set("object", object);
    // Inside Lua the object's this entry is the object itself and _G is the global table; both
    // count among the three entries size() reports.
    run("same = object.this == object and object._G == _G");
    EXPECT_TRUE(globals().getBoolean("same"));
    EXPECT_EQ(object.size(), 3);
}

// Records every visitor call as one line of text.
class RecordingVisitor : public lua::LuaTableVisitor
{
public:
    std::vector<std::string> calls;

    void visitNil(int index) override { add("nil[" + std::to_string(index) + "]"); }
    void visitBoolean(int index, bool value) override
    {
        add("[" + std::to_string(index) + "]=" + (value ? "true" : "false"));
    }
    void visitNumber(int index, double value) override
    {
        add("[" + std::to_string(index) + "]=" + number(value));
    }
    void visitString(int index, const char* value) override
    {
        add("[" + std::to_string(index) + "]='" + value + "'");
    }
    void visitNil(const char* name) override { add(text(name) + "=nil"); }
    void visitBoolean(const char* name, bool value) override
    {
        add(text(name) + "=" + (value ? "true" : "false"));
    }
    void visitNumber(const char* name, double value) override { add(text(name) + "=" + number(value)); }
    void visitString(const char* name, const char* value) override { add(text(name) + "='" + value + "'"); }
    void openTable(const char* name) override { add("open " + text(name)); }
    void closeTable() override { add("close"); }
    void beginVisit() override { add("begin"); }
    void endVisit() override { add("end"); }

private:
    void add(const std::string& call) { calls.push_back(call); }
    // A null name is recorded as (null), which is how the key -1 arrives in the test below.
    static std::string text(const char* name) { return name ? name : "(null)"; }
    // %g drops a zero fraction, so 10 is recorded as 10 and 3 as 3.
    static std::string number(double value)
    {
        char buffer[32];
        snprintf(buffer, sizeof buffer, "%g", value);
        return buffer;
    }
};

TEST_F(LuaTableTest, VisitCallsByIndexAndByName)
{
    run("t = { 10, 20, name = 'n', [-1] = true, sub = { 5 }, f = print, _G = _G }");
    RecordingVisitor visitor;
    // accept wraps the walk in begin and end; visit, used further down, does not.
    globals().getTable("t").accept(visitor);
    std::vector<std::string> calls = visitor.calls;
    // Nine calls: begin, the two array values, name, the -1 key, open sub, its one value, close
    // and end; print and _G produce none, though size() still counts all 7 entries.
    ASSERT_EQ(calls.size(), 9u);
    EXPECT_EQ(calls.front(), "begin");
    EXPECT_EQ(calls.back(), "end");
    EXPECT_EQ(calls[1], "[1]=10");
    EXPECT_EQ(calls[2], "[2]=20");
    // The hash part arrives in Lua's order.
    std::vector<std::string> rest(calls.begin() + 3, calls.end() - 1);
    auto has = [&](const std::string& call)
    { return std::find(rest.begin(), rest.end(), call) != rest.end(); };
    EXPECT_TRUE(has("name='n'"));
    // The key -1 lies outside the array run and has no name, so it comes through the named
    // overload with a null pointer.
    EXPECT_TRUE(has("(null)=true"));
    auto open = std::find(rest.begin(), rest.end(), "open sub");
    ASSERT_NE(open, rest.end());
    // A nested table is reported as open, its entries, then close, with nothing in between.
    ASSERT_LE(open + 3, rest.end());
    EXPECT_EQ(*(open + 1), "[1]=5");
    EXPECT_EQ(*(open + 2), "close");
    EXPECT_EQ(globals().getTable("t").size(), 7);
}

TEST_F(LuaTableTest, VisitRefusesABooleanKey)
{
    run("t = { [false] = 1 }");
    RecordingVisitor visitor;
    int top = state.getTop();
    EXPECT_EQ(errorOf([&] { globals().getTable("t").visit(visitor); }),
              "Excepted type NUMBER at stack position -2 but found BOOLEAN (call stack not available)");
    EXPECT_EQ(state.getTop(), top);
}

TEST_F(LuaTableTest, VisitOfAnObjectAndOfACycleEnds)
{
    lua::LuaObject object(&state);
    object.set("value", 3.0f);
    RecordingVisitor visitor;
    object.visit(visitor);
    // Visiting an object reports only its data: no begin, end, this or _G.
    EXPECT_EQ(visitor.calls, std::vector<std::string>{"value=3"});

    run("a = { name = 'a' } b = { a = a } a.b = b");
    RecordingVisitor cycle;
    // b's entry a points back to the table being walked and produces no call, so the walk ends;
    // calls are sorted because hash order is not fixed.
    globals().getTable("a").visit(cycle);
    std::sort(cycle.calls.begin(), cycle.calls.end());
    EXPECT_EQ(cycle.calls, (std::vector<std::string>{"close", "name='a'", "open b"}));
}

TEST_F(LuaTableTest, VisitOfADeepTableRaisesInsteadOfCrashing)
{
    // 2000 tables below deep pass the 1000-level bound, which raises, and the stack is restored.
    run("deep = {} local t = deep for i = 1, 2000 do t.next = {} t = t.next end");
    RecordingVisitor visitor;
    int top = state.getTop();
    EXPECT_EQ(errorOf([&] { globals().getTable("deep").visit(visitor); }),
              "Table nested deeper than 1000 levels cannot be visited");
    EXPECT_EQ(state.getTop(), top);

    run("shallow = {} local t = shallow for i = 1, 500 do t.next = {} t = t.next end");
    RecordingVisitor shallow;
    globals().getTable("shallow").visit(shallow);
    // Each of the 500 nested tables gives one open and one close: 1000 calls.
    EXPECT_EQ(shallow.calls.size(), 1000u);
}

} // namespace

namespace
{

/// Lua's default allocator that refuses every new or larger block.
void* refusingGrowth(void*, void* block, size_t oldSize, size_t newSize)
{
    // Size zero is a free, and Lua expects nullptr back.
    if (newSize == 0)
    {
        std::free(block);
        return nullptr;
    }
    // Returning nullptr for any growth makes Lua report out of memory; shrinking still goes
    // through realloc.
    if (newSize > oldSize)
        return nullptr;
    return std::realloc(block, newSize);
}

/// Sets registry[key] under the refusing allocator; fails when that needs
/// a larger hash part.
int setRegistryWithoutGrowth(lua_State* L)
{
    // The key arrives as the light userdata given to lua_cpcall, which also turns an allocation
    // failure into a status instead of an unprotected error.
    const int key = *static_cast<int*>(lua_touserdata(L, 1));
    lua_setallocf(L, refusingGrowth, nullptr);
    lua_pushboolean(L, 1);
    // When the registry's hash part is full this raw set needs a larger one and fails under the
    // refusing allocator.
    lua_rawseti(L, LUA_REGISTRYINDEX, key);
    return 0;
}

} // namespace

TEST_F(LuaTableTest, ReleasingAReferenceTakesNoMemory)
{
    // Destructors release references, also on an interpreter out of memory.
    lua::LuaState fresh;
    lua_State* L = fresh.getLuaState();
    std::vector<lua::LuaTable> tables;
    tables.reserve(40);
    for (int i = 0; i < 40; ++i)
        tables.emplace_back(&fresh);
    // A reference released and taken again empties the free list, and the
    // registry then grows: its hash part is made anew.
    tables.pop_back();
    tables.emplace_back(&fresh);
    int key = 1000000;
    // A hundred far-off integer keys go to the registry's hash part, which the loop below then
    // fills.
    for (int i = 0; i < 100; ++i, ++key)
    {
        lua_pushboolean(L, 1);
        lua_rawseti(L, LUA_REGISTRYINDEX, key);
    }
    void* data = nullptr;
    const lua_Alloc allocator = lua_getallocf(L, &data);
    // Fill the registry until one more key would make it grow.
    for (;; ++key)
    {
        const int status = lua_cpcall(L, setRegistryWithoutGrowth, &key);
        // The normal allocator is restored after every attempt, whether it succeeded or failed.
        lua_setallocf(L, allocator, data);
        if (status != 0)
        {
            // A failed call leaves its error message on the stack.
            lua_pop(L, 1);
            break;
        }
    }
    lua_setallocf(L, refusingGrowth, nullptr);
    // The registry is now full, so releasing a reference may only reuse existing slots; any new
    // block would be refused and make clear() throw.
    EXPECT_NO_THROW(tables.clear());
    // The normal allocator returns for teardown.
    lua_setallocf(L, allocator, data);
}
