// Longer than most files: the design fixes a grid of key and value forms for
// the raw getters and setters, each a thin overload of one shared helper. The
// text format is in LuaTableWriter.

#include "lua/LuaTable.h"

#include "io/InputStream.h"
#include "io/OutputStream.h"
#include "lang/FloatToInt.h"
#include "lua/LuaException.h"
#include "lua/LuaStackGuard.h"
#include "lua/LuaState.h"
#include "lua/LuaTableVisitor.h"
#include "lua/LuaTableWriter.h"

#include <algorithm>
#include <cstring>

namespace lua
{

namespace
{

// A key in one of its three forms.
struct Key
{
    enum Kind
    {
        INDEX,
        TEXT,
        STRING,
    };

    Kind kind;
    int index;
    const char* text;
    const std::string* string;

    Key(int index) : kind(INDEX), index(index), text(nullptr), string(nullptr) {}
    Key(const char* text) : kind(TEXT), index(0), text(text), string(nullptr) {}
    Key(const std::string& string) : kind(STRING), index(0), text(nullptr), string(&string) {}

    void push(lua_State* L) const
    {
        if (kind == INDEX)
            lua_pushnumber(L, static_cast<lua_Number>(index));
        else if (kind == STRING)
            lua_pushlstring(L, string->data(), string->size());
        else if (text)
            lua_pushstring(L, text);
        else
            lua_pushnil(L);
    }

    // The key as a message shows it: its text, or the index as a number.
    lang::Formattable describe() const
    {
        if (kind == INDEX)
            return lang::Formattable(index);
        if (kind == STRING)
            return lang::Formattable(*string);
        return lang::Formattable(text ? text : "nil");
    }
};

} // namespace

LuaTable::LuaTable() {}

LuaTable::LuaTable(LuaState* owner)
{
    state = owner ? owner->handleOwner() : nullptr;
    if (!state)
        return;
    lua_State* L = state->state;
    state->reserve(1);
    lua_newtable(L);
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
    state->reserve(extra + 1);
    lua_rawgeti(state->state, LUA_REGISTRYINDEX, ref);
}

namespace
{

// Raw set of the value that `pushValue` pushes, for a table on top.
template <class PushValue> void setRaw(LuaState* state, const Key& key, PushValue pushValue)
{
    lua_State* L = state->getLuaState();
    state->checkType(-1, LUA_TTABLE);
    if (key.kind == Key::INDEX)
    {
        pushValue(L);
        lua_rawseti(L, -2, key.index);
        return;
    }
    key.push(L);
    if (lua_isnil(L, -1))
        throw LuaException(lang::Format("{0}{1}", "table index is nil", LuaState::getCallStack(L)));
    pushValue(L);
    lua_rawset(L, -3);
}

// Raw get onto the stack, for a table on top; a null key reads nil.
void getRaw(lua_State* L, const Key& key)
{
    if (key.kind == Key::INDEX)
    {
        lua_rawgeti(L, -1, key.index);
        return;
    }
    key.push(L);
    lua_rawget(L, -2);
}

} // namespace

namespace
{

void pushText(lua_State* L, const char* value)
{
    if (value)
        lua_pushstring(L, value);
    else
        lua_pushnil(L);
}

} // namespace

namespace
{

template <class K, class PushValue>
void setEntry(LuaState* state, const LuaTable& table, const K& key, PushValue pushValue)
{
    LuaStackGuard guard(state);
    state->reserve(3);
    state->pushTable(&table);
    setRaw(state, Key(key), pushValue);
}

} // namespace

void LuaTable::setNil(int index)
{
    requireState();
    setEntry(state, *this, index, [](lua_State* L) { lua_pushnil(L); });
}

void LuaTable::setNil(const char* key)
{
    requireState();
    setEntry(state, *this, key, [](lua_State* L) { lua_pushnil(L); });
}

void LuaTable::setNil(const std::string& key)
{
    requireState();
    setEntry(state, *this, key, [](lua_State* L) { lua_pushnil(L); });
}

void LuaTable::set(int index, const std::string& value)
{
    requireState();
    setEntry(state, *this, index, [&](lua_State* L) { lua_pushlstring(L, value.data(), value.size()); });
}

void LuaTable::set(const char* key, const std::string& value)
{
    requireState();
    setEntry(state, *this, key, [&](lua_State* L) { lua_pushlstring(L, value.data(), value.size()); });
}

void LuaTable::set(const std::string& key, const std::string& value)
{
    requireState();
    setEntry(state, *this, key, [&](lua_State* L) { lua_pushlstring(L, value.data(), value.size()); });
}

void LuaTable::set(int index, const char* value)
{
    requireState();
    setEntry(state, *this, index, [&](lua_State* L) { pushText(L, value); });
}

void LuaTable::set(const char* key, const char* value)
{
    requireState();
    setEntry(state, *this, key, [&](lua_State* L) { pushText(L, value); });
}

void LuaTable::set(const std::string& key, const char* value)
{
    requireState();
    setEntry(state, *this, key, [&](lua_State* L) { pushText(L, value); });
}

void LuaTable::set(int index, float value)
{
    requireState();
    setEntry(state, *this, index, [&](lua_State* L) { lua_pushnumber(L, value); });
}

void LuaTable::set(const char* key, float value)
{
    requireState();
    setEntry(state, *this, key, [&](lua_State* L) { lua_pushnumber(L, value); });
}

void LuaTable::set(const std::string& key, float value)
{
    requireState();
    setEntry(state, *this, key, [&](lua_State* L) { lua_pushnumber(L, value); });
}

void LuaTable::set(int index, bool value)
{
    requireState();
    setEntry(state, *this, index, [&](lua_State* L) { lua_pushboolean(L, value); });
}

void LuaTable::set(const char* key, bool value)
{
    requireState();
    setEntry(state, *this, key, [&](lua_State* L) { lua_pushboolean(L, value); });
}

void LuaTable::set(const std::string& key, bool value)
{
    requireState();
    setEntry(state, *this, key, [&](lua_State* L) { lua_pushboolean(L, value); });
}

void LuaTable::set(int index, const LuaTable& value)
{
    requireState();
    setEntry(state, *this, index,
             [&](lua_State* L) { LuaState::pushReference(value.state ? value.ref : -1, L); });
}

void LuaTable::set(const char* key, const LuaTable& value)
{
    requireState();
    setEntry(state, *this, key,
             [&](lua_State* L) { LuaState::pushReference(value.state ? value.ref : -1, L); });
}

void LuaTable::set(const std::string& key, const LuaTable& value)
{
    requireState();
    setEntry(state, *this, key,
             [&](lua_State* L) { LuaState::pushReference(value.state ? value.ref : -1, L); });
}

void LuaTable::set(int index, const LuaFunction& value)
{
    requireState();
    setEntry(state, *this, index,
             [&](lua_State* L) { LuaState::pushReference(value.getState() ? value.getRef() : -1, L); });
}

void LuaTable::set(const std::string& key, const LuaFunction& value)
{
    requireState();
    setEntry(state, *this, key,
             [&](lua_State* L) { LuaState::pushReference(value.getState() ? value.getRef() : -1, L); });
}

namespace
{

// Runs `read` with the entry on top of the stack.
template <class K, class Read>
auto readEntry(LuaState* state, const LuaTable& table, const K& key, Read read) -> decltype(read(nullptr))
{
    lua_State* L = state->getLuaState();
    LuaStackGuard guard(L);
    state->reserve(3);
    state->pushTable(&table);
    getRaw(L, Key(key));
    return read(L);
}

std::string readString(lua_State* L)
{
    int type = lua_type(L, -1);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return std::string();
    // A number turns into its text on this copy only.
    return lua_tostring(L, -1);
}

float readNumber(lua_State* L)
{
    return lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0.0f;
}

bool readBoolean(lua_State* L)
{
    return lua_toboolean(L, -1) != 0;
}

} // namespace

std::string LuaTable::getString(int index) const
{
    requireState();
    return readEntry(state, *this, index, readString);
}

std::string LuaTable::getString(const char* key) const
{
    requireState();
    return readEntry(state, *this, key, readString);
}

std::string LuaTable::getString(const std::string& key) const
{
    requireState();
    return readEntry(state, *this, key, readString);
}

float LuaTable::getNumber(int index) const
{
    requireState();
    return readEntry(state, *this, index, readNumber);
}

float LuaTable::getNumber(const char* key) const
{
    requireState();
    return readEntry(state, *this, key, readNumber);
}

float LuaTable::getNumber(const std::string& key) const
{
    requireState();
    return readEntry(state, *this, key, readNumber);
}

bool LuaTable::getBoolean(int index) const
{
    requireState();
    return readEntry(state, *this, index, readBoolean);
}

bool LuaTable::getBoolean(const char* key) const
{
    requireState();
    return readEntry(state, *this, key, readBoolean);
}

bool LuaTable::getBoolean(const std::string& key) const
{
    requireState();
    return readEntry(state, *this, key, readBoolean);
}

namespace
{

template <class K> LuaTable readTable(LuaState* state, const LuaTable& table, const K& key)
{
    LuaStackGuard guard(state);
    state->reserve(3);
    state->pushTable(&table);
    getRaw(state->getLuaState(), Key(key));
    int type = lua_type(state->getLuaState(), -1);
    if (type != LUA_TTABLE)
        throw LuaException(lang::Format("Tried to get value {0} from table, but type was {1} instead of {2}",
                                        Key(key).describe(), typeName(type), "TABLE"));
    return LuaTable(state, -1);
}

template <class K> int entryType(LuaState* state, const LuaTable& table, const K& key)
{
    return readEntry(state, table, key, [](lua_State* L) { return lua_type(L, -1); });
}

template <class K> bool entryIsNumber(LuaState* state, const LuaTable& table, const K& key)
{
    return readEntry(state, table, key, [](lua_State* L) { return lua_isnumber(L, -1) != 0; });
}

bool isText(int type)
{
    return type == LUA_TSTRING || type == LUA_TNUMBER;
}

} // namespace

LuaTable LuaTable::getTable(int index) const
{
    requireState();
    return readTable(state, *this, index);
}

LuaTable LuaTable::getTable(const char* key) const
{
    requireState();
    return readTable(state, *this, key);
}

LuaTable LuaTable::getTable(const std::string& key) const
{
    requireState();
    return readTable(state, *this, key);
}

bool LuaTable::isNil(int index) const
{
    requireState();
    return entryType(state, *this, index) == LUA_TNIL;
}

bool LuaTable::isNil(const char* key) const
{
    requireState();
    return entryType(state, *this, key) == LUA_TNIL;
}

bool LuaTable::isNil(const std::string& key) const
{
    requireState();
    return entryType(state, *this, key) == LUA_TNIL;
}

bool LuaTable::isString(int index) const
{
    requireState();
    return isText(entryType(state, *this, index));
}

bool LuaTable::isString(const char* key) const
{
    requireState();
    return isText(entryType(state, *this, key));
}

bool LuaTable::isString(const std::string& key) const
{
    requireState();
    return isText(entryType(state, *this, key));
}

bool LuaTable::isNumber(int index) const
{
    requireState();
    return entryIsNumber(state, *this, index);
}

bool LuaTable::isNumber(const char* key) const
{
    requireState();
    return entryIsNumber(state, *this, key);
}

bool LuaTable::isNumber(const std::string& key) const
{
    requireState();
    return entryIsNumber(state, *this, key);
}

bool LuaTable::isTable(int index) const
{
    requireState();
    return entryType(state, *this, index) == LUA_TTABLE;
}

bool LuaTable::isTable(const char* key) const
{
    requireState();
    return entryType(state, *this, key) == LUA_TTABLE;
}

bool LuaTable::isTable(const std::string& key) const
{
    requireState();
    return entryType(state, *this, key) == LUA_TTABLE;
}

bool LuaTable::isBoolean(int index) const
{
    requireState();
    return entryType(state, *this, index) == LUA_TBOOLEAN;
}

bool LuaTable::isBoolean(const char* key) const
{
    requireState();
    return entryType(state, *this, key) == LUA_TBOOLEAN;
}

bool LuaTable::isBoolean(const std::string& key) const
{
    requireState();
    return entryType(state, *this, key) == LUA_TBOOLEAN;
}

void LuaTable::push(const char* key) const
{
    requireState();
    lua_State* L = state->state;
    pushSelf(2);
    getRaw(L, Key(key));
    lua_remove(L, -2);
}

void LuaTable::call(const char* name)
{
    requireState();
    LuaStackGuard guard(state);
    push(name);
    state->call(0, 0);
}

void LuaTable::resume(const char* name)
{
    requireState();
    lua_State* L = state->state;
    LuaStackGuard guard(L);
    push(name);
    lang::Ptr<LuaState> coroutine = state->newThread();
    lua_xmove(L, coroutine->getLuaState(), 1);
    coroutine->resume();
}

int LuaTable::size() const
{
    requireState();
    lua_State* L = state->state;
    LuaStackGuard guard(L);
    pushSelf(2);
    state->checkType(-1, LUA_TTABLE);
    int count = 0;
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
    state->checkType(-1, LUA_TTABLE);
    std::vector<const void*> path;
    visitAt(lua_gettop(state->state), visitor, path);
}

void LuaTable::visitAt(int table, LuaTableVisitor& visitor, std::vector<const void*>& path) const
{
    lua_State* L = state->state;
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
            if (strcmp(name, "_G") == 0)
            {
                lua_pop(L, 1);
                continue;
            }
        }
        else
        {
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
                visitor.openTable(name);
                visitAt(lua_gettop(L), visitor, path);
                visitor.closeTable();
            }
            break;
        default:
            break;
        }
        lua_pop(L, 1);
    }
    path.pop_back();
}

void LuaTable::setMethodClosure(const MethodBinding& binding, const char* name, lua_CFunction trampoline)
{
    requireTable(-3);
    LuaStackGuard guard(state);
    pushSelf(5);
    state->pushString(name);
    state->pushLightUserdata(binding.object);
    state->pushLightUserdata(binding.method[0]);
    state->pushLightUserdata(binding.method[1]);
    state->pushCClosure(trampoline, 3);
    state->setTable(-3);
}

void LuaTable::write(io::OutputStream& out, int indent, bool nested) const
{
    requireState();
    LuaStackGuard guard(state->state);
    pushSelf(1);
    // The whole text is built first: a table that cannot be written leaves
    // the stream untouched, and the stream gets one write.
    LuaTableWriter writer(state);
    std::string text = writer.write(-1, indent, nested, MAX_WRITE_DEPTH);
    out.write(text.data(), static_cast<int>(text.size()));
}

void LuaTable::load(io::InputStream& in)
{
    requireState();
    state->run(in, this, in.toString());
}

} // namespace lua
