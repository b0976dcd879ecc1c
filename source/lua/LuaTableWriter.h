#pragma once

#include "lua/LuaApi.h"

#include <set>
#include <string>
#include <vector>

namespace lua
{

class LuaState;

/// The Lua table text format: the entries of a table as Lua source that
/// lua::LuaTableReader (and lua::LuaTable::load) reads back. Strings are
/// escaped (quotes, backslashes, line breaks, control bytes), so what is read
/// back is what was written and a string never becomes code; numbers use
/// "%g" when that reads back equal, else "%.9g"; infinity and NaN are written
/// 1e999, -1e999 and 0/0. At the top level of a text that is not nested,
/// an entry whose key is no name is left out with a warning naming it. An
/// entry whose table is already open on the
/// current path (a cycle), or whose table would lie deeper than the depth
/// limit, is left out with a warning naming its key; a table reached twice
/// otherwise is written twice. A warning shows a long key by its first bytes
/// and its size.
class LuaTableWriter
{
public:
    explicit LuaTableWriter(LuaState* state);

    /// The text of the table at stack position `index`, with tables nested
    /// at most `maxDepth` levels. Throws lua::LuaException, at once, when
    /// the text would pass `maxBytes` bytes, or the entries visited,
    /// written or left out, `maxEntries`.
    std::string write(int index, int indent, bool nested, int maxDepth, size_t maxBytes, int maxEntries);

    /// The entries the last write visited, written or left out.
    int getEntries() const { return entries; }

    /// The value text of a number.
    static std::string numberText(double value);
    /// The value text of a string: quoted and escaped.
    static std::string stringText(const char* text, size_t length);

private:
    LuaState* state;
    lua_State* L;
    std::string text;
    int maxDepth;
    size_t maxBytes;
    int maxEntries;
    int entries;
    /// The warnings of the entries left out, the first MAX_WARNINGS of them.
    std::vector<std::string> warnings;
    size_t leftOutCount;
    static const size_t MAX_WARNINGS = 20;
    /// The bytes of a key that a warning shows at most.
    static constexpr size_t SHOWN_KEY_BYTES = 40;
    /// The tables open on the current path.
    std::vector<const void*> path;
    /// The stack position of each open table's current key.
    std::vector<int> keys;

    void writeEntries(int table, int indent, bool nested);
    void writeValue(int index, int indent);
    void writeSpaces(int count);
    /// Throws when one more entry visited passes the entry bound.
    void countEntry();
    /// Throws when the text written so far passes the byte bound.
    void checkBytes();
    void leaveOut(const std::string& reason);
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
