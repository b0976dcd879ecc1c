#include "LuaFileReader.h"

#include "io/ByteArrayInputStream.h"
#include "io/InputStream.h"
#include "lang/Exception.h"
#include "lua/LuaState.h"
#include "util/AES.h"

std::vector<uint8_t> LuaFileReader::readAll(io::InputStream& in)
{
    io::ByteArrayInputStream bytes(in);
    const int size = bytes.available();
    const uint8_t* data = bytes.data();
    return data != nullptr && size > 0 ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>();
}

std::vector<uint8_t> LuaFileReader::decrypt(const std::vector<uint8_t>& key, const std::vector<uint8_t>& cipher)
{
    std::vector<uint8_t> plain;
    if (!util::AES(key, util::KEYLENGTH_FROM_KEY).decrypt(cipher, plain))
        throw lang::Exception();
    return plain;
}

void LuaFileReader::load(const std::vector<uint8_t>& key, const std::vector<uint8_t>& cipher, lua::LuaTable& target)
{
    std::vector<uint8_t> plain = decrypt(key, cipher);
    io::ByteArrayInputStream text(plain.data(), static_cast<int>(plain.size()));
    target.load(text);
}

std::vector<uint8_t> LuaFileReader::levelKey(const std::vector<uint8_t>& scriptKey, const std::string& argument)
{
    if (argument.empty())
        return scriptKey;
    if (argument.size() != 16 && argument.size() != 24 && argument.size() != 32)
        throw lang::Exception(lang::Format("A level key has 16, 24 or 32 bytes, not {0}", argument.size()));
    return std::vector<uint8_t>(argument.begin(), argument.end());
}

lua::LuaTable LuaFileReader::readLevel(lua::LuaState* state, const std::vector<uint8_t>& key,
                                       const std::vector<uint8_t>& cipher, const std::string& fileName)
{
    lua::LuaTable level(state);
    load(key, cipher, level);
    if (!level.isString("filename") || level.getString("filename") != fileName)
        throw lang::Exception(lang::Format("The level in {0} names another file", fileName));
    return level;
}
