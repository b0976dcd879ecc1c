// libFuzzer target for the game's encrypted Lua data files (the reader of
// loadLuaFile, loadLuaFileToObject and the particle file). The first byte
// chooses what the rest is: 0, the ciphertext as a file holds it; otherwise
// plain text that the harness encrypts under the test key, so both the
// padding checks and the Lua text are reached.

#include "BoundedLua.h"
#include "FuzzKey.h"
#include "LuaFileReader.h"

#include "lang/Exception.h"
#include "util/AES.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1 << 20))
        return 0;
    static const std::vector<uint8_t> key = fuzz::testKey();
    std::vector<uint8_t> rest(data + 1, data + size);
    std::vector<uint8_t> cipher;
    if (data[0] == 0)
        cipher = rest;
    else
        util::AES(key, util::KEYLENGTH_FROM_KEY).encrypt(rest, cipher);

    fuzz::BoundedLua bounded;
    bounded.limitInstructions();
    lua::LuaState& state = *bounded.get();
    try
    {
        lua::LuaTable table(&state);
        LuaFileReader::load(key, cipher, table, "fuzz.lua");
    }
    catch (const lang::Exception&)
    {
        // Undecryptable bytes, refused bytecode and errors of the chunk.
    }
    return 0;
}
