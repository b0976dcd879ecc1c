#pragma once

#include "lang/FloatToInt.h"
#include "lang/Object.h"
#include "lua/LuaApi.h"
#include "lua/LuaFunction.h"
#include "lua/LuaTable.h"
#include "lua/MethodBinding.h"

#include <exception>
#include <string>

namespace io
{
class InputStream;
}

namespace lua
{

class LuaObject;

/// "NIL", "BOOLEAN", "LIGHTUSERDATA", "NUMBER", "STRING", "TABLE",
/// "FUNCTION", "USERDATA", "THREAD"; "INVALID" for any other code, -1 (no
/// value) included.
const char* typeName(int type);

/// The owner of one Lua interpreter (or of one coroutine of it).
///
/// Error model: Lua stays a C library. No Lua error jumps over a C++ frame
/// and no C++ exception unwinds through a Lua frame. Native code enters Lua
/// only through `call` (a protected call whose message handler appends the
/// call stack at the point of the error); a Lua error then becomes a
/// lua::LuaException. An exception that a bound method throws is caught at
/// its trampoline, kept here and carried across Lua as an error value that
/// the wrapped pcall, xpcall, load and coroutine.resume pass on; the native
/// caller rethrows it unchanged. A call into Lua that ends while such an
/// exception is still kept rethrows it, even when Lua returned normally, so
/// it never outlives that call. A script's own `error` is an ordinary Lua
/// error.
/// Rejected: letting exceptions unwind through the interpreter, which leaves
/// its call bookkeeping behind and is undefined for a C library.
///
/// Main thread only.
class LuaState : public lang::Object
{
public:
    /// Creates an interpreter with the base, package, table, io, os, string
    /// and math libraries.
    LuaState();
    /// Every handle into the interpreter must be gone by now.
    ~LuaState() override;

    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    lua_State* getLuaState() const { return state; }
    LuaTable& getGlobals() { return globals; }

    int getTop() const;
    void setTop(int index);
    /// Removes `n` values.
    void pop(int n);

    /// The Lua type code at `index`, -1 for no value.
    int getType(int index) const;
    bool isNil(int index) const { return getType(index) == LUA_TNIL; }
    bool isBoolean(int index) const { return getType(index) == LUA_TBOOLEAN; }
    /// A number or a numeric string.
    bool isNumber(int index) const;
    /// A string or a number.
    bool isString(int index) const;
    bool isTable(int index) const { return getType(index) == LUA_TTABLE; }
    bool isFunction(int index) const { return getType(index) == LUA_TFUNCTION; }
    bool isCFunction(int index) const;
    /// A full or light userdata.
    bool isUserdata(int index) const;
    bool isLightUserdata(int index) const { return getType(index) == LUA_TLIGHTUSERDATA; }
    /// False when either position holds no value. Metamethods apply.
    bool equal(int index1, int index2);
    bool lessThan(int index1, int index2);
    bool rawEqual(int index1, int index2) const;

    /// Returns when the value at `index` has `type`, else throws
    /// lua::LuaException with the call stack.
    void checkType(int index, int type) const;
    /// Always throws: the table at `index` is not of the expected kind.
    [[noreturn]] void checkTableType(int index) const;

    bool toBoolean(int index) const;
    float toNumber(int index) const;
    /// Valid while the value stays on the stack.
    const char* toString(int index) const;
    LuaTable toTable(int index);
    LuaFunction toFunction(int index);
    lua_CFunction toCFunction(int index) const;
    void* toLightUserdata(int index) const;
    /// A full userdata gives its payload.
    void* toUserdata(int index) const;
    /// The native object stored at key 0 of the object table at `index`.
    void* getThisPointer(int index) const;

    /// Type-checked reads of method arguments.
    void get(int index, bool& out) const { out = toBoolean(index); }
    /// The whole text, zero bytes included.
    void get(int index, std::string& out) const;
    void get(int index, float& out) const { out = toNumber(index); }
    /// Truncated toward zero; NaN and out-of-range values give INT_MIN.
    void get(int index, int& out) const { out = lang::floatToInt(toNumber(index)); }
    /// Truncated toward zero to a 32-bit integer, then its low 8 bits.
    void get(int index, unsigned char& out) const
    {
        out = static_cast<unsigned char>(lang::floatToInt(toNumber(index)) & 0xFF);
    }
    void get(int index, LuaTable& out) { out = toTable(index); }
    void get(int index, LuaFunction& out) { out = toFunction(index); }

    void push(bool value) { pushBoolean(value); }
    /// With its full length (zero bytes kept).
    void push(const std::string& value) { pushString(value); }
    /// Nil for a null pointer.
    void push(const char* value) { pushString(value); }
    void push(int value) { pushNumber(static_cast<float>(value)); }
    void push(float value) { pushNumber(value); }
    /// Nil for a handle without a table.
    void push(const LuaTable& value) { pushTable(&value); }

    void pushBoolean(bool value);
    void pushNumber(float value);
    void pushNil();
    void pushLightUserdata(void* value);
    /// Nil for a null pointer.
    void pushString(const char* value);
    void pushString(const std::string& value);
    void pushCFunction(lua_CFunction function);
    void pushCClosure(lua_CFunction function, int n);
    /// Nil for a null pointer or a handle without a table.
    void pushTable(const LuaTable* table);
    void pushGlobals();
    void newTable();
    template <class T, class C> void pushRawMethod(T* object, int (C::*method)(LuaState*));

    /// The table at `index`: its entry for the key on top replaces the key;
    /// metamethods apply.
    void getTable(int index);
    /// table[key] = value with key and value on top, both popped; metamethods
    /// apply.
    void setTable(int index);
    void rawGet(int index);
    void rawSet(int index);
    void rawGetI(int index, int n);
    /// Stores the top value at integer key 0 of the table at `index`.
    void rawSetI(int index);
    /// lua_next on the table at `index`; true while an entry was pushed.
    bool next(int index);

    void remove(int index);
    void insert(int index);
    void replace(int index);
    /// The function at -2 gets the table at -1 as its environment.
    void setFunctionEnvironment();
    void getFunctionEnvironment(int index);

    /// Calls the function below the `nargs` arguments, protected. A Lua
    /// error throws lua::LuaException with the message and the call stack;
    /// an exception that a bound method threw is rethrown unchanged. Either
    /// way function and arguments are gone from the stack.
    void call(int nargs, int nresults);

    /// Resumes this coroutine state without arguments; returns 0 when it
    /// ended and LUA_YIELD when it yielded. Errors as for `call`.
    int resume();
    /// Only as a raw method's return value: `return state->yield(n);`.
    int yield(int n);
    int getStatus() const;
    static int upvalueIndex(int n) { return lua_upvalueindex(n); }
    /// A new state on a new coroutine of this interpreter; the caller owns it
    /// and destroys it before this state.
    LuaState* newThread();

    /// Compiles and runs a chunk read from `in` (its `available` bytes, or up
    /// to its end when unknown), with `environment` as its globals when not
    /// null. Precompiled chunks are refused.
    void run(io::InputStream& in, LuaTable* environment, const std::string& name);
    void run(const char* code, int length, const std::string& name, LuaTable* environment = nullptr);

    /// For the running C closure: the owning LuaState (null when the running
    /// coroutine has none) and its three upvalues.
    static void getMethodBinding(lua_State* running, LuaState** state, MethodBinding& binding);

    /// The call-stack text from `firstLevel` on: "\nCall stack:\n", up to ten
    /// lines "source(line)\n", "(end)\n"; or " (call stack not available)".
    static std::string getCallStack(lua_State* state, int firstLevel = 1);

    /// Throws lua::LuaException when fewer than `n` more values fit.
    void reserve(int n) const;

    /// The trampolines' side of the error model; see the class comment.
    static int dispatch(lua_State* running, int (*invoke)(LuaState*, const MethodBinding&));

private:
    friend class LuaErrorBridge;
    friend class LuaObject;
    friend class LuaTable;
    friend class LuaFunction;
    friend class LuaReference;

    lua_State* state;
    LuaTable globals;
    /// Registry reference that keeps a coroutine state alive; -1 otherwise.
    int thread;
    /// The state that owns the interpreter, and every handle into it (all
    /// threads share the registry): itself for a main state.
    LuaState* root;
    /// A view on a coroutine that a script created: owns nothing.
    bool view;
    /// Handles whose `state` is this one (a root state).
    int handles;
    /// An exception from a bound method on its way to the native caller.
    std::exception_ptr pending;

    explicit LuaState(LuaState* parent);
    LuaState(lua_State* running, LuaState* root);

    int absoluteIndex(int index) const;
    void checkKey(int keyIndex) const;
    /// Throws for the error value on top of a failed call with `status`,
    /// which it pops.
    [[noreturn]] void throwCallError(int status);
    bool compare(int index1, int index2, lua_CFunction comparison);
    /// Runs the chunk that a load with `status` left on top.
    void runLoaded(int status, LuaTable* environment);
    void open();

    int newReference(int index);
    int copyReference(int ref);
    void releaseReference(int ref);
    /// Pushes the referenced value onto `target`, any thread of the
    /// interpreter (they share the registry).
    static void pushReference(int ref, lua_State* target);

    /// The word before a thread's lua_State, which the Lua build reserves
    /// and sets to null: the LuaState whose `state` it is, if any. Bound
    /// calls find their LuaState there without a registry lookup; it goes
    /// with the thread, so it never outlives its interpreter.
    static LuaState*& ownerSlot(lua_State* thread)
    {
        static_assert(LUAI_EXTRASPACE >= sizeof(LuaState*), "the Lua build reserves no owner slot");
        return reinterpret_cast<LuaState**>(thread)[-1];
    }
    /// Records the closure on top with `owner` when not null.
    void recordClosure(LuaObject* owner);
    /// Throws the kept exception of a bound method and forgets it.
    [[noreturn]] void rethrowPending();

    enum Outcome
    {
        RETURNED,
        THREW,
        NO_OWNER,
    };
    static int runGuarded(lua_State* running, int (*invoke)(LuaState*, const MethodBinding&),
                          Outcome& outcome);
};

} // namespace lua

#include "lua/MethodCall.h"
