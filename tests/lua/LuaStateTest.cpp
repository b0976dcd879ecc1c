/*
 * Exercises the interpreter wrapper's error reporting, chunk running and stack operations through
 * gtest fixtures built on LuaFixture. LuaErrors publishes a Failing object as the global `obj`
 * before each test, so scripts can meet a native IO exception, a failed argument check, a counter
 * and a nested call by name. Tests compare exception texts, including the appended call stack, and
 * check that the stack height after a failure equals the height before it. Many cases then run an
 * ordinary pcall or bound call to show nothing of the failure lingers. LuaRun feeds chunks through
 * streams and environment tables, and LuaStack pushes values directly and reads them back through
 * the type checks.
 */
#include "LuaFixture.h"

#include "io/ByteArrayInputStream.h"
#include "io/IOException.h"
#include "lang/Ptr.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>

namespace
{

using luatest::LuaFixture;

// A bound object whose methods fail in the three ways a script can meet.
class Failing : public lua::LuaObject
{
public:
    // Registers each method under the name scripts use after `obj.`, so `obj.throwIO()` reaches
    // throwIO on this instance.
    explicit Failing(lua::LuaState* state) : LuaObject(state)
    {
        setMethod("throwIO", this, &Failing::throwIO);
        setMethod("takeString", this, &Failing::takeString);
        setMethod("count", this, &Failing::count);
        setMethod("callBack", this, &Failing::callBack);
    }

    // Calls a global Lua function by name from inside a bound method, so a script call runs native
    // code that runs Lua again; an error there leaves the method as a lua::LuaException.
    void callBack(std::string name) { getState()->getGlobals().call(name.c_str()); }

    // The formatted message reads "disk 7 gone", which the native-exception tests compare with
    // what() once the exception reaches C++.
    void throwIO() { throw io::IOException(lang::Format("disk {0} gone", 7)); }
    // The body does nothing; the binding's argument check is what is tested, and a number, nil,
    // boolean or missing argument each fail with an "Excepted type STRING" message.
    void takeString(std::string) {}
    // Returns the running count as a float, so scripts and tests can tell how many bound calls got
    // through, even from calls whose script later failed.
    float count()
    {
        ++calls;
        return static_cast<float>(calls);
    }

    int calls = 0;
};

// Each test gets a fresh fixture, so `failing.calls` starts at 0 and `obj` is bound anew.
struct LuaErrors : LuaFixture
{
    // The base class's `state` is constructed before this member, so the pointer handed to Failing
    // refers to a live interpreter.
    Failing failing{&state};

    void SetUp() override { globals().set("obj", failing); }
};

// The second line fails to compile, so nothing runs and `x` stays nil even though its assignment
// comes first; the message carries the default chunk name "t".
TEST_F(LuaErrors, CompileErrorNamesTheCompilerMessageAndRunsNothing)
{
    EXPECT_EQ(runError("x = 1\ny = = 2"),
              "Error while compiling Lua: [string \"t\"]:2: unexpected symbol near '='");
    EXPECT_TRUE(globals().isNil("x"));
}

TEST_F(LuaErrors, ScriptErrorCarriesTheCallStackFromTheFunctionThatCalledError)
{
    run("function f()\n"
        "  local x = 1\n"
        "  error('boom')\n"
        "end\n"
        "function g()\n"
        "  f()\n"
        "end\n");
    EXPECT_EQ(errorOf([&] { globals().call("f"); }), "boom\nCall stack:\nt(3)\n(end)\n");
    EXPECT_EQ(errorOf([&] { globals().call("g"); }), "boom\nCall stack:\nt(3)\nt(6)\n(end)\n");
}

TEST_F(LuaErrors, MessagesOfEveryErrorKind)
{
    struct Case
    {
        const char* name;
        const char* code;
        const char* expected;
    };
    // Each expected text shows one rule: error's level argument and non-string messages get no
    // position prefix, interpreter and library errors keep theirs, library errors list a C frame
    // "=[C](-1)" first, and the leading newline of "missing argument" moves its frame to t(2).
    const Case cases[] = {
        {"error ignores its level and adds no position", "error('lvl', 2)",
         "lvl\nCall stack:\nt(1)\n(end)\n"},
        {"number message", "error(42)", "42\nCall stack:\nt(1)\n(end)\n"},
        {"table message", "error({})", "(error object is a table value)\nCall stack:\nt(1)\n(end)\n"},
        {"error without arguments", "error()", "(error object is a nil value)\nCall stack:\nt(1)\n(end)\n"},
        {"interpreter error keeps its position", "local t = nil\nt.x = 1",
         "[string \"t\"]:2: attempt to index local 't' (a nil value)\nCall stack:\nt(2)\n(end)\n"},
        {"library error starts at the library function", "string.rep()",
         "[string \"t\"]:1: bad argument #1 to 'rep' (string expected, got no value)\nCall "
         "stack:\n=[C](-1)\nt(1)\n(end)\n"},
        {"argument check of a bound method", "obj.takeString(5)",
         "Excepted type STRING at stack position 1 but found NUMBER\nCall stack:\nt(1)\n(end)\n"},
        {"missing argument", "\nobj.takeString()",
         "Excepted type STRING at stack position 1 but found INVALID\nCall stack:\nt(2)\n(end)\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        int top = state.getTop();
        EXPECT_EQ(runError(c.code), c.expected);
        // A failed run must leave the stack as high as it found it.
        EXPECT_EQ(state.getTop(), top);
    }
}

// Calling a name bound to nothing fails before any Lua frame exists, so the text ends with "(call
// stack not available)" instead of a stack.
TEST_F(LuaErrors, CallOfAMissingNameHasNoCallStack)
{
    int top = state.getTop();
    EXPECT_EQ(errorOf([&] { globals().call("nothing"); }),
              "attempt to call a nil value (call stack not available)");
    EXPECT_EQ(state.getTop(), top);
}

// Inside Lua, pcall and xpcall still get script errors as plain values: msg2 keeps the position
// prefix but gets no appended call stack, and xpcall's handler receives the message.
TEST_F(LuaErrors, ScriptErrorsStayCatchableInsideLua)
{
    run("ok, msg = pcall(function() error('caught') end)\n"
        "ok2, msg2 = pcall(function() local t = nil; return t.x end)\n"
        "ok3, msg3 = xpcall(function() error('x') end, function(m) return 'handled ' .. m end)\n");
    EXPECT_FALSE(globals().getBoolean("ok"));
    EXPECT_EQ(globals().getString("msg"), "caught");
    EXPECT_FALSE(globals().getBoolean("ok2"));
    EXPECT_EQ(globals().getString("msg2"), "[string \"t\"]:2: attempt to index local 't' (a nil value)");
    EXPECT_EQ(globals().getString("msg3"), "handled x");
}

// An IOException from a bound method passes through every Lua-side catcher in the table (pcall,
// xpcall, coroutines, load readers) and reaches C++ with its type and text.
TEST_F(LuaErrors, NativeExceptionPassesThroughScriptHandlersUnchanged)
{
    struct Case
    {
        const char* name;
        const char* code;
    };
    const Case cases[] = {
        {"direct", "obj.throwIO()"},
        {"pcall", "ok = pcall(obj.throwIO)"},
        {"nested pcall", "ok = pcall(pcall, function() obj.throwIO() end)"},
        {"xpcall", "ok = xpcall(obj.throwIO, function(m) return m end)"},
        {"coroutine.resume", "ok = coroutine.resume(coroutine.create(function() obj.throwIO() end))"},
        {"coroutine.wrap", "ok = pcall(coroutine.wrap(function() obj.throwIO() end))"},
        {"load with a reader", "ok, msg = load(function() obj.throwIO() end)"},
        {"load with a reader inside pcall", "ok = pcall(load, function() obj.throwIO() end)"},
        {"xpcall whose handler calls load",
         "ok = xpcall(obj.throwIO, function(m) return load(function() return nil end) end)"},
        {"load inside a coroutine",
         "ok = coroutine.resume(coroutine.create(function() load(obj.throwIO) end))"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        int top = state.getTop();
        // The appended statement shows whether execution carried on after the catcher; `after`
        // staying nil, like `ok`, means nothing past the throw ran, not even the assignment of
        // pcall's result.
        std::string code = std::string(c.code) + "\nafter = true";
        try
        {
            run(code);
            ADD_FAILURE() << "no exception";
        }
        catch (const io::IOException& e)
        {
            EXPECT_STREQ(e.what(), "disk 7 gone");
        }
        EXPECT_TRUE(globals().isNil("ok"));
        EXPECT_TRUE(globals().isNil("after"));
        EXPECT_EQ(state.getTop(), top);

        // Nothing of the exception is left for the next call.
        run("mineOk, mine = pcall(error, 'mine')");
        EXPECT_FALSE(globals().getBoolean("mineOk"));
        EXPECT_EQ(globals().getString("mine"), "mine");
    }
}

// A C function that runs its argument protected and drops the error, as a C
// library of the interpreter may.
int swallow(lua_State* L)
{
    lua_settop(L, 1);
    // The result of lua_pcall is ignored, so the script would go on as if nothing failed; the test
    // below expects the native exception to end the whole call instead.
    lua_pcall(L, 0, 0, 0);
    return 0;
}

// Whichever way the call is entered, an exception that swallow's lua_pcall catches and drops still
// emerges as IOException, the stack height returns, and pcall and bound calls work afterward.
TEST_F(LuaErrors, NativeExceptionStoppedByAnUnknownCatcherEndsTheCall)
{
    // Registers swallow as a plain global C function, outside any LuaObject binding.
    lua_register(state.getLuaState(), "swallow", &swallow);
    run("function inThread() swallow(obj.throwIO) threadAfter = true end");
    struct Case
    {
        const char* name;
        std::function<void()> call;
    };
    // Three entry points: a chunk run, a call by name, and a resume of a native coroutine.
    const Case cases[] = {
        {"chunk", [&] { run("swallow(obj.throwIO)"); }},
        {"call by name", [&] { globals().call("inThread"); }},
        {"native coroutine", [&] { globals().resume("inThread"); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        int top = state.getTop();
        EXPECT_THROW(c.call(), io::IOException);
        EXPECT_EQ(state.getTop(), top);
        run("mineOk, mine = pcall(error, 'mine')");
        EXPECT_FALSE(globals().getBoolean("mineOk"));
        EXPECT_EQ(globals().getString("mine"), "mine");
        // "no error" shows the bound object still dispatches after the abandoned call.
        EXPECT_EQ(errorOf([&] { run("counted = obj.count()"); }), "no error");
    }
}

TEST_F(LuaErrors, ErrorOfANestedCallByNameReachesTheOuterNativeCaller)
{
    // The nested call ends in a lua::LuaException inside the bound method, so
    // it travels like every native exception: the script's pcall passes it on.
    run("function inner() error('inner failed') end");
    EXPECT_EQ(runError("ok = pcall(obj.callBack, 'inner')\nafter = true"),
              "inner failed\nCall stack:\nt(1)\n=[C](-1)\n=[C](-1)\nt(1)\n(end)\n");
    EXPECT_TRUE(globals().isNil("after"));
    // The stack ends empty, as it started in this fixture.
    EXPECT_EQ(state.getTop(), 0);
}

// A standard exception of another type keeps its type through a script's pcall as well.
TEST_F(LuaErrors, OtherNativeExceptionTypesKeepTheirType)
{
    class Thrower : public lua::LuaObject
    {
    public:
        explicit Thrower(lua::LuaState* state) : LuaObject(state) { setMethod("go", this, &Thrower::go); }
        void go() { throw std::out_of_range("range"); }
    };
    Thrower thrower(&state);
    globals().set("thrower", thrower);
    EXPECT_THROW(run("pcall(thrower.go)"), std::out_of_range);
}

// Repeats three kinds of failure 10000 times: a script error five recursive calls deep, a native
// exception after three counted calls, and a bound argument check; then a final script checks
// recursion, pcall, coroutines and bound calls still work.
TEST_F(LuaErrors, TenThousandErrorsLeaveTheInterpreterHealthy)
{
    run("function fail(n) if n > 0 then return fail(n - 1) end error('deep') end\n"
        "function native() for i = 1, 3 do obj.count() end obj.throwIO() end\n"
        "function badArgument() obj.takeString(nil) end\n");
    int top = state.getTop();
    for (int i = 0; i < 10000; ++i)
    {
        EXPECT_THROW(globals().call("fail", 5.0f), lua::LuaException);
        EXPECT_THROW(globals().call("native"), io::IOException);
        EXPECT_THROW(globals().call("badArgument"), lua::LuaException);
        // Stops at the first change of height so a leak reports once, not thousands of times.
        if (state.getTop() != top)
        {
            ADD_FAILURE() << "stack height changed at iteration " << i;
            break;
        }
    }
    // Three successful count calls per native() call, 10000 times: 30000.
    EXPECT_EQ(failing.calls, 30000);

    run("local function sum(n) if n == 0 then return 0 end return n + sum(n - 1) end\n"
        "deep = sum(150)\n"
        "ok, msg = pcall(error, 'still catchable')\n"
        "local co = coroutine.create(function(a) local b = coroutine.yield(a + 1) return b * 2 end)\n"
        "local _, first = coroutine.resume(co, 1)\n"
        "local _, second = coroutine.resume(co, 10)\n"
        "results = first .. ',' .. second .. ',' .. coroutine.status(co)\n"
        "counted = obj.count()\n");
    // sum(150) = 150 · 151 / 2 = 11325.
    EXPECT_EQ(globals().getNumber("deep"), 11325.0f);
    EXPECT_FALSE(globals().getBoolean("ok"));
    EXPECT_EQ(globals().getString("msg"), "still catchable");
    // Resuming with 1 yields a + 1 = 2; resuming with 10 gives b = 10 and returns 20; the
    // coroutine is then dead.
    EXPECT_EQ(globals().getString("results"), "2,20,dead");
    // One more count after the 30000 earlier ones.
    EXPECT_EQ(globals().getNumber("counted"), 30001.0f);
    EXPECT_EQ(state.getTop(), top);
}

// A bound method works across a yield inside coroutine.wrap, counting 1 then 2, and its
// argument-check error still reports the chunk's frame.
TEST_F(LuaErrors, BoundMethodsWorkInsideScriptCoroutines)
{
    run("co = coroutine.wrap(function() local a = obj.count() coroutine.yield(a) return obj.count() end)\n"
        "first = co()\n"
        "second = co()\n");
    EXPECT_EQ(globals().getNumber("first"), 1.0f);
    EXPECT_EQ(globals().getNumber("second"), 2.0f);
    EXPECT_EQ(runError("coroutine.wrap(function() obj.takeString(true) end)()"),
              "Excepted type STRING at stack position 1 but found BOOLEAN\nCall stack:\nt(1)\n(end)\n");
}

TEST_F(LuaErrors, ThreadKeptByAScriptOutlivesItsNativeState)
{
    // The native state of a coroutine is gone while a script still resumes
    // the thread: its bound calls find the interpreter, not the dead state.
    run("function worker() coroutine.yield() counted = obj.count() end");
    lua_State* L = state.getLuaState();
    lang::Ptr<lua::LuaState> coroutine = state.newThread();
    lua_State* thread = coroutine->getLuaState();
    // The thread pushes itself onto its own stack, lua_xmove carries that value to the main stack,
    // and setglobal stores it, so the Lua thread stays reachable from scripts.
    lua_pushthread(thread);
    lua_xmove(thread, L, 1);
    lua_setglobal(L, "kept");
    lua_getglobal(thread, "worker");
    // The first resume runs worker up to its coroutine.yield.
    EXPECT_EQ(coroutine->resume(), LUA_YIELD);
    // Releases the native wrapper; the script then resumes `kept`, and worker's bound count still
    // runs and sets `counted` to 1.
    coroutine = nullptr;
    run("ok = coroutine.resume(kept)");
    EXPECT_TRUE(globals().getBoolean("ok"));
    EXPECT_EQ(globals().getNumber("counted"), 1.0f);
    EXPECT_EQ(state.getTop(), 0);
}

// lua_error outside any protected call is reported with "(call stack not available)"; settop drops
// the pushed message, and the interpreter still runs chunks afterward.
TEST_F(LuaErrors, PanicOutsideAnyCallBecomesAnException)
{
    // The panic handler is the last resort for an error raised while no
    // protected call is active.
    lua_State* L = state.getLuaState();
    int top = state.getTop();
    lua_pushstring(L, "unprotected");
    EXPECT_EQ(errorOf([&] { lua_error(L); }), "unprotected (call stack not available)");
    lua_settop(L, top);
    run("x = 1 + 1");
    EXPECT_EQ(globals().getNumber("x"), 2.0f);
}

// ---- running chunks -----------------------------------------------------------------

struct LuaRun : LuaFixture
{
};

// The chunk runs with `env` as its environment: `math` is nil there, `score` lands in env, and the
// real globals neither gain `score` nor lose `math`.
TEST_F(LuaRun, EnvironmentTableHidesTheGlobals)
{
    lua::LuaTable env(&state);
    std::string code = "seen = math == nil\nscore = 5\n";
    io::ByteArrayInputStream in(code.data(), static_cast<int>(code.size()));
    state.run(in, &env, "env");
    EXPECT_TRUE(env.getBoolean("seen"));
    EXPECT_EQ(env.getNumber("score"), 5.0f);
    EXPECT_TRUE(globals().isNil("score"));
    EXPECT_TRUE(globals().isTable("math"));
}

// A stream that hands out its text in small pieces, then fails.
class BrokenStream : public io::InputStream
{
public:
    // After the text ends, failure 1 returns -1, failure 2 throws, and any other value returns 0.
    BrokenStream(std::string text, int failure) : text(std::move(text)), failure(failure) {}
    int read(void* buffer, int length) override
    {
        if (position >= static_cast<int>(text.size()))
        {
            if (failure == 1)
                return -1;
            if (failure == 2)
                throw io::IOException(lang::Format("stream broke"));
            return 0;
        }
        // Hands out at most 3 bytes per call: the 24 bytes of "value = 'read in pieces'" take 8
        // reads before the end.
        int n = std::min(length, std::min(3, static_cast<int>(text.size()) - position));
        memcpy(buffer, text.data() + position, static_cast<size_t>(n));
        position += n;
        return n;
    }
    // Reports no known length, so the chunk has to be read until read stops giving bytes.
    int available() override { return -1; }
    std::string toString() const override { return "broken"; }

private:
    std::string text;
    int failure;
    int position = 0;
};

TEST_F(LuaRun, StreamOfUnknownLengthIsReadToItsEnd)
{
    BrokenStream in("value = 'read in pieces'", 0);
    state.run(in, nullptr, "pieces");
    EXPECT_EQ(globals().getString("value"), "read in pieces");
}

TEST_F(LuaRun, FailingStreamRunsNothing)
{
    // A stream error ends the chunk: the part read so far compiles but must
    // not run.
    BrokenStream failing("partial = 1", 1);
    // A read returning -1 becomes a compile error naming the chunk; a thrown IOException passes
    // through unchanged; in neither case does the partly read `partial = 1` run.
    EXPECT_EQ(errorOf([&] { state.run(failing, nullptr, "broken"); }),
              "Error while compiling Lua: broken: read error");
    BrokenStream throwing("partial = 1", 2);
    EXPECT_THROW(state.run(throwing, nullptr, "broken"), io::IOException);
    EXPECT_TRUE(globals().isNil("partial"));
}

TEST_F(LuaRun, PrecompiledChunksAreRefused)
{
    lua_State* L = state.getLuaState();
    std::string bytecode = luatest::compileToBytecode(L, "compiled = true");
    // Makes sure the dump gave a binary chunk before its refusal is tested.
    ASSERT_EQ(bytecode[0], '\x1b');

    io::ByteArrayInputStream in(bytecode.data(), static_cast<int>(bytecode.size()));
    EXPECT_EQ(errorOf([&] { state.run(in, nullptr, "save"); }),
              "Error while compiling Lua: save: precompiled chunks are not accepted");
    // The same bytes are refused when run from a buffer, with the chunk name given there.
    EXPECT_EQ(runError(bytecode, "code"),
              "Error while compiling Lua: code: precompiled chunks are not accepted");
    EXPECT_TRUE(globals().isNil("compiled"));
}

// ---- stack operations and type checks ---------------------------------------------

struct LuaStack : LuaFixture
{
};

// The stack holds 1.5 at index 1 and "12" at index 2; "12" is refused as a number although Lua
// could convert it, index 3 lies past the top and is found INVALID, and the position is printed as
// given, -1 included.
TEST_F(LuaStack, TypeChecksNameExpectedAndFoundTypes)
{
    state.pushNumber(1.5f);
    state.pushString("12");
    struct Case
    {
        const char* name;
        std::function<void()> read;
        const char* expected;
    };
    const Case cases[] = {
        {"number for a string",
         [&]
         {
             std::string s;
             state.get(1, s);
         },
         "Excepted type STRING at stack position 1 but found NUMBER (call stack not available)"},
        {"numeric string for a number", [&] { state.toNumber(-1); },
         "Excepted type NUMBER at stack position -1 but found STRING (call stack not available)"},
        {"no value", [&] { state.checkType(3, LUA_TTABLE); },
         "Excepted type TABLE at stack position 3 but found INVALID (call stack not available)"},
        {"boolean",
         [&]
         {
             bool b;
             state.get(2, b);
         },
         "Excepted type BOOLEAN at stack position 2 but found STRING (call stack not available)"},
        {"C function", [&] { state.toCFunction(1); },
         "Excepted type C-function at stack position 1 but found NUMBER"},
        {"this pointer of no table", [&] { state.getThisPointer(1); },
         "Failed to get this pointer because value at stack index 1 is NUMBER  (call stack not available)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf(c.read), c.expected);
    }
    // Failed checks pop nothing: both values are still there.
    EXPECT_EQ(state.getTop(), 2);
}

// Pushes a string with an embedded zero, a null char pointer and a default LuaTable (both read
// back as nil), true and the int 7.
TEST_F(LuaStack, GetAndPushRows)
{
    std::string withZero("a\0b", 3);
    state.push(withZero);
    state.push(static_cast<const char*>(nullptr));
    state.push(true);
    state.push(lua::LuaTable());
    state.push(7);

    size_t length = 0;
    lua_tolstring(state.getLuaState(), 1, &length);
    // The length 3 shows the zero byte did not cut the string.
    EXPECT_EQ(length, 3u);
    std::string text;
    state.get(1, text);
    EXPECT_EQ(text, withZero);
    EXPECT_EQ(state.getType(2), LUA_TNIL);
    bool flag = false;
    state.get(3, flag);
    EXPECT_TRUE(flag);
    EXPECT_EQ(state.getType(4), LUA_TNIL);
    EXPECT_EQ(state.toNumber(5), 7.0f);
    // Reading a boolean from the nil at index 2 throws.
    EXPECT_THROW(state.get(2, flag), lua::LuaException);
}

// After the stack value is popped and `first` reset, `out` still reads "first", so get gave it its
// own reference.
TEST_F(LuaStack, GetTableTakesItsOwnReference)
{
    lua::LuaTable first(&state);
    first.set("name", "first");
    lua::LuaTable out(&state);
    state.push(first);
    state.get(-1, out);
    state.pop(1);
    first = lua::LuaTable();
    EXPECT_EQ(out.getString("name"), "first");
}

TEST_F(LuaStack, RawSetRefusesNilAndNaNKeys)
{
    state.newTable();
    state.pushNil();
    state.pushNumber(1.0f);
    // The table sits at -3 under key and value; a nil key and a NaN key each throw, and setTop(1)
    // leaves only the table before the second try.
    EXPECT_EQ(errorOf([&] { state.rawSet(-3); }), "table index is nil (call stack not available)");
    state.setTop(1);
    state.pushNumber(std::nanf(""));
    state.pushNumber(1.0f);
    EXPECT_EQ(errorOf([&] { state.rawSet(-3); }), "table index is NaN (call stack not available)");
}

// Metamethods that call error inside getTable and setTable give exceptions with the metamethod's
// frame t(1); a comparison of number with string has no Lua frame, so no call stack.
TEST_F(LuaStack, MetamethodErrorsInStackOperationsBecomeExceptions)
{
    run("guarded = setmetatable({}, {__index = function() error('no reads') end,"
        " __newindex = function() error('no writes') end})");
    lua::LuaTable guarded = globals().getTable("guarded");
    int top = state.getTop();
    state.push(guarded);
    state.pushString("key");
    EXPECT_EQ(errorOf([&] { state.getTable(-2); }), "no reads\nCall stack:\nt(1)\n(end)\n");
    state.setTop(top);
    state.push(guarded);
    state.pushString("key");
    state.pushNumber(1.0f);
    EXPECT_EQ(errorOf([&] { state.setTable(-3); }), "no writes\nCall stack:\nt(1)\n(end)\n");
    state.setTop(top);
    state.pushNumber(1.0f);
    state.pushString("x");
    EXPECT_EQ(errorOf([&] { state.lessThan(-2, -1); }),
              "attempt to compare number with string (call stack not available)");
    state.setTop(top);
}

// Function handles taken by get and by toFunction stay callable after their stack values are
// popped, a copy calls the same function, and an error inside call carries its call stack.
TEST_F(LuaStack, FunctionHandleCallsProtected)
{
    run("calls = 0 function count() calls = calls + 1 end function fail() error('failed') end");
    lua::LuaFunction count;
    lua::LuaFunction fail;
    globals().push("count");
    state.get(-1, count);
    globals().push("fail");
    fail = state.toFunction(-1);
    state.pop(2);
    count.call();
    lua::LuaFunction copy(count);
    copy.call();
    EXPECT_EQ(globals().getNumber("calls"), 2.0f);
    EXPECT_EQ(errorOf([&] { fail.call(); }), "failed\nCall stack:\nt(1)\n(end)\n");
    EXPECT_EQ(state.getTop(), 0);
}

TEST_F(LuaStack, NextWalksEveryEntry)
{
    run("t = { 1, 2, x = 3 }");
    globals().push("t");
    state.pushNil();
    float sum = 0;
    // next expects the key on top: pushNil starts the walk, and popping only the value leaves the
    // key for the next step; 1 + 2 + 3 = 6.
    while (state.next(-2))
    {
        sum += state.toNumber(-1);
        state.pop(1);
    }
    EXPECT_EQ(sum, 6.0f);
    // At the end only the table is left.
    EXPECT_EQ(state.getTop(), 1);
    state.pushString("missing");
    // A key the table does not hold makes next throw.
    EXPECT_THROW(state.next(-2), lua::LuaException);
}

TEST_F(LuaStack, NativeCoroutineStateRunsAndReportsErrors)
{
    run("function worker() coroutine.yield() error('late') end");
    lang::Ptr<lua::LuaState> thread = state.newThread();
    // Looks `worker` up in the globals onto the thread's own stack, as the function its resume
    // starts.
    thread->push(static_cast<const char*>("worker"));
    lua_gettable(thread->getLuaState(), LUA_GLOBALSINDEX);
    EXPECT_EQ(thread->resume(), LUA_YIELD);
    // The second resume runs past the yield into error('late'), which arrives as an exception with
    // the chunk's frame.
    EXPECT_EQ(errorOf([&] { thread->resume(); }), "late\nCall stack:\nt(1)\n(end)\n");
}

} // namespace
