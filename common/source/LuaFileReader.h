#pragma once

#include "lua/LuaTable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace io
{
class InputStream;
}

namespace lua
{
class LuaState;
}

/// The reading steps of the game's encrypted Lua data files and levels,
/// apart from any world: decrypt, run into a table, and for levels the key
/// choice and the "filename" check.
class LuaFileReader
{
public:
    /// All bytes of `in`.
    static std::vector<uint8_t> readAll(io::InputStream& in);
    /// Throws lang::Exception naming the file `name` when the bytes do not
    /// decrypt with `key`.
    static std::vector<uint8_t> decrypt(const std::vector<uint8_t>& key, const std::vector<uint8_t>& cipher,
                                        const std::string& name);
    /// Decrypts `cipher` (the file `name`) and runs the text with `target` as
    /// its environment. Throws lang::Exception (or lua::LuaException for a
    /// Lua error or a precompiled chunk); a file that is plain text rather
    /// than encrypted with `key` throws lang::Exception saying so.
    static void load(const std::vector<uint8_t>& key, const std::vector<uint8_t>& cipher,
                     lua::LuaTable& target, const std::string& name);
    /// The script-data key for an empty argument, else the argument's bytes,
    /// which must be 16, 24 or 32 long (lang::Exception otherwise).
    static std::vector<uint8_t> levelKey(const std::vector<uint8_t>& scriptKey, const std::string& argument);
    /// A new table loaded from the level bytes. Throws lang::Exception, with
    /// what the level holds, when it holds no string "filename" equal to
    /// `fileName`.
    static lua::LuaTable readLevel(lua::LuaState* state, const std::vector<uint8_t>& key,
                                   const std::vector<uint8_t>& cipher, const std::string& fileName);
};
