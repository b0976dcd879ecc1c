#pragma once

namespace lua
{

/// The target of a bound Lua function: the object and the member function
/// pointer copied byte for byte. A published closure carries these three
/// words as its upvalues 1, 2 and 3 (light userdata).
struct MethodBinding
{
    void* object = nullptr;
    /// The member function pointer's own representation (code and this
    /// adjustment on x86_64); only ever rebuilt with memcpy.
    void* method[2] = {nullptr, nullptr};
};

} // namespace lua
