/*
 * Tests how native member functions bound with setMethod and setRawMethod behave when scripts call
 * them: how arguments are converted or refused, how results reach the script, how long tables and
 * bound objects live, and the rules for registering. Recorder binds all its members in its
 * constructor. Each void member stores a text of its call in `last` and bumps `calls`. The
 * MethodCall fixture publishes the recorder as global `obj` before each test. The table-driven
 * tests compare the text returned by runError with the expected outcome and check that the stack
 * top is unchanged. The lifetime tests make their own Recorders so they can destroy an owner and
 * see which closures stop working.
 */
#include "LuaFixture.h"

#include <cstring>
#include <functional>
#include <memory>

namespace
{

using luatest::LuaFixture;

// Records what its bound members received.
class Recorder : public lua::LuaObject
{
public:
    // Every binding is made here, so members are callable as soon as the object is published. pair
    // goes through setRawMethod, so it gets the LuaState and pushes its own results instead of
    // receiving converted arguments.
    explicit Recorder(lua::LuaState* state) : LuaObject(state)
    {
        setMethod("text", this, &Recorder::text);
        setMethod("textNumber", this, &Recorder::textNumber);
        setMethod("integer", this, &Recorder::integer);
        setMethod("byte", this, &Recorder::byte);
        setMethod("flag", this, &Recorder::flag);
        setMethod("table", this, &Recorder::table);
        setMethod("mixed", this, &Recorder::mixed);
        setMethod("nothing", this, &Recorder::nothing);
        setMethod("zeroText", this, &Recorder::zeroText);
        setMethod("noTable", this, &Recorder::noTable);
        setMethod("twice", this, &Recorder::twice);
        setMethod("same", this, &Recorder::same);
        setRawMethod("pair", this, &Recorder::pair);
        setMethod("keep", this, &Recorder::keep);
    }

    // The zero-byte case expects all 8 bytes of "text a\0b", so a string argument keeps its full
    // length past an embedded zero.
    void text(std::string value) { record("text " + value); }
    void textNumber(const std::string& value, float number)
    {
        record("textNumber " + value + " " + str(number));
    }
    // The cases expect truncation toward zero (2.9 gives 2, -2.9 gives -2), and -2147483648 both
    // for NaN and for 1e10.
    void integer(int value) { record("integer " + std::to_string(value)); }
    // The cases expect wrapping modulo 256: 300 gives 44 (300 - 256), 256 gives 0, -1 gives 255,
    // and 255.9 truncates to 255.
    void byte(unsigned char value) { record("byte " + std::to_string(value)); }
    void flag(bool value) { record(value ? "flag true" : "flag false"); }
    // Only key "k" is read, so a script table without it exercises whatever getString yields for a
    // missing key.
    void table(lua::LuaTable value) { record("table " + value.getString("k")); }
    // Five parameters of two types check that each argument is taken from its own stack position,
    // 1 to 5 in order.
    void mixed(int a, unsigned char b, unsigned char c, unsigned char d, unsigned char e)
    {
        record("mixed " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
               std::to_string(d) + " " + std::to_string(e));
    }
    void nothing() { record("nothing"); }
    // The result carries an embedded zero. The script checks that #z is 3, so the string is pushed
    // with its length.
    std::string zeroText() { return std::string("a\0b", 3); }
    // A handle made without a state reaches the script as nil.
    lua::LuaTable noTable() { return lua::LuaTable(); }
    // Being const shows that const member functions bind as well.
    float twice(float value) const { return value * 2; }
    // Returning the received handle lets the script check identity with ==, so the same table is
    // pushed back rather than a new one.
    lua::LuaTable same(lua::LuaTable value) { return value; }
    // Storing the handle past the call is what the coroutine tests use to check which state the
    // handle belongs to.
    void keep(lua::LuaTable value) { kept = value; }
    // The return value is the number of results pushed. The script receives 1 and "two" as a and
    // b, and builds "1,two".
    int pair(lua::LuaState* state)
    {
        state->push(1.0f);
        state->push("two");
        return 2;
    }

    // Public so the tests can read and clear them. calls lets a refused call be shown not to have
    // reached the member.
    std::string last;
    int calls = 0;
    lua::LuaTable kept;

private:
    void record(const std::string& call)
    {
        last = call;
        ++calls;
    }
    // %g drops trailing zeros, so 1.5 formats as "1.5" and 2.0 as "2".
    static std::string str(float value)
    {
        char buffer[32];
        snprintf(buffer, sizeof buffer, "%g", value);
        return buffer;
    }
};

struct MethodCall : LuaFixture
{
    // The state belongs to the LuaFixture base, so it is constructed before the recorder binds to
    // it.
    Recorder recorder{&state};

    void SetUp() override { globals().set("obj", recorder); }
};

// Failure texts name the argument position counted from 1 and the type found; an absent argument
// shows as INVALID. With colon syntax obj itself arrives as argument 1, so text sees a TABLE,
// while nothing takes no parameters and ignores it. Once a check fails, the member does not run.
TEST_F(MethodCall, ArgumentsAreConvertedOrRefused)
{
    struct Case
    {
        const char* name;
        const char* code;
        std::string call;
        const char* error;
    };
    const Case cases[] = {
        {"string", "obj.text('abc')", "text abc", nullptr},
        {"string with a zero byte", "obj.text('a\\0b')", std::string("text a\0b", 8), nullptr},
        {"surplus ignored", "obj.text('abc', 1, 2)", "text abc", nullptr},
        {"two parameters", "obj.textNumber('x', 1.5)", "textNumber x 1.5", nullptr},
        {"truncation up", "obj.integer(2.9)", "integer 2", nullptr},
        {"truncation down", "obj.integer(-2.9)", "integer -2", nullptr},
        {"integer NaN", "obj.integer(0/0)", "integer -2147483648", nullptr},
        {"integer out of range", "obj.integer(1e10)", "integer -2147483648", nullptr},
        {"byte wraps", "obj.byte(300)", "byte 44", nullptr},
        {"byte 256", "obj.byte(256)", "byte 0", nullptr},
        {"byte -1", "obj.byte(-1)", "byte 255", nullptr},
        {"byte 255.9", "obj.byte(255.9)", "byte 255", nullptr},
        {"five parameters", "obj.mixed(-7, 1, 2, 3, 4)", "mixed -7 1 2 3 4", nullptr},
        {"boolean", "obj.flag(false)", "flag false", nullptr},
        {"table", "obj.table({ k = 'v' })", "table v", nullptr},
        {"no parameters ignore the colon", "obj:nothing()", "nothing", nullptr},
        {"missing second argument", "obj.textNumber('x')", "",
         "Excepted type NUMBER at stack position 2 but found INVALID\nCall stack:\nt(1)\n(end)\n"},
        {"number for a string", "obj.text(5)", "",
         "Excepted type STRING at stack position 1 but found NUMBER\nCall stack:\nt(1)\n(end)\n"},
        {"digits for a number", "obj.textNumber('x', '12')", "",
         "Excepted type NUMBER at stack position 2 but found STRING\nCall stack:\nt(1)\n(end)\n"},
        {"nil for a boolean", "obj.flag(nil)", "",
         "Excepted type BOOLEAN at stack position 1 but found NIL\nCall stack:\nt(1)\n(end)\n"},
        {"nil for a table", "obj.table(nil)", "",
         "Excepted type TABLE at stack position 1 but found NIL\nCall stack:\nt(1)\n(end)\n"},
        {"number for a boolean", "obj.flag(1)", "",
         "Excepted type BOOLEAN at stack position 1 but found NUMBER\nCall stack:\nt(1)\n(end)\n"},
        {"function for an int", "obj.integer(print)", "",
         "Excepted type NUMBER at stack position 1 but found FUNCTION\nCall stack:\nt(1)\n(end)\n"},
        {"colon syntax", "obj:text('x')", "",
         "Excepted type STRING at stack position 1 but found TABLE\nCall stack:\nt(1)\n(end)\n"},
        {"first failing check ends the call", "obj.mixed(1, 2, 'x', nil)", "",
         "Excepted type NUMBER at stack position 3 but found STRING\nCall stack:\nt(1)\n(end)\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clearing last and saving the count and stack top gives each case a fresh baseline,
        // whatever earlier cases left.
        recorder.last.clear();
        int calls = recorder.calls;
        int top = state.getTop();
        std::string error = runError(c.code);
        // Success and refusal alike must leave the stack as they found it.
        EXPECT_EQ(state.getTop(), top);
        if (c.error)
        {
            EXPECT_EQ(error, c.error);
            EXPECT_EQ(recorder.calls, calls) << "the member ran after a failed check";
        }
        else
        {
            EXPECT_EQ(error, "no error");
            EXPECT_EQ(recorder.last, c.call);
        }
    }
}

// Each line stores a result in a global so the native side can check what the script actually
// received.
TEST_F(MethodCall, ResultsReachTheScript)
{
    run("local z = obj.zeroText()\n"
        "zeroLength = #z\n"
        "noTable = obj.noTable() == nil\n"
        "doubled = obj.twice(2.5)\n"
        "local t = {}\n"
        "sameTable = obj.same(t) == t\n"
        "local a, b = obj.pair()\n"
        "pairText = a .. ',' .. b\n");
    EXPECT_EQ(globals().getNumber("zeroLength"), 3.0f);
    EXPECT_TRUE(globals().getBoolean("noTable"));
    EXPECT_EQ(globals().getNumber("doubled"), 5.0f);
    EXPECT_TRUE(globals().getBoolean("sameTable"));
    EXPECT_EQ(globals().getString("pairText"), "1,two");
}

// The coroutine is dropped and collected before the check, so the kept handle must stay readable
// afterwards and report the fixture's state.
TEST_F(MethodCall, TableFromAScriptCoroutineOutlivesTheCall)
{
    run("local co = coroutine.create(function() obj.keep({ k = 'from coroutine' }) end)\n"
        "assert(coroutine.resume(co))\n"
        "co = nil\n"
        "collectgarbage()\n");
    EXPECT_EQ(recorder.kept.getString("k"), "from coroutine");
    EXPECT_EQ(recorder.kept.getState(), &state);
}

TEST_F(MethodCall, TableFromANativeCoroutineOutlivesIt)
{
    // The coroutine's own state ends with the resume; the handle the member
    // kept belongs to the interpreter.
    run("function worker() obj.keep({ k = 'from thread' }) end");
    // resume runs the global worker; afterwards the kept handle must still read and report the
    // fixture's state.
    globals().resume("worker");
    EXPECT_EQ(recorder.kept.getString("k"), "from thread");
    EXPECT_EQ(recorder.kept.getState(), &state);
}

// Reads the closure behind obj.text: upvalues 1 to 3 must exist and be light userdata, a fourth
// must be absent, and the first must hold the recorder's address.
TEST_F(MethodCall, ClosureCarriesExactlyThreeLightUserdataUpvalues)
{
    lua_State* L = state.getLuaState();
    state.push(recorder);
    lua_getfield(L, -1, "text");
    for (int i = 1; i <= 3; ++i)
    {
        ASSERT_NE(lua_getupvalue(L, -1, i), nullptr);
        EXPECT_EQ(lua_type(L, -1), LUA_TLIGHTUSERDATA);
        lua_pop(L, 1);
    }
    EXPECT_EQ(lua_getupvalue(L, -1, 4), nullptr);
    lua_getupvalue(L, -1, 1);
    EXPECT_EQ(lua_touserdata(L, -1), static_cast<void*>(&recorder));
    // Drops the pushed object, closure and upvalue so the fixture starts from an empty stack.
    lua_settop(L, 0);
}

TEST_F(MethodCall, SecondRegistrationReplacesTheFirst)
{
    // Both registrations use the same key, so the second closure overwrites the first in the
    // table.
    recorder.setMethod("swap", &recorder, &Recorder::nothing);
    recorder.setMethod("swap", &recorder, &Recorder::text);
    EXPECT_EQ(runError("obj.swap('second')"), "no error");
    EXPECT_EQ(recorder.last, "text second");
}

// A default handle has no table. setMethod raises, naming stack position -3, and must leave the
// stack at 0.
TEST_F(MethodCall, RegistrationOnAHandleWithoutTableStoresNothing)
{
    lua::LuaTable empty;
    EXPECT_EQ(errorOf([&] { empty.setMethod("f", &recorder, &Recorder::nothing); }),
              "Excepted type TABLE at stack position -3 but found NIL (call stack not available)");
    EXPECT_EQ(state.getTop(), 0);
}

// Two bases, the bound member virtual in the second one.
struct First
{
    virtual ~First() {}
    virtual float first() { return 1; }
    // Gives First members, so the Second part of Derived lies after them rather than at the
    // object's start.
    float padding[3] = {};
};

struct Second
{
    virtual ~Second() {}
    virtual float scaled(float value) { return value; }
    float plain(float value) { return value + factor; }
    float factor = 0;
};

class Derived : public First, public Second
{
public:
    explicit Derived(float factor) { this->factor = factor; }
    // With factor 10, scaled(2) is 2*10+0.5 = 20.5; with factor 100, scaled(3) is 300.5.
    float scaled(float value) override { return value * factor + offset; }
    float offset = 0.5f;
};

// The bound pointers point to Derived while the members belong to Second. Correct results need
// this adjusted to the Second part and virtual dispatch to reach Derived::scaled. plain(4) on b is
// 4+100 = 104.
TEST_F(MethodCall, MemberOfASecondBaseCallsTheOverrideOnTheRightObject)
{
    Derived a(10), b(100);
    lua::LuaTable table(&state);
    table.setMethod("viaDerived", &a, &Second::scaled);
    table.setMethod("viaBase", static_cast<Second*>(&b), &Second::scaled);
    table.setMethod("inherited", &b, &Derived::plain);
    globals().set("bound", table);
    run("x = bound.viaDerived(2) y = bound.viaBase(3) z = bound.inherited(4)");
    EXPECT_EQ(globals().getNumber("x"), 20.5f);
    EXPECT_EQ(globals().getNumber("y"), 300.5f);
    EXPECT_EQ(globals().getNumber("z"), 104.0f);
}

TEST_F(MethodCall, CallByNamePassesTypedArguments)
{
    // record turns every argument into text, writing tables as "table:" plus field k, and joins
    // them with '|' into global seen.
    run("function record(...)\n"
        "  local parts = {}\n"
        "  for i = 1, select('#', ...) do\n"
        "    local v = select(i, ...)\n"
        "    parts[i] = type(v) == 'table' and 'table:' .. tostring(v.k) or tostring(v)\n"
        "  end\n"
        "  seen = table.concat(parts, '|')\n"
        "end\n");
    lua::LuaTable arg(&state);
    arg.set("k", "v");
    struct Case
    {
        const char* name;
        std::function<void()> call;
        std::string seen;
    };
    // A null const char* and a handle without a table both arrive as nil; float 2.0 prints as "2"
    // via tostring.
    const Case cases[] = {
        {"floats", [&] { globals().call("record", 1.5f, 2.0f); }, "1.5|2"},
        {"strings with zero", [&] { globals().call("record", std::string("a\0b", 3), std::string("c")); },
         std::string("a\0b|c", 5)},
        {"text, int, string", [&] { globals().call("record", "x", 7, std::string("y")); }, "x|7|y"},
        {"null text", [&] { globals().call("record", static_cast<const char*>(nullptr)); }, "nil"},
        {"bool", [&] { globals().call("record", true); }, "true"},
        {"table", [&] { globals().call("record", std::string("t"), arg); }, "t|table:v"},
        {"empty table handle", [&] { globals().call("record", lua::LuaTable()); }, "nil"},
        {"four", [&] { globals().call("record", std::string("a"), std::string("b"), 1.0f, false); },
         "a|b|1|false"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        int top = state.getTop();
        c.call();
        state.push(globals());
        lua_getfield(state.getLuaState(), -1, "seen");
        size_t length = 0;
        // lua_tolstring with a length keeps embedded zeros, which the "strings with zero" case
        // needs.
        const char* seen = lua_tolstring(state.getLuaState(), -1, &length);
        EXPECT_EQ(std::string(seen ? seen : "", length), c.seen);
        // Pops the value of seen and the globals table pushed just before it.
        state.pop(2);
        EXPECT_EQ(state.getTop(), top);
    }
}

// Calling a nil global raises, and the stack must still return to its earlier top.
TEST_F(MethodCall, CallByNameOfAnUndefinedNameRaisesAndRestoresTheStack)
{
    int top = state.getTop();
    EXPECT_EQ(errorOf([&] { globals().call("undefined", 1.0f, 2.0f); }),
              "attempt to call a nil value (call stack not available)");
    EXPECT_EQ(state.getTop(), top);
}

TEST_F(MethodCall, DestroyedOwnerIsNeverCalled)
{
    auto owner = std::make_unique<Recorder>(&state);
    globals().set("gone", *owner);
    // keep and keepRaw copy the closures out of the table before the owner dies, so they outlive
    // its entry.
    run("keep = gone.nothing keepRaw = gone.pair gone.nothing()");
    EXPECT_EQ(owner->last, "nothing");
    owner.reset();
    EXPECT_EQ(runError("keep()"), "Called a method of a destroyed object\nCall stack:\nt(1)\n(end)\n");
    EXPECT_EQ(runError("\nkeepRaw()"), "Called a method of a destroyed object\nCall stack:\nt(2)\n(end)\n");
    // Indexing the dead object's table does not raise; x simply ends up nil.
    EXPECT_EQ(runError("x = gone[0]"), "no error");
    EXPECT_TRUE(globals().isNil("x"));
}

// Cases with destroyA set destroy a and expect the closure bound to a to refuse. The others
// destroy b and expect a's closures to keep working, even when they sit in b's table or were
// registered through b.
TEST_F(MethodCall, ObjectDisarmsExactlyTheClosuresThatBindIt)
{
    const char* const destroyed = "Called a method of a destroyed object\nCall stack:\nt(1)\n(end)\n";
    struct Case
    {
        const char* name;
        std::function<void(Recorder& a, Recorder& b)> publish;
        bool destroyA;
        const char* call;
        const char* error;
    };
    const Case cases[] = {
        {"kept after its entry was removed",
         [&](Recorder&, Recorder&) { run("keep = a.nothing a.nothing = nil"); }, true, "keep()", destroyed},
        {"copied into another object's table", [&](Recorder&, Recorder&) { run("b.g = a.nothing"); }, true,
         "b.g()", destroyed},
        {"published into another table",
         [&](Recorder& a, Recorder&)
         {
             lua::LuaTable other(&state);
             other.setMethod("f", &a, &Recorder::nothing);
             globals().set("other", other);
         },
         true, "other.f()", destroyed},
        {"raw method published into another table",
         [&](Recorder& a, Recorder&)
         {
             lua::LuaTable other(&state);
             other.setRawMethod("p", &a, &Recorder::pair);
             globals().set("other", other);
         },
         true, "other.p()", destroyed},
        {"raw method pushed",
         [&](Recorder& a, Recorder&)
         {
             state.pushRawMethod(&a, &Recorder::pair);
             lua_setglobal(state.getLuaState(), "pushed");
         },
         true, "pushed()", destroyed},
        {"copy in a dead object's table", [&](Recorder&, Recorder&) { run("b.g = a.nothing"); }, false,
         "a.nothing()", nullptr},
        {"published into a dead object's table",
         [&](Recorder& a, Recorder& b)
         {
             b.setMethod("h", &a, &Recorder::nothing);
             run("keep = b.h");
         },
         false, "keep()", nullptr},
        {"kept while another object dies",
         [&](Recorder&, Recorder&) { run("keep = a.nothing a.nothing = nil"); }, false, "keep()", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Fresh recorders for each case keep earlier destructions from affecting this one.
        auto a = std::make_unique<Recorder>(&state);
        auto b = std::make_unique<Recorder>(&state);
        globals().set("a", *a);
        globals().set("b", *b);
        c.publish(*a, *b);
        (c.destroyA ? a : b).reset();
        // Collects garbage before the call, so the call runs after collection.
        run("collectgarbage()");
        if (c.error)
        {
            EXPECT_EQ(runError(c.call), c.error);
        }
        else
        {
            EXPECT_EQ(runError(c.call), "no error");
            // Valid only in the cases that keep a alive.
            EXPECT_EQ(a->last, "nothing");
        }
        EXPECT_EQ(state.getTop(), 0);
        // Clears every global a case may have set, so the next case starts clean.
        run("a, b, keep, other, pushed = nil");
    }
}

// The recorder belongs to the fixture's state, so publishing it through a table of another
// LuaState raises and stores nothing there.
TEST_F(MethodCall, MethodOfAnObjectIsNotPublishedIntoAnotherInterpreter)
{
    lua::LuaState other;
    lua::LuaTable table(&other);
    EXPECT_EQ(errorOf([&] { table.setMethod("f", &recorder, &Recorder::nothing); }),
              "A method of an object cannot be published into another interpreter");
    EXPECT_TRUE(table.isNil("f"));
    EXPECT_EQ(other.getTop(), 0);
}

} // namespace
