#pragma once

// An interpreter whose work is bounded, for fuzz targets that run their input
// as a Lua chunk: the engine's budget for data chunks (lua::LuaBudget), with
// a million instructions per chunk and 16 MiB unless the target asks for
// less.

#include "lua/LuaBudget.h"
#include "lua/LuaState.h"

#include <cstddef>

namespace fuzz
{

class BoundedLua
{
public:
    static const int INSTRUCTION_LIMIT = 1000000;
    static constexpr size_t MEMORY_LIMIT = size_t(16) << 20;

    explicit BoundedLua(size_t memoryLimit = MEMORY_LIMIT) : budget(&state, INSTRUCTION_LIMIT, memoryLimit) {}

    BoundedLua(const BoundedLua&) = delete;
    BoundedLua& operator=(const BoundedLua&) = delete;

    /// A fresh instruction budget for the next chunk.
    void limitInstructions() { budget.restart(); }

    lua::LuaState* get() { return &state; }

private:
    lua::LuaState state;
    /// Ends before the state, which frees its blocks through its own
    /// allocator again. Everything holding references into the state must
    /// be gone by then.
    lua::LuaBudget budget;
};

} // namespace fuzz
