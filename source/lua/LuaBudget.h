#pragma once

#include "lua/LuaApi.h"

#include <cstddef>

namespace lua
{

class LuaState;

/// While it lives, what runs in the interpreter is bounded: a count hook
/// raises an error after `instructions` instructions, the allocator refuses
/// to grow the interpreter by more than `bytes`, and the string methods are
/// hidden, since C functions such as string.rep or string.find loop outside
/// the count hook. For chunks that may loop or allocate, as in the fuzz
/// targets; it does not bound the work of one instruction on long strings,
/// so saved tables are read without running anything (lua::LuaTableReader).
///
/// The previous hook, allocator and string methods come back when it ends,
/// so budgets nest: an inner one also counts against the outer one's memory.
/// Main thread only.
class LuaBudget
{
public:
    static const int INSTRUCTION_LIMIT = 10000000;
    static constexpr size_t MEMORY_LIMIT = size_t(64) << 20;

    explicit LuaBudget(LuaState* state, int instructions = INSTRUCTION_LIMIT, size_t bytes = MEMORY_LIMIT);
    ~LuaBudget();

    LuaBudget(const LuaBudget&) = delete;
    LuaBudget& operator=(const LuaBudget&) = delete;

    /// A fresh instruction count, for the next chunk.
    void restart();
    /// True once the hook stopped a chunk or the allocator refused a block.
    bool reached() const { return stopped; }

private:
    lua_State* L;
    int instructions;
    long long bytes;
    long long grown;
    bool stopped;
    lua_Alloc alloc;
    void* allocData;
    lua_Hook hook;
    int hookMask;
    int hookCount;
    /// Registry references to the strings' metatable and to the methods
    /// hidden from it.
    int stringMeta;
    int stringIndex;
    /// The budget this one is nested in, if any.
    void* outer;

    /// Records the budget that the hook reports to.
    void setCurrent(void* budget);
    static void* cappedAlloc(void* data, void* block, size_t oldSize, size_t newSize);
    static void stop(lua_State* L, lua_Debug* debug);
};

} // namespace lua
