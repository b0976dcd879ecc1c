#pragma once

#include "lua/LuaApi.h"
#include "lua/LuaFunction.h"
#include "lua/LuaReference.h"
#include "lua/MethodBinding.h"

#include <string>
#include <vector>

namespace io
{
class InputStream;
class OutputStream;
} // namespace io

namespace lua
{

class LuaObject;
class LuaState;
class LuaTableVisitor;

/// A handle to a Lua table. Its getters and setters are raw; publishing a
/// method (setMethodClosure and the templates over it) assigns as Lua does.
///
/// The member templates (setMethod, setRawMethod, call with arguments) are
/// defined in lua/MethodCall.h, which lua/LuaState.h includes.
class LuaTable : public LuaReference
{
public:
    /// Entries with tables nested deeper than this are left out by `write`:
    /// Lua's parser reads the text of a level file back, and it allows about
    /// 200 nested levels in all.
    static constexpr int MAX_WRITE_DEPTH = 150;
    /// Tables nested deeper than this are refused by `visit`.
    static constexpr int MAX_VISIT_DEPTH = 1000;

    /// An empty handle.
    LuaTable();
    /// A new empty table; an empty handle when `state` is null.
    explicit LuaTable(LuaState* state);
    /// References the table at stack position `index` (checked).
    LuaTable(LuaState* state, int index);

    void setNil(int index) { setEntry(index, Operand()); }
    void setNil(const char* key) { setEntry(key, Operand()); }
    void setNil(const std::string& key) { setEntry(key, Operand()); }

    void set(int index, const std::string& value) { setEntry(index, value); }
    void set(const char* key, const std::string& value) { setEntry(key, value); }
    void set(const std::string& key, const std::string& value) { setEntry(key, value); }
    void set(int index, const char* value) { setEntry(index, value); }
    void set(const char* key, const char* value) { setEntry(key, value); }
    void set(const std::string& key, const char* value) { setEntry(key, value); }
    void set(int index, float value) { setEntry(index, value); }
    void set(const char* key, float value) { setEntry(key, value); }
    void set(const std::string& key, float value) { setEntry(key, value); }
    void set(int index, bool value) { setEntry(index, value); }
    void set(const char* key, bool value) { setEntry(key, value); }
    void set(const std::string& key, bool value) { setEntry(key, value); }
    /// A handle without a table stores nil, which removes the entry.
    void set(int index, const LuaTable& value) { setEntry(index, value); }
    void set(const char* key, const LuaTable& value) { setEntry(key, value); }
    void set(const std::string& key, const LuaTable& value) { setEntry(key, value); }
    void set(int index, const LuaFunction& value) { setEntry(index, value); }
    void set(const std::string& key, const LuaFunction& value) { setEntry(key, value); }

    /// A string with all its bytes, or a number as Lua prints it ("%.9g");
    /// "" otherwise.
    std::string getString(int index) const { return entryString(index); }
    std::string getString(const char* key) const { return entryString(key); }
    std::string getString(const std::string& key) const { return entryString(key); }
    /// A number, or a string that Lua reads as one; 0 otherwise.
    float getNumber(int index) const { return entryNumber(index); }
    float getNumber(const char* key) const { return entryNumber(key); }
    float getNumber(const std::string& key) const { return entryNumber(key); }
    /// False for nil, false or no entry; true otherwise.
    bool getBoolean(int index) const { return entryBoolean(index); }
    bool getBoolean(const char* key) const { return entryBoolean(key); }
    bool getBoolean(const std::string& key) const { return entryBoolean(key); }
    /// Throws lua::LuaException when the entry is no table.
    LuaTable getTable(int index) const { return entryTable(index); }
    LuaTable getTable(const char* key) const { return entryTable(key); }
    LuaTable getTable(const std::string& key) const { return entryTable(key); }

    bool isNil(int index) const { return entryType(index) == LUA_TNIL; }
    bool isNil(const char* key) const { return entryType(key) == LUA_TNIL; }
    bool isNil(const std::string& key) const { return entryType(key) == LUA_TNIL; }
    /// A string or a number.
    bool isString(int index) const { return isText(entryType(index)); }
    bool isString(const char* key) const { return isText(entryType(key)); }
    bool isString(const std::string& key) const { return isText(entryType(key)); }
    /// A number or a numeric string.
    bool isNumber(int index) const { return entryIsNumber(index); }
    bool isNumber(const char* key) const { return entryIsNumber(key); }
    bool isNumber(const std::string& key) const { return entryIsNumber(key); }
    bool isTable(int index) const { return entryType(index) == LUA_TTABLE; }
    bool isTable(const char* key) const { return entryType(key) == LUA_TTABLE; }
    bool isTable(const std::string& key) const { return entryType(key) == LUA_TTABLE; }
    bool isBoolean(int index) const { return entryType(index) == LUA_TBOOLEAN; }
    bool isBoolean(const char* key) const { return entryType(key) == LUA_TBOOLEAN; }
    bool isBoolean(const std::string& key) const { return entryType(key) == LUA_TBOOLEAN; }

    /// Pushes the entry (nil when absent) and leaves it on the stack.
    void push(const char* key) const { pushEntry(key); }

    /// Calls the function stored (raw) under `name` with no arguments and no
    /// results. Errors arrive as lua::LuaException; an exception that a bound
    /// method threw arrives unchanged.
    void call(const char* name);
    template <class... A> void call(const char* name, const A&... args);

    /// Runs the function stored under `name` as a new coroutine up to its
    /// first yield or its end.
    void resume(const char* name);

    /// Number of entries of every kind.
    int size() const;
    /// beginVisit, visit, endVisit.
    void accept(LuaTableVisitor& visitor) const;
    /// Walks the entries: "_G" is skipped, and so is a table that is already
    /// open on the current path (an object's "this"); tables nested deeper
    /// than MAX_VISIT_DEPTH raise lua::LuaException.
    void visit(LuaTableVisitor& visitor) const;

    /// Entry `name` = a C closure of `trampoline` over the three binding words.
    void setMethodClosure(const MethodBinding& binding, const char* name, lua_CFunction trampoline);
    /// Publishes `method` of `object` under `name`; scripts call it with the
    /// dot syntax. The object must outlive the calls (see lua::LuaObject).
    template <class T, class C, class R, class... A>
    void setMethod(const char* name, T* object, R (C::*method)(A...));
    template <class T, class C, class R, class... A>
    void setMethod(const char* name, T* object, R (C::*method)(A...) const);
    /// Publishes a member that reads its own arguments from the state and
    /// returns the number of results it pushed.
    template <class T, class C> void setRawMethod(const char* name, T* object, int (C::*method)(LuaState*));

    /// Writes the entries as Lua text (the table text format). Callers pass
    /// indent 0 and nested false. Strings are escaped and numbers written so
    /// that lua::LuaTableReader and `load` read back what was written; an
    /// entry that leads back into a table it is written in, or whose table
    /// lies deeper than MAX_WRITE_DEPTH, is left out with a warning. A text
    /// that would pass the reader's bounds (lua::LuaTableReader::MAX_BYTES,
    /// MAX_ENTRIES) raises lua::LuaException and writes nothing.
    void write(io::OutputStream& out, int indent = 0, bool nested = false) const;
    /// Runs the stream's text as a chunk with this table as its environment.
    /// Precompiled chunks are refused.
    void load(io::InputStream& in);

private:
    friend class LuaState;

    /// A key or a value in one of the forms that the getters and setters
    /// take. An integer is a number, a std::string keeps its length, a null
    /// const char* and a handle without a value stand for nil.
    struct Operand
    {
        enum Kind
        {
            NIL,
            INDEX,
            NUMBER,
            BOOLEAN,
            TEXT,
            STRING,
            HANDLE,
        };

        Kind kind = NIL;
        int index = 0;
        float number = 0;
        bool boolean = false;
        const char* text = nullptr;
        const std::string* string = nullptr;
        const LuaReference* handle = nullptr;

        Operand() {}
        Operand(int value) : kind(INDEX), index(value) {}
        Operand(float value) : kind(NUMBER), number(value) {}
        Operand(bool value) : kind(BOOLEAN), boolean(value) {}
        Operand(const char* value) : kind(TEXT), text(value) {}
        Operand(const std::string& value) : kind(STRING), string(&value) {}
        Operand(const LuaReference& value) : kind(HANDLE), handle(&value) {}

        void push(lua_State* L) const;
        /// As a message shows a key: its text, or the index.
        std::string describe() const;
    };

    static bool isText(int type) { return type == LUA_TSTRING || type == LUA_TNUMBER; }
    /// Raw set; a nil key raises Lua's "table index is nil".
    void setEntry(const Operand& key, const Operand& value);
    std::string entryString(const Operand& key) const;
    float entryNumber(const Operand& key) const;
    bool entryBoolean(const Operand& key) const;
    LuaTable entryTable(const Operand& key) const;
    /// The Lua type of the entry, LUA_TNIL when absent.
    int entryType(const Operand& key) const;
    bool entryIsNumber(const Operand& key) const;
    /// Pushes the raw entry under `key`, nil when absent.
    void pushEntry(const Operand& key) const;
    /// Runs `read` with the raw entry under `key` on top of the stack.
    template <class Read> auto readEntry(const Operand& key, Read read) const;

    /// Throws lua::LuaException for a handle without a table.
    void requireState() const;
    /// Throws the type-check error for a handle without a table, as the
    /// check at stack position `position` would.
    void requireTable(int position) const;
    /// setMethodClosure that records the closure with `owner` when not null.
    void publish(const MethodBinding& binding, const char* name, lua_CFunction trampoline, LuaObject* owner);
    /// Pushes the table after reserving `extra` more slots.
    void pushSelf(int extra) const;
    void visitAt(int index, LuaTableVisitor& visitor, std::vector<const void*>& path) const;
};

} // namespace lua
