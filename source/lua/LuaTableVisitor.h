#pragma once

namespace lua
{

/// Receives the entries of a Lua table one by one (lua::LuaTable::accept).
/// Entries with a numeric key of 0 or more arrive by index; string keys and
/// negative numeric keys (with a null name) arrive by name.
class LuaTableVisitor
{
public:
    LuaTableVisitor() {}
    virtual ~LuaTableVisitor() {}

    virtual void visitNil(int index) = 0;
    virtual void visitBoolean(int index, bool value) = 0;
    virtual void visitNumber(int index, double value) = 0;
    virtual void visitString(int index, const char* value) = 0;
    virtual void visitNil(const char* name) = 0;
    virtual void visitBoolean(const char* name, bool value) = 0;
    virtual void visitNumber(const char* name, double value) = 0;
    virtual void visitString(const char* name, const char* value) = 0;
    /// `name` is null for a numeric key.
    virtual void openTable(const char* name) = 0;
    /// A nested table under a numeric key of 0 or more; a negative numeric
    /// key still opens with a null name. By default the same as
    /// openTable(nullptr).
    virtual void openTable(int /*index*/) { openTable(static_cast<const char*>(nullptr)); }
    virtual void closeTable() = 0;
    virtual void beginVisit() = 0;
    virtual void endVisit() = 0;
};

} // namespace lua
