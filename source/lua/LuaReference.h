#pragma once

#include "lang/Object.h"

namespace lua
{

class LuaState;

/// A value kept alive by its own reference in the Lua registry; a copy takes
/// a second reference. Base of the table and function handles. The owning
/// LuaState must outlive the handle.
class LuaReference : public lang::Object
{
public:
    LuaState* getState() const { return state; }
    /// The registry reference, -1 when the handle holds no value.
    int getRef() const { return ref; }

protected:
    friend class LuaState;

    /// An empty handle.
    LuaReference() : state(nullptr), ref(-1) {}
    /// References the value at stack position `index`, which must have the
    /// Lua type `type` (lua::LuaException otherwise).
    LuaReference(LuaState* owner, int index, int type);
    LuaReference(const LuaReference& other);
    LuaReference& operator=(const LuaReference& other);
    ~LuaReference() override;

    LuaState* state;
    int ref;
};

} // namespace lua
