// Longer than most files: LuaState is the bridge's whole view of the Lua C
// API, and its many thin type-checking stack operations belong with the
// calls whose error handling they share. The Lua side of the error model is
// in LuaErrorBridge.

#include "lua/LuaState.h"

#include "io/InputStream.h"
#include "lua/LuaErrorBridge.h"
#include "lua/LuaException.h"
#include "lua/LuaObject.h"
#include "lua/LuaStackGuard.h"

#include <cassert>
#include <cmath>

// lualib.h declares the luaopen_ functions that open() calls; the block gives them C linkage.
extern "C"
{
#include <lualib.h>
}

namespace lua
{

namespace
{

// The chunk reader: blocks of 2048 bytes, as many as the stream said it had.
struct ChunkReader
{
    // A negative available() marks the length as unknown, so reading goes on until read returns 0
    // or fails and remaining is not consulted.
    explicit ChunkReader(io::InputStream& in)
        : in(&in), remaining(in.available()), unknownLength(remaining < 0)
    {
    }

    io::InputStream* in;
    // Bytes still expected when the length is known, counted down by each block handed to Lua.
    int remaining;
    bool unknownLength;
    bool first = true;
    bool done = false;
    bool binary = false;
    // Set when read returned a negative count or more bytes than asked for; run reports it as a
    // read error.
    bool readFailed = false;
    // An exception the stream threw, kept here and rethrown by run once lua_load has returned.
    std::exception_ptr error;
    char buffer[2048];
};

// Returning nullptr with size 0 ends the chunk for lua_load: on done, on the known length running
// out, on a stream exception, on a bad or empty read, or on a precompiled first block.
const char* readChunk(lua_State*, void* data, size_t* size)
{
    ChunkReader* reader = static_cast<ChunkReader*>(data);
    *size = 0;
    if (reader->done || (!reader->unknownLength && reader->remaining <= 0))
        return nullptr;
    // Example: 5000 bytes available give blocks of 2048, 2048 and 904; the fourth call finds
    // remaining 0 and ends the chunk.
    int wanted = static_cast<int>(sizeof reader->buffer);
    if (!reader->unknownLength && reader->remaining < wanted)
        wanted = reader->remaining;
    int count = 0;
    // The stream's exception must not unwind through the compiler.
    try
    {
        count = reader->in->read(reader->buffer, wanted);
    }
    catch (...)
    {
        reader->error = std::current_exception();
        reader->done = true;
        return nullptr;
    }
    // A count of 0 is a plain end of stream; a negative count or one above the request is a
    // failure.
    if (count <= 0 || count > wanted)
    {
        reader->readFailed = count != 0;
        reader->done = true;
        return nullptr;
    }
    if (reader->first)
    {
        reader->first = false;
        // Only the very first byte is tested: a block that begins with the first byte of
        // LUA_SIGNATURE is a precompiled chunk, so loading stops and run refuses it.
        if (reader->buffer[0] == LUA_SIGNATURE[0])
        {
            reader->binary = true;
            reader->done = true;
            return nullptr;
        }
    }
    reader->remaining -= count;
    *size = static_cast<size_t>(count);
    return reader->buffer;
}

LuaException compileError(const std::string& message)
{
    return LuaException(lang::Format("Error while compiling Lua: {0}", message));
}

// Appended to the chunk name; both run overloads refuse a chunk that starts like precompiled
// bytecode.
const char* const PRECOMPILED = ": precompiled chunks are not accepted";

} // namespace

// Names for error messages; -1, which getType returns for a slot outside the stack, falls to
// INVALID.
const char* typeName(int type)
{
    switch (type)
    {
    case LUA_TNIL:
        return "NIL";
    case LUA_TBOOLEAN:
        return "BOOLEAN";
    case LUA_TLIGHTUSERDATA:
        return "LIGHTUSERDATA";
    case LUA_TNUMBER:
        return "NUMBER";
    case LUA_TSTRING:
        return "STRING";
    case LUA_TTABLE:
        return "TABLE";
    case LUA_TFUNCTION:
        return "FUNCTION";
    case LUA_TUSERDATA:
        return "USERDATA";
    case LUA_TTHREAD:
        return "THREAD";
    default:
        return "INVALID";
    }
}

// The main interpreter: root points at itself and view stays false, so the destructor closes the
// lua_State.
LuaState::LuaState() : state(nullptr), thread(-1), root(this), view(false), handles(0)
{
    state = luaL_newstate();
    if (!state)
        throw LuaException(lang::Format("Failed to initialized Lua interpreter"));
    // The panic handler throws LuaException, so an error outside any protected call unwinds C++
    // instead of ending the process.
    lua_atpanic(state, &LuaErrorBridge::raiseError);
    try
    {
        open();
    }
    catch (...)
    {
        // Released while the interpreter is still open; otherwise the member's own destructor
        // would unref into a closed lua_State as the exception leaves the constructor.
        globals = LuaTable();
        lua_close(state);
        throw;
    }
}

void LuaState::open()
{
    // Two links from the lua_State back to this object: the slot that ownerSlot gives, and a
    // registry entry keyed by the lua_State pointer as light userdata, which getMethodBinding
    // falls back on.
    ownerSlot(state) = this;
    lua_pushlightuserdata(state, state);
    lua_pushlightuserdata(state, this);
    lua_rawset(state, LUA_REGISTRYINDEX);
    // The head of luaL_ref's free list (slot 0, 0 for an empty list) exists
    // from the start, so releasing a reference writes only slots that exist:
    // it never allocates and cannot fail on an interpreter out of memory,
    // which destructors rely on.
    lua_pushinteger(state, 0);
    lua_rawseti(state, LUA_REGISTRYINDEX, 0);

    // Opened one at a time: each opener is called with its library name, the base library with an
    // empty one.
    static const luaL_Reg libraries[] = {
        {"", luaopen_base},
        {LUA_LOADLIBNAME, luaopen_package},
        {LUA_TABLIBNAME, luaopen_table},
        {LUA_IOLIBNAME, luaopen_io},
        {LUA_OSLIBNAME, luaopen_os},
        {LUA_STRLIBNAME, luaopen_string},
        {LUA_MATHLIBNAME, luaopen_math},
    };
    for (const luaL_Reg& library : libraries)
    {
        lua_pushcfunction(state, library.func);
        lua_pushstring(state, library.name);
        // Through call, so an error while opening a library reaches the constructor as
        // LuaException and the interpreter is closed.
        call(1, 0);
    }
    // After the libraries, because it replaces error, pcall, xpcall, load and coroutine.resume
    // that the base library has just set.
    LuaErrorBridge::install(state, this);
    globals = LuaTable(this, LUA_GLOBALSINDEX);
}

// A coroutine sharing parent's root and registry; lua_newthread leaves the thread on parent's
// stack, and luaL_ref pops it and anchors it against collection until the destructor unrefs it.
LuaState::LuaState(LuaState* parent) : state(nullptr), thread(-1), root(parent->root), view(false), handles(0)
{
    parent->reserve(2);
    state = lua_newthread(parent->state);
    thread = luaL_ref(parent->state, LUA_REGISTRYINDEX);
    ownerSlot(state) = this;
    lua_pushlightuserdata(state, state);
    lua_pushlightuserdata(state, this);
    lua_rawset(state, LUA_REGISTRYINDEX);
    // A coroutine shares its parent's globals table.
    globals = LuaTable(this, LUA_GLOBALSINDEX);
}

// A view of a thread this object does not own, such as a script's coroutine; its destructor leaves
// the thread alone. Copying root's globals takes another registry reference.
LuaState::LuaState(lua_State* running, LuaState* root)
    : state(running), globals(root->globals), thread(-1), root(root), view(true), handles(0)
{
}

LuaState::~LuaState()
{
    // Released before the assert and before any lua_close, so the globals handle neither counts as
    // outstanding nor unrefs a closed interpreter.
    globals = LuaTable();
    assert(handles == 0 && "a Lua table or function handle outlives its interpreter");
    if (view)
        return;
    // For a thread the main interpreter stays open: only the owner links and the anchoring
    // reference go, and the collector reclaims the lua_State once nothing holds it.
    if (thread >= 0)
    {
        lua_State* main = root->state;
        // A script may still hold the thread.
        ownerSlot(state) = nullptr;
        lua_pushlightuserdata(main, state);
        lua_pushnil(main);
        lua_rawset(main, LUA_REGISTRYINDEX);
        luaL_unref(main, LUA_REGISTRYINDEX, thread);
        return;
    }
    lua_close(state);
}

void LuaState::rethrowPending()
{
    // Cleared before rethrowing so the stored exception is raised once; pending always lives on
    // root, whichever thread ran the failing method.
    std::exception_ptr exception = root->pending;
    root->pending = nullptr;
    std::rethrow_exception(exception);
}

// ---- stack ------------------------------------------------------------------

int LuaState::getTop() const
{
    return lua_gettop(state);
}

void LuaState::setTop(int index)
{
    // Only growth needs room. Example: top 2, setTop(5) reserves 3 slots, which lua_settop fills
    // with nil.
    if (index > 0)
        reserve(index - lua_gettop(state));
    lua_settop(state, index);
}

void LuaState::pop(int n)
{
    // A negative top counts from the current one: pop(2) sets top to -3, dropping two values.
    lua_settop(state, -n - 1);
}

void LuaState::reserve(int n) const
{
    // lua_checkstack grows the stack when it can; false means the size limit or no memory,
    // reported with the current call stack.
    if (n > 0 && !lua_checkstack(state, n))
        throw LuaException(lang::Format("Lua stack overflow{0}", getCallStack(state)));
}

int LuaState::absoluteIndex(int index) const
{
    // Pseudo-indices at or below LUA_REGISTRYINDEX, such as the registry and globals, pass through
    // unchanged. Example: top 5, index -2 gives 4.
    return index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(state) + index + 1 : index;
}

int LuaState::getType(int index) const
{
    int top = lua_gettop(state);
    // Index 0, above top, or a negative index reaching below the bottom gives -1; example: top 3,
    // index -4. Pseudo-indices go to lua_type.
    if (index == 0 || index > top || (index < 0 && index > LUA_REGISTRYINDEX && -index > top))
        return -1;
    return lua_type(state, index);
}

bool LuaState::isNumber(int index) const
{
    return getType(index) != -1 && lua_isnumber(state, index);
}

bool LuaState::isString(int index) const
{
    int type = getType(index);
    // A number counts as a string because Lua converts it, though toString still demands a real
    // string.
    return type == LUA_TSTRING || type == LUA_TNUMBER;
}

bool LuaState::isCFunction(int index) const
{
    return getType(index) != -1 && lua_iscfunction(state, index);
}

bool LuaState::isUserdata(int index) const
{
    int type = getType(index);
    return type == LUA_TUSERDATA || type == LUA_TLIGHTUSERDATA;
}

bool LuaState::compare(int index1, int index2, lua_CFunction comparison)
{
    // A slot outside the stack compares false instead of throwing.
    if (getType(index1) == -1 || getType(index2) == -1)
        return false;
    // Made absolute before the pushes below shift relative positions.
    int a = absoluteIndex(index1);
    int b = absoluteIndex(index2);
    LuaStackGuard guard(state);
    reserve(3);
    lua_pushcfunction(state, comparison);
    lua_pushvalue(state, a);
    lua_pushvalue(state, b);
    // The bridge's comparison runs under lua_pcall, so an error in an __eq or __lt metamethod
    // surfaces as LuaException; the guard then drops the result.
    call(2, 1);
    return lua_toboolean(state, -1) != 0;
}

bool LuaState::equal(int index1, int index2)
{
    return compare(index1, index2, &LuaErrorBridge::equal);
}

bool LuaState::lessThan(int index1, int index2)
{
    return compare(index1, index2, &LuaErrorBridge::lessThan);
}

bool LuaState::rawEqual(int index1, int index2) const
{
    if (getType(index1) == -1 || getType(index2) == -1)
        return false;
    // No metamethods run here, so no protected call is needed.
    return lua_rawequal(state, index1, index2) != 0;
}

void LuaState::checkType(int index, int type) const
{
    int found = getType(index);
    if (found == type)
        return;
    // Example: checkType(2, LUA_TTABLE) on a number names TABLE, 2 and NUMBER and appends the call
    // stack; a missing slot shows as INVALID.
    throw LuaException(lang::Format("Excepted type {0} at stack position {1} but found {2}{3}",
                                    typeName(type), index, typeName(found), getCallStack(state)));
}

void LuaState::checkTableType(int index) const
{
    throw LuaException(
        lang::Format("Incorrect table type at stack position {0} {1}", index, getCallStack(state)));
}

// ---- reads --------------------------------------------------------------------

bool LuaState::toBoolean(int index) const
{
    checkType(index, LUA_TBOOLEAN);
    return lua_toboolean(state, index) != 0;
}

float LuaState::toNumber(int index) const
{
    checkType(index, LUA_TNUMBER);
    return lua_tonumber(state, index);
}

const char* LuaState::toString(int index) const
{
    // Strictly a string: a number is refused, so lua_tostring never converts a number slot in
    // place.
    checkType(index, LUA_TSTRING);
    return lua_tostring(state, index);
}

void LuaState::get(int index, std::string& out) const
{
    checkType(index, LUA_TSTRING);
    // With its length: a name cut at a zero byte would pass the checks that
    // the whole one fails.
    size_t length = 0;
    const char* text = lua_tolstring(state, index, &length);
    out.assign(text, length);
}

LuaTable LuaState::toTable(int index)
{
    checkType(index, LUA_TTABLE);
    // The handle holds its own registry reference, so it stays valid after the slot is popped.
    return LuaTable(this, index);
}

LuaFunction LuaState::toFunction(int index)
{
    checkType(index, LUA_TFUNCTION);
    return LuaFunction(this, index);
}

lua_CFunction LuaState::toCFunction(int index) const
{
    if (!isCFunction(index))
        throw LuaException(lang::Format("Excepted type C-function at stack position {0} but found {1}", index,
                                        typeName(getType(index))));
    return lua_tocfunction(state, index);
}

void* LuaState::toLightUserdata(int index) const
{
    checkType(index, LUA_TLIGHTUSERDATA);
    return lua_touserdata(state, index);
}

void* LuaState::toUserdata(int index) const
{
    // Full and light userdata both pass; anything else goes to checkType, which throws naming
    // USERDATA.
    if (!isUserdata(index))
        checkType(index, LUA_TUSERDATA);
    return lua_touserdata(state, index);
}

void* LuaState::getThisPointer(int index) const
{
    // Reads the native pointer that LuaObject keeps as light userdata under raw key 0 of its
    // table; the raw read skips __index.
    int type = getType(index);
    if (type != LUA_TTABLE)
        throw LuaException(
            lang::Format("Failed to get this pointer because value at stack index {0} is {1} {2}", index,
                         typeName(type), getCallStack(state)));
    reserve(1);
    lua_rawgeti(state, index, 0);
    void* object = lua_type(state, -1) == LUA_TLIGHTUSERDATA ? lua_touserdata(state, -1) : nullptr;
    lua_pop(state, 1);
    // A table without a light userdata at key 0, as after its LuaObject's destructor cleared it,
    // is refused.
    if (!object)
        throw LuaException(lang::Format(
            "Failed to get this pointer because table at stack index {0} has no user data zero element {1}",
            index, getCallStack(state)));
    return object;
}

void LuaState::pushBoolean(bool value)
{
    reserve(1);
    lua_pushboolean(state, value);
}

void LuaState::pushNumber(float value)
{
    reserve(1);
    lua_pushnumber(state, value);
}

void LuaState::pushNil()
{
    reserve(1);
    lua_pushnil(state);
}

void LuaState::pushLightUserdata(void* value)
{
    reserve(1);
    lua_pushlightuserdata(state, value);
}

void LuaState::pushString(const char* value)
{
    reserve(1);
    // A null pointer pushes nil instead of reaching lua_pushstring.
    if (value)
        lua_pushstring(state, value);
    else
        lua_pushnil(state);
}

void LuaState::pushString(const std::string& value)
{
    reserve(1);
    // Length-counted, so embedded zero bytes survive.
    lua_pushlstring(state, value.data(), value.size());
}

void LuaState::pushCFunction(lua_CFunction function)
{
    reserve(1);
    lua_pushcfunction(state, function);
}

void LuaState::pushCClosure(lua_CFunction function, int n)
{
    lua_pushcclosure(state, function, n);
}

void LuaState::pushTable(const LuaTable* table)
{
    reserve(1);
    // Reads the handle's registry reference onto this object's thread; a null or empty handle
    // pushes nil.
    if (table && table->state)
        table->state->pushReference(table->ref, state);
    else
        lua_pushnil(state);
}

void LuaState::pushGlobals()
{
    reserve(1);
    lua_pushvalue(state, LUA_GLOBALSINDEX);
}

void LuaState::newTable()
{
    reserve(1);
    lua_newtable(state);
}

// ---- tables -------------------------------------------------------------------

void LuaState::getTable(int index)
{
    // Like lua_gettable: the key on top is replaced by table[key], but __index runs inside a
    // protected call so its errors become LuaException.
    checkType(index, LUA_TTABLE);
    int table = absoluteIndex(index);
    reserve(3);
    lua_pushcfunction(state, &LuaErrorBridge::getTable);
    lua_pushvalue(state, table);
    // After the function and the table copy are pushed, the key sits at -3.
    lua_pushvalue(state, -3);
    call(2, 1);
    lua_remove(state, -2);
}

void LuaState::setTable(int index)
{
    checkType(index, LUA_TTABLE);
    int table = absoluteIndex(index);
    reserve(4);
    lua_pushcfunction(state, &LuaErrorBridge::setTable);
    lua_pushvalue(state, table);
    // Both -4: the first copies the key, the second then finds the value there because one more
    // value was pushed.
    lua_pushvalue(state, -4);
    lua_pushvalue(state, -4);
    call(3, 0);
    // call consumed the function and its arguments; this pops the caller's key and value, as
    // lua_settable would.
    lua_pop(state, 2);
}

void LuaState::rawGet(int index)
{
    checkType(index, LUA_TTABLE);
    lua_rawget(state, index);
}

void LuaState::checkKey(int keyIndex) const
{
    // Lua refuses these keys with an error; raised here, before Lua is asked.
    int type = getType(keyIndex);
    // A missing slot (-1) is reported like a nil key.
    if (type == LUA_TNIL || type == -1)
        throw LuaException(lang::Format("{0}{1}", "table index is nil", getCallStack(state)));
    if (type == LUA_TNUMBER && std::isnan(lua_tonumber(state, keyIndex)))
        throw LuaException(lang::Format("{0}{1}", "table index is NaN", getCallStack(state)));
}

void LuaState::rawSet(int index)
{
    checkType(index, LUA_TTABLE);
    checkKey(-2);
    lua_rawset(state, index);
}

void LuaState::rawGetI(int index, int n)
{
    checkType(index, LUA_TTABLE);
    reserve(1);
    lua_rawgeti(state, index, n);
}

void LuaState::rawSetI(int index)
{
    checkType(index, LUA_TTABLE);
    // Stores the value on top under raw key 0, the slot LuaObject uses for its native pointer, and
    // pops it.
    lua_rawseti(state, index, 0);
}

// Like lua_next with the key on top (nil to start). Example: key at 4; when the call returns a key
// and value they land at 4 and 5 after the old key is removed, and top 5 > 3 gives true; with no
// results top is 3 and iteration ends.
bool LuaState::next(int index)
{
    checkType(index, LUA_TTABLE);
    int table = absoluteIndex(index);
    int key = lua_gettop(state);
    reserve(3);
    lua_pushcfunction(state, &LuaErrorBridge::next);
    lua_pushvalue(state, table);
    lua_pushvalue(state, key);
    call(2, LUA_MULTRET);
    lua_remove(state, key);
    return lua_gettop(state) > key - 1;
}

void LuaState::remove(int index)
{
    lua_remove(state, index);
}

void LuaState::insert(int index)
{
    lua_insert(state, index);
}

void LuaState::replace(int index)
{
    lua_replace(state, index);
}

void LuaState::setFunctionEnvironment()
{
    // The function sits below the table; lua_setfenv pops the table and leaves the function.
    checkType(-2, LUA_TFUNCTION);
    checkType(-1, LUA_TTABLE);
    lua_setfenv(state, -2);
}

void LuaState::getFunctionEnvironment(int index)
{
    reserve(1);
    lua_getfenv(state, index);
}

// ---- references -----------------------------------------------------------------

int LuaState::newReference(int index)
{
    reserve(1);
    lua_pushvalue(state, index);
    // A nil value gives LUA_REFNIL, a negative reference that is not counted in handles and that
    // releaseReference skips.
    int ref = luaL_ref(state, LUA_REGISTRYINDEX);
    if (ref >= 0)
        ++handles;
    return ref;
}

int LuaState::copyReference(int ref)
{
    // An empty handle copies to another empty one without touching the registry.
    if (ref < 0)
        return -1;
    reserve(1);
    lua_rawgeti(state, LUA_REGISTRYINDEX, ref);
    int copy = luaL_ref(state, LUA_REGISTRYINDEX);
    if (copy >= 0)
        ++handles;
    return copy;
}

void LuaState::releaseReference(int ref)
{
    if (ref < 0)
        return;
    luaL_unref(state, LUA_REGISTRYINDEX, ref);
    // Each counted reference is uncounted here; the destructor asserts the count is back to zero.
    --handles;
}

void LuaState::pushReference(int ref, lua_State* target)
{
    // Every thread of an interpreter shares its registry.
    if (ref < 0)
        lua_pushnil(target);
    else
        lua_rawgeti(target, LUA_REGISTRYINDEX, ref);
}

// ---- calls --------------------------------------------------------------------

void LuaState::call(int nargs, int nresults)
{
    reserve(1);
    int function = lua_gettop(state) - nargs;
    lua_pushcfunction(state, &LuaErrorBridge::messageHandler);
    // Example: top 5 with nargs 2 puts the function at 3; the handler is inserted there, shifting
    // function and arguments to 4–6, and lua_pcall uses slot 3 as handler. Results or the error
    // value then start at 4 and move to 3 once the handler is removed.
    lua_insert(state, function);
    int status = lua_pcall(state, nargs, nresults, function);
    lua_remove(state, function);
    if (status != 0)
        throwCallError(status);
    // A catcher that the bridge does not know (a C library's own lua_pcall)
    // may have stopped the carrier: the exception still ends this call.
    if (root->pending)
    {
        // Drops any results, leaving the stack as before the function was pushed.
        lua_settop(state, function - 1);
        rethrowPending();
    }
}

void LuaState::throwCallError(int status)
{
    // Whatever became of the carrier on its way (an error in error handling
    // replaces it), the exception belongs to this call.
    if (root->pending)
    {
        // The error value on top, whatever replaced the carrier, is discarded.
        lua_pop(state, 1);
        rethrowPending();
    }
    // A string or number gives its text, any other value a description of its type.
    std::string message = LuaErrorBridge::errorText(state);
    lua_pop(state, 1);
    // The message handler appended the call stack. It does not run for a
    // memory error, nor for an error in itself.
    std::string stack;
    // Only these statuses get the fallback text; otherwise the message already ends with the call
    // stack.
    if (status == LUA_ERRMEM || status == LUA_ERRERR)
        stack = LuaErrorBridge::noCallStack();
    throw LuaException(lang::Format("{0}{1}", message, stack));
}

int LuaState::resume()
{
    // Starts or continues the coroutine with no arguments.
    int status = lua_resume(state, 0);
    if (status == 0 || status == LUA_YIELD)
    {
        if (root->pending)
            rethrowPending();
        return status;
    }
    // throwCallError pops the error value and rethrows the pending exception instead.
    if (root->pending)
        throwCallError(status);
    // A dead coroutine keeps its stack: the call stack is that of the error.
    std::string message = LuaErrorBridge::errorText(state);
    // errorLevel skips the global error function, so the listing starts at the code that raised
    // the error.
    std::string stack = getCallStack(state, LuaErrorBridge::errorLevel(state, 0));
    lua_pop(state, 1);
    throw LuaException(lang::Format("{0}{1}", message, stack));
}

int LuaState::yield(int n)
{
    // A C function must return this value for the yield to take effect.
    return lua_yield(state, n);
}

int LuaState::getStatus() const
{
    return lua_status(state);
}

LuaState* LuaState::newThread()
{
    // The caller owns the returned object; its lua_State stays anchored in the registry until that
    // object is deleted.
    return new LuaState(this);
}

void LuaState::run(io::InputStream& in, LuaTable* environment, const std::string& name)
{
    // The guard drops the compiled chunk or its message on every path.
    LuaStackGuard guard(state);
    reserve(3);
    ChunkReader reader(in);
    int status = lua_load(state, &readChunk, &reader, name.c_str());
    // A stream exception is checked first, then a refused precompiled chunk, then a read failure,
    // and only then the compiler's status.
    if (reader.error)
        std::rethrow_exception(reader.error);
    if (reader.binary)
        throw compileError(name + PRECOMPILED);
    if (reader.readFailed)
        throw compileError(name + ": read error");
    runLoaded(status, environment);
}

void LuaState::run(const char* code, int length, const std::string& name, LuaTable* environment)
{
    LuaStackGuard guard(state);
    reserve(3);
    // A null pointer or a negative length compiles as an empty chunk, which runs and does nothing.
    if (!code || length < 0)
        length = 0;
    if (length > 0 && code[0] == LUA_SIGNATURE[0])
        throw compileError(name + PRECOMPILED);
    // An empty literal stands in for the buffer when length is 0, so a null code pointer never
    // reaches luaL_loadbuffer.
    runLoaded(luaL_loadbuffer(state, length > 0 ? code : "", static_cast<size_t>(length), name.c_str()),
              environment);
}

void LuaState::runLoaded(int status, LuaTable* environment)
{
    // The compiler left its message on top; the caller's guard pops it.
    if (status != 0)
        throw compileError(lua_tostring(state, -1));
    if (environment)
    {
        // The chunk's globals then resolve in the given table instead of the interpreter's.
        pushTable(environment);
        setFunctionEnvironment();
    }
    call(0, 0);
}

std::string LuaState::getCallStack(lua_State* state, int firstLevel)
{
    return LuaErrorBridge::getCallStack(state, firstLevel);
}

// ---- bound methods --------------------------------------------------------------

void LuaState::recordClosure(LuaObject* owner)
{
    // The new closure is on top of this thread; without an owner it is not recorded and so is not
    // cut off later.
    if (owner)
        owner->recordClosure(this, state, -1);
}

void LuaState::getMethodBinding(lua_State* running, LuaState** state, MethodBinding& binding)
{
    *state = ownerSlot(running);
    // When the slot gives no owner, the registry entry keyed by the thread is read; for a thread
    // no LuaState registered it is nil, so state stays null.
    if (!*state)
    {
        // The registry link; a C function starts with LUA_MINSTACK free
        // slots, so the push fits.
        lua_pushlightuserdata(running, running);
        lua_rawget(running, LUA_REGISTRYINDEX);
        *state = static_cast<LuaState*>(lua_touserdata(running, -1));
        lua_pop(running, 1);
    }
    // Upvalue 1 holds the object, which LuaObject's destructor sets to null; upvalues 2 and 3 hold
    // the two words of the method.
    binding.object = lua_touserdata(running, lua_upvalueindex(1));
    binding.method[0] = lua_touserdata(running, lua_upvalueindex(2));
    binding.method[1] = lua_touserdata(running, lua_upvalueindex(3));
}

// Runs a bound method with every C++ exception caught; outcome tells dispatch whether to return
// results, raise the carrier or raise a plain error.
int LuaState::runGuarded(lua_State* running, int (*invoke)(LuaState*, const MethodBinding&), Outcome& outcome)
{
    LuaState* state = nullptr;
    MethodBinding binding;
    getMethodBinding(running, &state, binding);
    // A thread with no LuaState of its own, such as a script's coroutine, is traced to its
    // interpreter by findOwner.
    LuaState* owner = state ? state->root : LuaErrorBridge::findOwner(running);
    if (!owner)
    {
        outcome = NO_OWNER;
        return 0;
    }
    try
    {
        // A closure whose object was destroyed refuses the call; that LuaException is stored like
        // any other.
        if (!binding.object)
            throw LuaException(
                lang::Format("Called a method of a destroyed object{0}", getCallStack(running)));
        if (state)
            return invoke(state, binding);
        // A coroutine that a script created: a view of it reads the arguments.
        LuaState view(running, owner);
        return invoke(&view, binding);
    }
    catch (...)
    {
        // The first exception wins: a later one arose while it unwound.
        if (!owner->pending)
            owner->pending = std::current_exception();
        outcome = THREW;
        return 0;
    }
}

int LuaState::dispatch(lua_State* running, int (*invoke)(LuaState*, const MethodBinding&))
{
    Outcome outcome = RETURNED;
    // runGuarded has returned before any Lua error is raised, so its try block and locals are
    // already destroyed when lua_error jumps.
    int results = runGuarded(running, invoke, outcome);
    // No C++ object lives in this frame: the Lua error may jump over it.
    if (outcome == THREW)
        return LuaErrorBridge::raiseCarrier(running);
    if (outcome == NO_OWNER)
    {
        // Raised as a plain Lua error: with no owner there is nowhere to store an exception.
        lua_pushstring(running, "native function called outside its interpreter");
        return lua_error(running);
    }
    // The count of values the method pushed; Lua returns the topmost that many.
    return results;
}

} // namespace lua
