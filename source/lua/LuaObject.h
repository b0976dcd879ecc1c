#pragma once

#include "lua/LuaState.h"
#include "lua/LuaTable.h"

namespace lua
{

/// The Lua table that stands for one native object: key 0 (raw) holds the
/// object as light userdata, "_G" the globals table and "this" the table
/// itself. Owners derive from it and publish their methods into it.
///
/// When the object is destroyed, the functions published in its table stop
/// calling it (they raise lua::LuaException instead) and key 0 is cleared, so
/// a script that kept them cannot reach a destroyed object.
class LuaObject : public LuaTable
{
public:
    /// `state` must not be null.
    explicit LuaObject(LuaState* state);
    ~LuaObject() override;

    LuaObject(const LuaObject&) = delete;
    LuaObject& operator=(const LuaObject&) = delete;
};

} // namespace lua
