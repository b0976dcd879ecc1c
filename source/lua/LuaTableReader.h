#pragma once

#include "lua/LuaApi.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace lua
{

class LuaState;
class LuaTable;

/// Reads the table text format (lua::LuaTableWriter) back as data, running
/// nothing: statements `name = value`, where a value is true, false, a
/// number (with the writer's 1e999, -1e999 and 0/0, and the 1/0 and -1/0 of
/// older saves), a quoted string with Lua's escapes, or a table constructor
/// of positional items, `name = value` and `[key] = value` fields. A
/// statement it keeps has the value that Lua gives it when it runs the same
/// text, or Lua refuses the text. Its memory grows with the bytes and
/// entries of the text, both bounded. Its work grows with them too, but for
/// the steps along the interpreter's hash chains: keys made to share one
/// chain make every insert walk all the keys before it. Those steps are
/// counted and bounded, so whether a text reads never depends on the
/// machine or its load, and a saved table reads in well under a second
/// whatever it holds. The writer stops at the same bounds
/// (lua::LuaTable::write).
class LuaTableReader
{
public:
    /// Bounds of one text: bytes, entries of every table together, and the
    /// nesting of tables (at least the writer's depth limit).
    static constexpr size_t MAX_BYTES = size_t(8) << 20;
    static constexpr int MAX_ENTRIES = 100000;
    static constexpr int MAX_DEPTH = 200;
    /// Steps along hash chains in one read (string interning, lookups and
    /// inserts, long strings compared counting one step per 64 bytes).
    /// Texts of distinct keys at the other bounds take a few hundred
    /// thousand; it is checked at each entry, and the growth of one table
    /// can pass it by about as much again as was counted before.
    static constexpr unsigned long MAX_CHAIN_STEPS = 20000000;

    enum class Outcome
    {
        /// The whole text was read.
        READ,
        /// Something else than the format; the statements before it stay.
        MALFORMED,
        /// A bound was passed; the statements before it stay.
        PAST_BOUND,
    };

    /// `maxChainSteps` bounds the steps along hash chains of each read.
    explicit LuaTableReader(LuaState* state, unsigned long maxChainSteps = MAX_CHAIN_STEPS);

    /// Assigns each statement of `text` to `table` (raw) once it is read
    /// whole. A failed allocation raises lua::LuaException.
    Outcome read(const char* text, size_t length, LuaTable& table);
    /// Why the last read stopped, with its line; empty after a whole read.
    const std::string& getError() const { return error; }
    /// The steps along hash chains that the last read took.
    unsigned long getChainSteps() const { return chainSteps; }

private:
    LuaState* state;
    lua_State* L;
    const char* cursor;
    const char* end;
    int line;
    int entries;
    unsigned long maxChainSteps;
    unsigned long stepsAtStart;
    unsigned long chainSteps;
    /// Lua keeps one constant for 0 and -0 in a chunk, of the sign of the
    /// first zero it meets.
    bool zeroRead;
    lua_Number zero;
    Outcome failure;
    std::string error;
    std::string buffer;

    void statement(int table);
    /// `unstoredFrom`: the first positional item that Lua has not yet stored.
    void field(int table, int depth, int& nextIndex, int unstoredFrom);
    /// Pushes the value at the cursor; tables in it count from `depth`.
    void value(int depth);
    void table(int depth);
    void string();
    void number();
    lua_Number numeral();
    /// `number` as the constant that Lua makes of it in this text.
    lua_Number constant(lua_Number number);
    /// Pushes a name; refuses a reserved word.
    void name();
    bool atWord(const char* word) const;
    void expect(char c);
    void skipSpace();
    /// The first byte from `p` on that is neither space nor in a comment;
    /// null when a long comment does not end.
    const char* pastComments(const char* p) const;
    /// Whether what is at `p` (of pastComments) can continue the statement
    /// of the value before it.
    bool continuesValue(const char* p) const;
    void countEntry();
    [[noreturn]] void refuse(Outcome outcome, const std::string& reason);
};

} // namespace lua
