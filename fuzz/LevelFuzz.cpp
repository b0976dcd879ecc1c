// libFuzzer target for the level reader: the key choice, decryption, the
// chunk and the "filename" check against "level1.lua". Byte 0: bit 0 set
// means the rest is plain text that the harness encrypts (clear: the
// ciphertext itself); bit 1 set means the next 16 bytes are the script's
// key argument (clear: the script-data key, here the test key).

#include "BoundedLua.h"
#include "FuzzKey.h"
#include "LuaFileReader.h"

#include "lang/Exception.h"
#include "util/AES.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1 << 20))
        return 0;
    static const std::vector<uint8_t> scriptKey = fuzz::testKey();
    const uint8_t mode = data[0];
    size_t offset = 1;
    std::string keyArgument;
    if ((mode & 2) != 0)
    {
        if (size < 17)
            return 0;
        keyArgument.assign(reinterpret_cast<const char*>(data + 1), 16);
        offset = 17;
    }
    std::vector<uint8_t> rest(data + offset, data + size);

    fuzz::BoundedLua bounded;
    bounded.limitInstructions();
    lua::LuaState& state = *bounded.get();
    try
    {
        const std::vector<uint8_t> key = LuaFileReader::levelKey(scriptKey, keyArgument);
        std::vector<uint8_t> cipher;
        if ((mode & 1) != 0)
            util::AES(key, util::KEYLENGTH_FROM_KEY).encrypt(rest, cipher);
        else
            cipher = rest;
        lua::LuaTable level = LuaFileReader::readLevel(&state, key, cipher, "level1.lua");
    }
    catch (const lang::Exception&)
    {
        // Refusals of every kind end the load.
    }
    return 0;
}
