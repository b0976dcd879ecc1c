// Rejected: running a saved table as a Lua chunk under an instruction count
// and an allocation cap. One comparison or concatenation of long strings is
// megabytes of work for one counted instruction, and frees of older garbage
// made room for more. Reading only what the writer writes needs no budget.
#include "lua/LuaTableReader.h"

#include "lang/Format.h"
#include "lua/LuaStackGuard.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"
#include "lua/LuaTableWriter.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace lua
{

namespace
{

/// A refusal on its way out of the recursive descent.
struct Stop
{
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isNameChar(char c)
{
    return isNameStart(c) || isDigit(c);
}

/// Lua stores the positional items of a table constructor in batches of
/// this many (LFIELDS_PER_FLUSH).
const int ITEM_BATCH = 50;

/// Whether `level` '=' and a ']' follow at `p`: the end of a long comment
/// whose first ']' came before `p`.
bool closesLevel(const char* p, const char* end, size_t level)
{
    if (static_cast<size_t>(end - p) <= level)
        return false;
    for (size_t i = 0; i < level; ++i)
        if (p[i] != '=')
            return false;
    return p[level] == ']';
}

} // namespace

LuaTableReader::LuaTableReader(LuaState* state, unsigned long maxChainSteps)
    : state(state), L(state->getLuaState()), cursor(nullptr), end(nullptr), line(1), entries(0),
      maxChainSteps(maxChainSteps), stepsAtStart(0), chainSteps(0), zeroRead(false), zero(0),
      failure(Outcome::READ)
{
}

LuaTableReader::Outcome LuaTableReader::read(const char* text, size_t length, LuaTable& target)
{
    error.clear();
    if (length > MAX_BYTES)
    {
        error = std::to_string(length) + " bytes, more than the " + std::to_string(MAX_BYTES) +
                " of a table text";
        return Outcome::PAST_BOUND;
    }
    cursor = text;
    end = text + length;
    line = 1;
    entries = 0;
    zeroRead = false;
    stepsAtStart = tarvolo_lua_chain_steps;
    chainSteps = 0;
    Outcome outcome = Outcome::READ;
    LuaStackGuard guard(state);
    state->reserve(1);
    state->pushTable(&target);
    const int table = lua_gettop(L);
    try
    {
        skipSpace();
        while (cursor < end)
        {
            statement(table);
            skipSpace();
            if (cursor < end && *cursor == ';')
            {
                ++cursor;
                skipSpace();
            }
        }
    }
    catch (const Stop&)
    {
        outcome = failure;
    }
    chainSteps = tarvolo_lua_chain_steps - stepsAtStart;
    return outcome;
}

void LuaTableReader::statement(int table)
{
    state->reserve(3);
    name();
    skipSpace();
    expect('=');
    skipSpace();
    value(1);
    // "a = 1 + 1" is no statement with the value 1. "a = 1 @" is one, and
    // what follows it is the fault, as is a comment that hides no operator:
    // in a hand-edited save the statements before a fault stay.
    skipSpace();
    if (cursor < end && *cursor != ';' && continuesValue(pastComments(cursor)))
        refuse(Outcome::MALFORMED, "end of statement expected");
    countEntry();
    lua_rawset(L, table);
}

void LuaTableReader::field(int table, int depth, int& nextIndex, int unstoredFrom)
{
    state->reserve(3);
    if (*cursor == '[')
    {
        ++cursor;
        skipSpace();
        if (cursor < end && *cursor == '{')
            refuse(Outcome::MALFORMED, "a table as a key");
        value(depth);
        if (lua_type(L, -1) == LUA_TNUMBER && std::isnan(lua_tonumber(L, -1)))
            refuse(Outcome::MALFORMED, "NaN as a key");
        skipSpace();
        expect(']');
        skipSpace();
        expect('=');
        skipSpace();
        value(depth);
        countEntry();
        // The item of an index that Lua has not stored yet overwrites it.
        const lua_Number index = lua_type(L, -2) == LUA_TNUMBER ? lua_tonumber(L, -2) : 0;
        if (index >= unstoredFrom && index < nextIndex && index == std::floor(index))
            lua_pop(L, 2);
        else
            lua_rawset(L, table);
    }
    else if (isNameStart(*cursor) && !atWord("true") && !atWord("false"))
    {
        name();
        skipSpace();
        expect('=');
        skipSpace();
        value(depth);
        countEntry();
        lua_rawset(L, table);
    }
    else
    {
        value(depth);
        countEntry();
        lua_rawseti(L, table, nextIndex++);
    }
}

void LuaTableReader::value(int depth)
{
    if (cursor >= end)
        refuse(Outcome::MALFORMED, "a value expected at the end");
    const char c = *cursor;
    if (c == '{')
        table(depth);
    else if (c == '"' || c == '\'')
        string();
    else if (c == '-' || c == '.' || isDigit(c))
        number();
    else if (atWord("true") || atWord("false"))
    {
        const bool truth = *cursor == 't';
        cursor += truth ? 4 : 5;
        lua_pushboolean(L, truth);
    }
    else
        refuse(Outcome::MALFORMED, "a value expected");
}

void LuaTableReader::table(int depth)
{
    if (depth > MAX_DEPTH)
        refuse(Outcome::PAST_BOUND, lang::Format("tables nested deeper than {0} levels", MAX_DEPTH).format());
    ++cursor;
    state->reserve(1);
    lua_newtable(L);
    const int table = lua_gettop(L);
    int nextIndex = 1;
    // Lua stores a batch of positional items as the field after its last one
    // begins, or at the end: an item not yet stored then overwrites the
    // `[i] = v` fields for its index that came in between.
    int unstoredFrom = 1;
    skipSpace();
    while (cursor < end && *cursor != '}')
    {
        if (nextIndex - unstoredFrom == ITEM_BATCH)
            unstoredFrom = nextIndex;
        field(table, depth + 1, nextIndex, unstoredFrom);
        skipSpace();
        if (cursor < end && (*cursor == ',' || *cursor == ';'))
        {
            ++cursor;
            skipSpace();
        }
        else
            break;
    }
    expect('}');
}

void LuaTableReader::string()
{
    const char quote = *cursor++;
    buffer.clear();
    while (true)
    {
        // A run of plain bytes at once: an 8 MiB string is one statement.
        const char* run = cursor;
        while (run < end && *run != quote && *run != '\\' && *run != '\n' && *run != '\r')
            ++run;
        buffer.append(cursor, run);
        cursor = run;
        if (cursor >= end || *cursor == '\n' || *cursor == '\r')
            refuse(Outcome::MALFORMED, "unfinished string");
        char c = *cursor++;
        if (c == quote)
            break;
        if (cursor >= end)
            refuse(Outcome::MALFORMED, "unfinished string");
        c = *cursor++;
        switch (c)
        {
        case 'a':
            buffer += '\a';
            break;
        case 'b':
            buffer += '\b';
            break;
        case 'f':
            buffer += '\f';
            break;
        case 'n':
            buffer += '\n';
            break;
        case 'r':
            buffer += '\r';
            break;
        case 't':
            buffer += '\t';
            break;
        case 'v':
            buffer += '\v';
            break;
        case '\n':
        case '\r':
        {
            // An escaped line break is one line break, "\r\n" included.
            if (cursor < end && (*cursor == '\n' || *cursor == '\r') && *cursor != c)
                ++cursor;
            ++line;
            buffer += '\n';
            break;
        }
        default:
            if (!isDigit(c))
            {
                buffer += c;
                break;
            }
            int code = c - '0';
            for (int i = 1; i < 3 && cursor < end && isDigit(*cursor); ++i)
                code = code * 10 + (*cursor++ - '0');
            if (code > 255)
                refuse(Outcome::MALFORMED, "escape sequence too large");
            buffer += static_cast<char>(code);
            break;
        }
    }
    lua_pushlstring(L, buffer.data(), buffer.size());
}

void LuaTableReader::number()
{
    const bool negative = *cursor == '-';
    if (negative)
        ++cursor;
    lua_Number result = numeral();
    if (negative)
        result = -result;
    skipSpace();
    // The writer's infinities and NaN, as quotients of two numerals.
    if (cursor < end && *cursor == '/')
    {
        ++cursor;
        skipSpace();
        const lua_Number divisor = numeral();
        // Lua folds a quotient into one constant, unless it divides by zero
        // or gives NaN: then the divisor and the dividend are constants.
        if (divisor == 0 || std::isnan(result / divisor))
        {
            const lua_Number divisorConstant = constant(divisor);
            lua_pushnumber(L, constant(result) / divisorConstant);
            return;
        }
        result = result / divisor;
    }
    lua_pushnumber(L, constant(result));
}

lua_Number LuaTableReader::constant(lua_Number number)
{
    if (number != 0)
        return number;
    if (!zeroRead)
    {
        zeroRead = true;
        zero = number;
    }
    return zero;
}

lua_Number LuaTableReader::numeral()
{
    const char* start = cursor;
    if (cursor >= end || !(isDigit(*cursor) || (*cursor == '.' && cursor + 1 < end && isDigit(cursor[1]))))
        refuse(Outcome::MALFORMED, "a number expected");
    // The token as Lua's lexer takes it. It looks for the exponent's 'e' and
    // sign with strchr, which finds a zero byte too.
    while (cursor < end && (isDigit(*cursor) || *cursor == '.'))
        ++cursor;
    if (cursor < end && (*cursor == 'e' || *cursor == 'E' || *cursor == '\0'))
    {
        ++cursor;
        if (cursor < end && (*cursor == '+' || *cursor == '-' || *cursor == '\0'))
            ++cursor;
    }
    while (cursor < end && isNameChar(*cursor))
        ++cursor;
    // Converted up to a zero byte as Lua converts it, which must take it whole.
    const std::string token(start, cursor);
    const char* text = token.c_str();
    char* stop = nullptr;
    const lua_Number result =
        token.size() <= 64 && !std::strpbrk(text, "xX") ? lua_str2number(text, &stop) : lua_Number(0);
    if (!stop || stop == text || *stop != '\0')
        refuse(Outcome::MALFORMED, "malformed number " + std::string(text).substr(0, 64));
    return result;
}

void LuaTableReader::name()
{
    const char* start = cursor;
    while (cursor < end && isNameChar(*cursor))
        ++cursor;
    const size_t length = static_cast<size_t>(cursor - start);
    if (!isIdentifier(start, length))
    {
        cursor = start;
        refuse(Outcome::MALFORMED, "a name expected");
    }
    lua_pushlstring(L, start, length);
}

bool LuaTableReader::continuesValue(const char* p) const
{
    if (!p || p >= end)
        return false;
    auto word = [&](const char* w, size_t length)
    {
        return static_cast<size_t>(end - p) >= length && memcmp(p, w, length) == 0 &&
               (static_cast<size_t>(end - p) == length || !isNameChar(p[length]));
    };
    // A ',' adds values that Lua evaluates before it assigns.
    return (*p != '\0' && std::strchr("+-*/%^.:([{\"'<>=~,", *p) != nullptr) || word("and", 3) ||
           word("or", 2);
}

bool LuaTableReader::atWord(const char* word) const
{
    const size_t length = strlen(word);
    return static_cast<size_t>(end - cursor) >= length && memcmp(cursor, word, length) == 0 &&
           (static_cast<size_t>(end - cursor) == length || !isNameChar(cursor[length]));
}

void LuaTableReader::expect(char c)
{
    if (cursor >= end || *cursor != c)
        refuse(Outcome::MALFORMED, std::string("'") + c + "' expected");
    ++cursor;
}

void LuaTableReader::skipSpace()
{
    while (cursor < end)
    {
        const char c = *cursor;
        if (c == '\n')
            ++line;
        else if (c != ' ' && c != '\t' && c != '\r' && c != '\v' && c != '\f')
            return;
        ++cursor;
    }
}

const char* LuaTableReader::pastComments(const char* p) const
{
    while (p < end)
    {
        if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\v' || *p == '\f')
        {
            ++p;
            continue;
        }
        if (*p != '-' || p + 1 >= end || p[1] != '-')
            return p;
        p += 2;
        // A long comment: "--[", as many '=' as its end has, "[".
        const char* open = p;
        const char* q = open < end && *open == '[' ? open + 1 : end;
        while (q < end && *q == '=')
            ++q;
        if (q < end && *q == '[')
        {
            const size_t level = static_cast<size_t>(q - open - 1);
            for (++q; q < end && !(*q == ']' && closesLevel(q + 1, end, level)); ++q)
            {
            }
            if (q >= end)
                return nullptr;
            p = q + level + 2;
            continue;
        }
        // As in Lua, a short comment ends at either line break.
        while (p < end && *p != '\n' && *p != '\r')
            ++p;
    }
    return p;
}

void LuaTableReader::countEntry()
{
    if (++entries > MAX_ENTRIES)
        refuse(Outcome::PAST_BOUND, lang::Format("more than {0} entries", MAX_ENTRIES).format());
    if (tarvolo_lua_chain_steps - stepsAtStart > maxChainSteps)
        refuse(Outcome::PAST_BOUND,
               lang::Format("more than {0} steps along hash chains, as keys made to collide take",
                            std::to_string(maxChainSteps))
                   .format());
}

void LuaTableReader::refuse(Outcome outcome, const std::string& reason)
{
    failure = outcome;
    error = lang::Format("line {0}: {1}", line, reason).format();
    throw Stop();
}

} // namespace lua
