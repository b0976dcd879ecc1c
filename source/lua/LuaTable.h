#pragma once

#include "lua/LuaReference.h"
#include "lua/LuaApi.h"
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

class LuaFunction;
class LuaState;
class LuaTableVisitor;

/// A handle to a Lua table. Every get and set is raw.
///
/// The member templates (setMethod, setRawMethod, call with arguments) are
/// defined in lua/MethodCall.h, which lua/LuaState.h includes.
class LuaTable : public LuaReference
{
public:
    /// Tables nested deeper than this are refused by `write`: Lua's parser
    /// cannot read the text back (it allows about 200 nested levels in all).
    static constexpr int MAX_WRITE_DEPTH = 150;
    /// Tables nested deeper than this are refused by `visit`.
    static constexpr int MAX_VISIT_DEPTH = 1000;

    /// An empty handle.
    LuaTable();
    /// A new empty table; an empty handle when `state` is null.
    explicit LuaTable(LuaState* state);
    /// References the table at stack position `index` (checked).
    LuaTable(LuaState* state, int index);

    void setNil(int index);
    void setNil(const char* key);
    void setNil(const std::string& key);

    void set(int index, const std::string& value);
    void set(const char* key, const std::string& value);
    void set(const std::string& key, const std::string& value);
    void set(int index, const char* value);
    void set(const char* key, const char* value);
    void set(const std::string& key, const char* value);
    void set(int index, float value);
    void set(const char* key, float value);
    void set(const std::string& key, float value);
    void set(int index, bool value);
    void set(const char* key, bool value);
    void set(const std::string& key, bool value);
    /// A handle without a table stores nil, which removes the entry.
    void set(int index, const LuaTable& value);
    void set(const char* key, const LuaTable& value);
    void set(const std::string& key, const LuaTable& value);
    void set(int index, const LuaFunction& value);
    void set(const std::string& key, const LuaFunction& value);

    /// A string, or a number as Lua prints it ("%.9g"), cut at its first zero
    /// byte; "" otherwise.
    std::string getString(int index) const;
    std::string getString(const char* key) const;
    std::string getString(const std::string& key) const;
    /// A number, or a string that Lua reads as one; 0 otherwise.
    float getNumber(int index) const;
    float getNumber(const char* key) const;
    float getNumber(const std::string& key) const;
    /// False for nil, false or no entry; true otherwise.
    bool getBoolean(int index) const;
    bool getBoolean(const char* key) const;
    bool getBoolean(const std::string& key) const;
    /// Throws lua::LuaException when the entry is no table.
    LuaTable getTable(int index) const;
    LuaTable getTable(const char* key) const;
    LuaTable getTable(const std::string& key) const;

    bool isNil(int index) const;
    bool isNil(const char* key) const;
    bool isNil(const std::string& key) const;
    /// A string or a number.
    bool isString(int index) const;
    bool isString(const char* key) const;
    bool isString(const std::string& key) const;
    /// A number or a numeric string.
    bool isNumber(int index) const;
    bool isNumber(const char* key) const;
    bool isNumber(const std::string& key) const;
    bool isTable(int index) const;
    bool isTable(const char* key) const;
    bool isTable(const std::string& key) const;
    bool isBoolean(int index) const;
    bool isBoolean(const char* key) const;
    bool isBoolean(const std::string& key) const;

    /// Pushes the entry (nil when absent) and leaves it on the stack.
    void push(const char* key) const;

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
    /// that `load` reads back what was written; a table that contains itself
    /// or is nested deeper than MAX_WRITE_DEPTH raises lua::LuaException and
    /// writes nothing.
    void write(io::OutputStream& out, int indent = 0, bool nested = false) const;
    /// Runs the stream's text as a chunk with this table as its environment.
    /// Precompiled chunks are refused.
    void load(io::InputStream& in);

private:
    friend class LuaState;

    /// Throws lua::LuaException for a handle without a table.
    void requireState() const;
    /// Throws the type-check error for a handle without a table, as the
    /// check at stack position `position` would.
    void requireTable(int position) const;
    /// Pushes the table after reserving `extra` more slots.
    void pushSelf(int extra) const;
    void visitAt(int index, LuaTableVisitor& visitor, std::vector<const void*>& path) const;
};

} // namespace lua
