#pragma once

#include "lua/LuaApi.h"

#include <set>
#include <string>
#include <vector>

namespace lua
{

class LuaState;

/// The Lua table text format: the entries of a table as Lua source that
/// lua::LuaTable::load reads back. Strings are escaped (quotes, backslashes,
/// line breaks, control bytes), so what is read back is what was written and
/// a string never becomes code; numbers use "%g" when that reads back equal,
/// else "%.9g"; infinity and NaN are written 1e999, -1e999 and 0/0. An entry
/// whose table is already open on the current path (a cycle) is left out
/// with a warning naming its key; a table reached twice otherwise is written
/// twice.
class LuaTableWriter
{
public:
    explicit LuaTableWriter(LuaState* state);

    /// The text of the table at stack position `index`. Throws
    /// lua::LuaException for a table nested deeper than `maxDepth`.
    std::string write(int index, int indent, bool nested, int maxDepth);

    /// The value text of a number.
    static std::string numberText(double value);
    /// The value text of a string: quoted and escaped.
    static std::string stringText(const char* text, size_t length);

private:
    LuaState* state;
    lua_State* L;
    std::string text;
    int maxDepth;
    /// The tables open on the current path.
    std::vector<const void*> path;
    /// The stack position of each open table's current key.
    std::vector<int> keys;

    void writeEntries(int table, int indent, bool nested);
    void writeValue(int index, int indent);
    void writeSpaces(int count);
    bool isOpen(const void* table) const;
    /// The current keys from the top table down, as "a.b[1]".
    std::string keyPath() const;
};

/// A non-empty key of A-Z, a-z, 0-9 and "_" that does not start with a digit
/// and is no reserved word.
bool isIdentifier(const char* key);
bool isIdentifier(const char* key, size_t length);
/// The 21 reserved words of Lua 5.1.
const std::set<std::string>& reservedWords();

} // namespace lua
