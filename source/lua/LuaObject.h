#pragma once

#include "lua/LuaState.h"
#include "lua/LuaTable.h"

namespace lua
{

/// The Lua table that stands for one native object: key 0 (raw) holds the
/// object as light userdata, "_G" the globals table and "this" the table
/// itself. Owners derive from it and publish their methods into it.
///
/// Every closure that setMethod, setRawMethod or pushRawMethod makes of this
/// object's members is recorded, wherever it is published. When the object
/// is destroyed, exactly those closures stop calling it (they raise
/// lua::LuaException instead), in whatever table or variable a script kept
/// them, and key 0 is cleared, so a script cannot reach a destroyed object.
class LuaObject : public LuaTable
{
public:
    /// `state` must not be null.
    explicit LuaObject(LuaState* state);
    ~LuaObject() override;

    LuaObject(const LuaObject&) = delete;
    LuaObject& operator=(const LuaObject&) = delete;

private:
    friend class LuaTable;
    friend class LuaState;

    /// Registry reference of the table whose weak keys are the closures that
    /// bind this object; -1 before the first.
    int closures;

    /// Records the closure at `index` of `running`, a thread of `publisher`'s
    /// interpreter; refuses one of another interpreter, which this object
    /// could not reach when it dies.
    void recordClosure(const LuaState* publisher, lua_State* running, int index);
};

} // namespace lua
