#include "lua/LuaTableWriter.h"

#include "lang/Log.h"
#include "lang/NumberFormat.h"
#include "lua/LuaException.h"
#include "lua/LuaState.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace lua
{

namespace
{

bool isKeyType(int type)
{
    return type == LUA_TBOOLEAN || type == LUA_TNUMBER || type == LUA_TSTRING;
}

bool isValueType(int type)
{
    return isKeyType(type) || type == LUA_TTABLE;
}

} // namespace

LuaTableWriter::LuaTableWriter(LuaState* state)
    : state(state), L(state->getLuaState()), maxDepth(0), maxBytes(0), maxEntries(0), entries(0),
      leftOutCount(0)
{
}

std::string LuaTableWriter::write(int index, int indent, bool nested, int depthLimit, size_t byteLimit,
                                  int entryLimit)
{
    state->checkType(index, LUA_TTABLE);
    text.clear();
    path.clear();
    keys.clear();
    maxDepth = depthLimit;
    maxBytes = byteLimit;
    maxEntries = entryLimit;
    entries = 0;
    warnings.clear();
    leftOutCount = 0;
    int table = index < 0 ? lua_gettop(L) + index + 1 : index;
    writeEntries(table, indent, nested);
    // The closing lines after the last entry count too.
    if (text.size() > maxBytes)
        throw LuaException(
            lang::Format("Table text would be longer than {0} bytes", std::to_string(maxBytes)));
    // Only a text that is kept reports what it left out.
    for (const std::string& warning : warnings)
        LANG_LOG_WARNING("%s\n", warning.c_str());
    if (leftOutCount > warnings.size())
        LANG_LOG_WARNING("%zu more table entries left out\n", leftOutCount - warnings.size());
    return text;
}

void LuaTableWriter::writeEntries(int table, int indent, bool nested)
{
    path.push_back(lua_topointer(L, table));
    state->reserve(4);

    bool runOpen = true;
    int nextIndex = 1;
    bool atLineStart = true;
    lua_pushnil(L);
    keys.push_back(lua_gettop(L));
    while (lua_next(L, table))
    {
        // Every entry visited counts, also one left out: a table that holds
        // itself under many keys is visited at each of them.
        countEntry();
        int keyType = lua_type(L, -2);
        if (!isValueType(lua_type(L, -1)) || (nested && !isKeyType(keyType)))
        {
            lua_pop(L, 1);
            continue;
        }
        bool identifier = false;
        size_t keyLength = 0;
        const char* key = nullptr;
        if (keyType == LUA_TSTRING)
        {
            key = lua_tolstring(L, -2, &keyLength);
            identifier = isIdentifier(key, keyLength);
        }
        // The top level is written as statements "name = value": another key
        // has no text there, and would vanish from the save unnoticed.
        if (!nested && !identifier)
        {
            leaveOut(isKeyType(keyType) ? "is no name (letters, digits and _ not starting with a digit), as "
                                          "a key at the top level of a saved table must be"
                                        : "is a key of a type that a saved table cannot hold");
            lua_pop(L, 1);
            continue;
        }
        const bool reserved = identifier && (strcmp(key, "_G") == 0 || strcmp(key, "this") == 0);
        // Text cannot express a cycle, and the reader refuses a text nested
        // too deep: such an entry is left out, so that the rest of the
        // table is still saved.
        const bool isTable = !reserved && lua_type(L, -1) == LUA_TTABLE;
        const bool cycle = isTable && isOpen(lua_topointer(L, -1));
        const bool tooDeep = isTable && !cycle && static_cast<int>(path.size()) > maxDepth;
        const bool leftOut = cycle || tooDeep;
        if (leftOut)
            leaveOut(cycle ? "leads back into a table that contains it"
                           : "is nested deeper than " + std::to_string(maxDepth) + " levels");
        if (runOpen)
        {
            if (!leftOut && keyType == LUA_TNUMBER &&
                lua_tonumber(L, -2) == static_cast<lua_Number>(nextIndex))
            {
                if (atLineStart)
                    writeSpaces(indent);
                writeValue(lua_gettop(L), indent);
                text += ',';
                checkBytes();
                ++nextIndex;
                atLineStart = false;
                lua_pop(L, 1);
                continue;
            }
            // An entry left out of the run would move the ones after it.
            runOpen = false;
            if (!atLineStart)
                text += '\n';
        }
        if (reserved || leftOut)
        {
            lua_pop(L, 1);
            continue;
        }
        writeSpaces(indent);
        if (!nested || identifier)
        {
            text.append(key, keyLength);
        }
        else
        {
            text += '[';
            writeValue(lua_gettop(L) - 1, indent);
            text += ']';
        }
        text += " = ";
        writeValue(lua_gettop(L), indent);
        if (nested)
            text += ',';
        text += '\n';
        checkBytes();
        atLineStart = true;
        lua_pop(L, 1);
    }
    if (runOpen)
        text += '\n';
    keys.pop_back();
    path.pop_back();
}

void LuaTableWriter::leaveOut(const std::string& reason)
{
    // Warnings are kept back until the text is known to be kept: one that
    // passes a bound leaves out an entry at almost every step.
    ++leftOutCount;
    if (warnings.size() >= MAX_WARNINGS)
        return;
    warnings.push_back("Table entry " + keyPath() + " " + reason + "; not written");
}

bool LuaTableWriter::isOpen(const void* table) const
{
    return std::find(path.begin(), path.end(), table) != path.end();
}

std::string LuaTableWriter::keyPath() const
{
    std::string names;
    for (int position : keys)
    {
        size_t length = 0;
        const char* key =
            lua_type(L, position) == LUA_TSTRING ? lua_tolstring(L, position, &length) : nullptr;
        // A key may be megabytes long: a warning shows its start, not cut
        // inside a UTF-8 character, and its size.
        size_t shown = std::min(length, SHOWN_KEY_BYTES);
        for (int i = 0; i < 3 && shown > 0 && shown < length && (key[shown] & 0xC0) == 0x80; ++i)
            --shown;
        const std::string rest = shown < length ? "\u2026 (" + std::to_string(length) + " bytes)" : "";
        if (key && isIdentifier(key, length))
        {
            if (!names.empty())
                names += '.';
            names.append(key, shown);
            names += rest;
        }
        else if (key)
        {
            names += '[' + stringText(key, shown) + rest + ']';
        }
        else if (lua_type(L, position) == LUA_TBOOLEAN)
        {
            names += lua_toboolean(L, position) ? "[true]" : "[false]";
        }
        else if (lua_type(L, position) == LUA_TNUMBER)
        {
            names += '[' + numberText(lua_tonumber(L, position)) + ']';
        }
        else
        {
            names += std::string("[a ") + lua_typename(L, lua_type(L, position)) + ']';
        }
    }
    return names;
}

void LuaTableWriter::writeValue(int index, int indent)
{
    switch (lua_type(L, index))
    {
    case LUA_TBOOLEAN:
        text += state->toBoolean(index) ? "true" : "false";
        break;
    case LUA_TNUMBER:
        text += numberText(state->toNumber(index));
        break;
    case LUA_TSTRING:
    {
        size_t length = 0;
        const char* value = lua_tolstring(L, index, &length);
        text += stringText(value, length);
        break;
    }
    case LUA_TTABLE:
    {
        text += "{\n";
        writeEntries(index, indent + 4, true);
        writeSpaces(indent);
        text += '}';
        break;
    }
    default:
        text += "nil";
        break;
    }
}

void LuaTableWriter::countEntry()
{
    // A shared table is written at each of its keys, so a few tables that
    // refer to each other make a text without end: it stops at the reader's
    // bounds instead of being written whole and refused at the next start.
    if (++entries > maxEntries)
        throw LuaException(
            lang::Format("Table text would take more than {0} entries, written or left out", maxEntries));
}

void LuaTableWriter::checkBytes()
{
    if (text.size() > maxBytes)
        throw LuaException(
            lang::Format("Table text would be longer than {0} bytes", std::to_string(maxBytes)));
}

void LuaTableWriter::writeSpaces(int count)
{
    if (count > 0)
        text.append(static_cast<size_t>(count), ' ');
}

std::string LuaTableWriter::numberText(double value)
{
    if (std::isnan(value))
        return "0/0";
    // Not 1/0: a chunk keeps one constant for 0 and -0, so a -0 written
    // earlier would turn it into -1/0.
    if (std::isinf(value))
        return value > 0 ? "1e999" : "-1e999";
    // Six digits keep the usual form; a number they would change is written
    // with the nine digits that every float needs to read back equal.
    std::string text = lang::formatG(value, 6);
    if (strtof(text.c_str(), nullptr) == static_cast<float>(value))
        return text;
    return lang::formatG(value, 9);
}

std::string LuaTableWriter::stringText(const char* value, size_t length)
{
    std::string text;
    text.reserve(length + 2);
    text += '"';
    for (size_t i = 0; i < length; ++i)
    {
        unsigned char c = static_cast<unsigned char>(value[i]);
        switch (c)
        {
        case '"':
            text += "\\\"";
            break;
        case '\\':
            text += "\\\\";
            break;
        case '\n':
            text += "\\n";
            break;
        case '\r':
            text += "\\r";
            break;
        default:
            if (c < 0x20 || c == 0x7F)
            {
                // Three digits always: a digit that follows cannot join in.
                char escape[5] = {'\\', static_cast<char>('0' + c / 100),
                                  static_cast<char>('0' + c / 10 % 10), static_cast<char>('0' + c % 10), 0};
                text += escape;
            }
            else
            {
                text += static_cast<char>(c);
            }
            break;
        }
    }
    text += '"';
    return text;
}

const std::set<std::string>& reservedWords()
{
    static const std::set<std::string> words = {
        "and",   "break", "do",  "else", "elseif", "end",    "false", "for",  "function", "if",    "in",
        "local", "nil",   "not", "or",   "repeat", "return", "then",  "true", "until",    "while",
    };
    return words;
}

bool isIdentifier(const char* key)
{
    return key && isIdentifier(key, strlen(key));
}

bool isIdentifier(const char* key, size_t length)
{
    if (!key || length == 0)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        char c = key[i];
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        bool digit = c >= '0' && c <= '9';
        if (!letter && !(digit && i > 0))
            return false;
    }
    // Every reserved word is 2 to 8 lower-case letters: most keys need no look-up.
    if (length < 2 || length > 8 || key[0] < 'a' || key[0] > 'z')
        return true;
    return reservedWords().count(std::string(key, length)) == 0;
}

} // namespace lua
