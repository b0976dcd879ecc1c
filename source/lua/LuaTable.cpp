/*
 * Implements the table handle. Each operation fetches the table from the registry by its reference
 * and does raw reads and writes, with keys and values of any supported form pushed by Operand,
 * while a LuaStackGuard is held. Every getter goes through readEntry, which pushes the raw entry
 * with pushEntry and hands the stack top to a small reading lambda. size and visit walk the table
 * with lua_next; visit recurses and keeps the path of open tables so that it does not loop. write
 * builds the whole text, checks that large texts read back in a scratch interpreter, then writes
 * it to the stream once.
 */
#include "lua/LuaTable.h"

#include "io/InputStream.h"
#include "io/OutputStream.h"
#include "lang/FloatToInt.h"
#include "lang/Format.h"
#include "lang/Ptr.h"
#include "lua/LuaException.h"
#include "lua/LuaObject.h"
#include "lua/LuaStackGuard.h"
#include "lua/LuaState.h"
#include "lua/LuaTableVisitor.h"
#include "lua/LuaTableReader.h"
#include "lua/LuaTableWriter.h"

#include <algorithm>
#include <cstring>

namespace lua
{

LuaTable::LuaTable() {}

LuaTable::LuaTable(LuaState* owner)
{
    // The handle always holds the root state, so a table created from a coroutine state belongs to
    // the interpreter's owner; a null owner leaves an empty handle.
    state = owner ? owner->root : nullptr;
    if (!state)
        return;
    lua_State* L = state->state;
    state->reserve(1);
    lua_newtable(L);
    // The registry reference keeps the table alive; popping it afterwards leaves the stack as it
    // was.
    ref = state->newReference(-1);
    lua_pop(L, 1);
}

LuaTable::LuaTable(LuaState* owner, int index) : LuaReference(owner, index, LUA_TTABLE) {}

void LuaTable::requireState() const
{
    if (!state || ref < 0)
        throw LuaException(lang::Format("Lua table handle holds no table"));
}

void LuaTable::requireTable(int position) const
{
    if (!state || ref < 0)
        throw LuaException(lang::Format("Excepted type {0} at stack position {1} but found {2}{3}", "TABLE",
                                        position, "NIL", LuaState::getCallStack(nullptr)));
}

void LuaTable::pushSelf(int extra) const
{
    requireState();
    // One slot for the table plus the caller's extra; setEntry passes 2, for its key and value, so
    // three slots are checked.
    state->reserve(extra + 1);
    lua_rawgeti(state->state, LUA_REGISTRYINDEX, ref);
}

void LuaTable::Operand::push(lua_State* L) const
{
    switch (kind)
    {
    case INDEX:
        // An integer key is pushed as a Lua number, so index 3 and the float 3.0 reach the same
        // entry.
        lua_pushnumber(L, static_cast<lua_Number>(index));
        break;
    case NUMBER:
        lua_pushnumber(L, number);
        break;
    case BOOLEAN:
        lua_pushboolean(L, boolean);
        break;
    case STRING:
        // The explicit length keeps embedded zero bytes.
        lua_pushlstring(L, string->data(), string->size());
        break;
    case TEXT:
        if (text)
        {
            lua_pushstring(L, text);
            break;
        }
        lua_pushnil(L);
        break;
    case HANDLE:
        // A handle with no state or no reference pushes nil, so a value set from it removes the
        // entry.
        if (handle->getState() && handle->getRef() >= 0)
        {
            lua_rawgeti(L, LUA_REGISTRYINDEX, handle->getRef());
            break;
        }
        lua_pushnil(L);
        break;
    default:
        lua_pushnil(L);
        break;
    }
}

std::string LuaTable::Operand::describe() const
{
    if (kind == INDEX)
        return std::to_string(index);
    if (kind == STRING)
        return *string;
    return text ? text : "nil";
}

void LuaTable::setEntry(const Operand& key, const Operand& value)
{
    requireState();
    lua_State* L = state->state;
    LuaStackGuard guard(L);
    pushSelf(2);
    key.push(L);
    // A nil key is refused here as a C++ exception, before lua_rawset would raise a Lua error
    // outside any protected call.
    if (lua_isnil(L, -1))
        throw LuaException(lang::Format("{0}{1}", "table index is nil", LuaState::getCallStack(L)));
    value.push(L);
    // Stack is table, key, value; the raw set pops the key and the value.
    lua_rawset(L, -3);
}

template <class Read> auto LuaTable::readEntry(const Operand& key, Read read) const
{
    requireState();
    LuaStackGuard guard(state->state);
    // The guard drops the entry when this returns, so each read lambda must copy its result out.
    pushEntry(key);
    return read(state->state);
}

std::string LuaTable::entryString(const Operand& key) const
{
    return readEntry(key,
                     [](lua_State* L)
                     {
                         // A number turns into its text on this copy only.
                         if (!isText(lua_type(L, -1)))
                             return std::string();
                         size_t length = 0;
                         const char* text = lua_tolstring(L, -1, &length);
                         // The explicit length keeps any zero bytes in the copy.
                         return std::string(text, length);
                     });
}

float LuaTable::entryNumber(const Operand& key) const
{
    // lua_isnumber also accepts numeric strings, so "12" reads as 12.
    return readEntry(key, [](lua_State* L) { return lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0.0f; });
}

bool LuaTable::entryBoolean(const Operand& key) const
{
    return readEntry(key, [](lua_State* L) { return lua_toboolean(L, -1) != 0; });
}

int LuaTable::entryType(const Operand& key) const
{
    return readEntry(key, [](lua_State* L) { return lua_type(L, -1); });
}

bool LuaTable::entryIsNumber(const Operand& key) const
{
    return readEntry(key, [](lua_State* L) { return lua_isnumber(L, -1) != 0; });
}

LuaTable LuaTable::entryTable(const Operand& key) const
{
    return readEntry(key,
                     [&](lua_State* L)
                     {
                         int type = lua_type(L, -1);
                         if (type != LUA_TTABLE)
                             throw LuaException(lang::Format(
                                 "Tried to get value {0} from table, but type was {1} instead of {2}",
                                 key.describe(), typeName(type), "TABLE"));
                         // The reference is taken while the entry is still on the stack, so the
                         // handle outlives the guard's cleanup.
                         return LuaTable(state, -1);
                     });
}

void LuaTable::pushEntry(const Operand& key) const
{
    pushSelf(2);
    lua_State* L = state->state;
    key.push(L);
    lua_rawget(L, -2);
    // Removing the table leaves exactly the entry, which `push(key)` leaves behind for its caller.
    lua_remove(L, -2);
}

void LuaTable::call(const char* name)
{
    call<>(name);
}

void LuaTable::resume(const char* name)
{
    requireState();
    lua_State* L = state->state;
    LuaStackGuard guard(L);
    push(name);
    lang::Ptr<LuaState> coroutine = state->newThread();
    // The function moves onto the new coroutine's stack, where resume starts it without arguments.
    lua_xmove(L, coroutine->getLuaState(), 1);
    coroutine->resume();
}

int LuaTable::size() const
{
    requireState();
    lua_State* L = state->state;
    LuaStackGuard guard(L);
    pushSelf(2);
    int count = 0;
    // Counts every key, not only the array part; {10, 20, x = 3} gives 3.
    lua_pushnil(L);
    while (lua_next(L, -2))
    {
        ++count;
        lua_pop(L, 1);
    }
    return count;
}

void LuaTable::accept(LuaTableVisitor& visitor) const
{
    visitor.beginVisit();
    visit(visitor);
    visitor.endVisit();
}

void LuaTable::visit(LuaTableVisitor& visitor) const
{
    requireState();
    LuaStackGuard guard(state->state);
    pushSelf(1);
    // Identities of the tables currently open, from this one down to the one being walked.
    std::vector<const void*> path;
    visitAt(lua_gettop(state->state), visitor, path);
}

void LuaTable::visitAt(int table, LuaTableVisitor& visitor, std::vector<const void*>& path) const
{
    lua_State* L = state->state;
    // The depth is checked before descending, so the 1001st nested level throws and no visitor
    // call is made for it.
    if (static_cast<int>(path.size()) >= MAX_VISIT_DEPTH)
        throw LuaException(
            lang::Format("Table nested deeper than {0} levels cannot be visited", MAX_VISIT_DEPTH));
    path.push_back(lua_topointer(L, table));
    state->reserve(4);
    lua_pushnil(L);
    while (lua_next(L, table))
    {
        int index = -1;
        const char* name = nullptr;
        if (lua_type(L, -2) == LUA_TSTRING)
        {
            name = lua_tostring(L, -2);
            // Only a string key "_G" is skipped; the value is popped here because `continue`
            // bypasses the pop at the end.
            if (strcmp(name, "_G") == 0)
            {
                lua_pop(L, 1);
                continue;
            }
        }
        else
        {
            // Any key that is not a string must be a number, else this throws; 2.7 visits as index
            // 2.
            state->checkType(-2, LUA_TNUMBER);
            index = lang::floatToInt(lua_tonumber(L, -2));
        }
        switch (lua_type(L, -1))
        {
        case LUA_TBOOLEAN:
            if (index >= 0)
                visitor.visitBoolean(index, lua_toboolean(L, -1) != 0);
            else
                visitor.visitBoolean(name, lua_toboolean(L, -1) != 0);
            break;
        case LUA_TNUMBER:
            if (index >= 0)
                visitor.visitNumber(index, lua_tonumber(L, -1));
            else
                visitor.visitNumber(name, lua_tonumber(L, -1));
            break;
        case LUA_TSTRING:
            if (index >= 0)
                visitor.visitString(index, lua_tostring(L, -1));
            else
                visitor.visitString(name, lua_tostring(L, -1));
            break;
        case LUA_TTABLE:
            // A table open on the current path leads back into itself (an
            // object's "this"): it is skipped, not followed forever.
            if (std::find(path.begin(), path.end(), lua_topointer(L, -1)) == path.end())
            {
                if (index >= 0)
                    visitor.openTable(index);
                else
                    visitor.openTable(name);
                visitAt(lua_gettop(L), visitor, path);
                visitor.closeTable();
            }
            break;
        default:
            break;
        }
        // Pops the value and keeps the key, which lua_next needs for the next step.
        lua_pop(L, 1);
    }
    // Popping on the way out means a table reached again by another branch is still visited; only
    // tables open on the current path are skipped.
    path.pop_back();
}

void LuaTable::setMethodClosure(const MethodBinding& binding, const char* name, lua_CFunction trampoline)
{
    publish(binding, name, trampoline, nullptr);
}

void LuaTable::publish(const MethodBinding& binding, const char* name, lua_CFunction trampoline,
                       LuaObject* owner)
{
    // An empty handle fails with the type-check message for stack position -3.
    requireTable(-3);
    LuaStackGuard guard(state);
    // Room for table, name and the three binding words.
    pushSelf(5);
    state->pushString(name);
    state->pushLightUserdata(binding.object);
    state->pushLightUserdata(binding.method[0]);
    state->pushLightUserdata(binding.method[1]);
    // The three words become the closure's upvalues; the stack is now table, name, closure.
    state->pushCClosure(trampoline, 3);
    if (owner)
        owner->recordClosure(state, state->state, -1);
    // Not raw: a __newindex metamethod on the table sees the assignment.
    state->setTable(-3);
}

// What the writer writes, the reader reads back.
static_assert(LuaTable::MAX_WRITE_DEPTH <= LuaTableReader::MAX_DEPTH, "the reader refuses what the writer nests");

namespace
{

/// Up to these, even keys that all share one hash chain read back well
/// within the reader's steps along hash chains; larger texts are read back
/// before they are written.
const int UNCHECKED_ENTRIES = 1000;
// The check runs when either the entry count or the byte count exceeds its bound.
const size_t UNCHECKED_BYTES = 64 * 1024;

/// Throws lua::LuaException when the reader would not read `text` back in
/// a fresh interpreter, with room for the strings a game already holds.
void checkReadsBack(const std::string& text)
{
    // A fresh interpreter holds none of the game's strings; giving the reader half its chain steps
    // leaves room for those strings.
    lang::Ptr<LuaState> scratch(new LuaState);
    LuaTable table(scratch.get());
    LuaTableReader reader(scratch.get(), LuaTableReader::MAX_CHAIN_STEPS / 2);
    // Any outcome but READ throws before the stream is touched.
    if (reader.read(text.data(), text.size(), table) != LuaTableReader::Outcome::READ)
        throw LuaException(lang::Format("Table text would not read back ({0})", reader.getError()));
}

} // namespace

void LuaTable::write(io::OutputStream& out, int indent, bool nested) const
{
    requireState();
    LuaStackGuard guard(state->state);
    pushSelf(1);
    // The whole text is built first: a table that cannot be written leaves
    // the stream untouched, and the stream gets one write.
    LuaTableWriter writer(state);
    std::string text =
        writer.write(-1, indent, nested, MAX_WRITE_DEPTH, LuaTableReader::MAX_BYTES, LuaTableReader::MAX_ENTRIES);
    // Keys made to share hash chains pass every other bound of the writer.
    if (writer.getEntries() > UNCHECKED_ENTRIES || text.size() > UNCHECKED_BYTES)
        checkReadsBack(text);
    out.write(text.data(), static_cast<int>(text.size()));
}

void LuaTable::load(io::InputStream& in)
{
    requireState();
    // The stream's text form names the chunk in error messages.
    state->run(in, this, in.toString());
}

} // namespace lua
