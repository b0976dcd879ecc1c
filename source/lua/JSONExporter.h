#pragma once

#include "lua/LuaTableVisitor.h"

#include <string>
#include <vector>

namespace lua
{

/// C's "%.16g" of `value` with at least three exponent digits: a Lua number
/// (a float) shows its exact value to 16 digits, 0.1 as 0.1000000014901161.
std::string formatJSONNumber(double value);

/// The content of a JSON string for `text` up to its first zero byte:
/// \b \t \n \f \r \" \/ \\, other bytes below 0x20 as \u00xx; every other
/// byte (UTF-8 included) is copied.
std::string escapeJSONString(const char* text);

/// Writes a Lua table as JSON text: walk it with lua::LuaTable::accept, then
/// take getText. A table whose keys are all numeric is an array of its
/// values in traversal order; any other table is an object, in which numeric
/// keys become member names. Entries under negative numeric keys, functions
/// and other values without a JSON form are left out; infinity and NaN are
/// written as null.
class JSONExporter : public LuaTableVisitor
{
public:
    JSONExporter();

    void visitNil(int index) override;
    void visitBoolean(int index, bool value) override;
    void visitNumber(int index, double value) override;
    void visitString(int index, const char* value) override;
    void visitNil(const char* name) override;
    void visitBoolean(const char* name, bool value) override;
    void visitNumber(const char* name, double value) override;
    void visitString(const char* name, const char* value) override;
    /// A null name comes from a negative numeric key: the table is left out.
    void openTable(const char* name) override;
    void openTable(int index) override;
    void closeTable() override;
    void beginVisit() override;
    void endVisit() override;

    std::string getText() const { return text; }

private:
    struct Entry
    {
        /// The escaped member name, or the numeric key's text.
        std::string key;
        bool indexed;
        std::string value;
    };

    // A table's entries are collected until it closes, since its brackets
    // depend on all its keys.
    struct Table
    {
        /// The key under which the table is stored in its parent.
        Entry slot;
        /// Left out, with everything in it.
        bool skipped;
        std::vector<Entry> entries;
    };

    std::string text;
    std::vector<Table> saved;

    void add(Entry entry);
    void open(Entry slot, bool skipped);
    static std::string render(const std::vector<Entry>& entries);
};

} // namespace lua
