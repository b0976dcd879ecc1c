#include "LuaFileReader.h"

#include "io/ByteArrayInputStream.h"
#include "io/DataFolders.h"
#include "io/InputStream.h"
#include "lang/Exception.h"
#include "lua/LuaException.h"
#include "lua/LuaState.h"
#include "util/AES.h"

std::vector<uint8_t> LuaFileReader::readAll(io::InputStream& in)
{
    io::ByteArrayInputStream bytes(in);
    const int size = bytes.available();
    const uint8_t* data = bytes.data();
    return data != nullptr && size > 0 ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>();
}

namespace
{

/// The fault of a game file that the folder's key does not read, most often
/// a plain script copied into the folder.
lang::Exception notEncrypted(const std::string& name)
{
    return lang::Exception(
        lang::Format("{0} is not encrypted with the game folder's scriptDataKey (a plain or foreign copy); "
                     "write the game folder from its plain sources with write_game",
                     name));
}

/// Whether `bytes` read as text: no control byte but tab and line breaks.
/// Cipher text is that by chance once in a great many files of any length.
bool isPlainText(const std::vector<uint8_t>& bytes)
{
    for (uint8_t b : bytes)
        if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r') || b == 0x7F)
            return false;
    return true;
}

} // namespace

std::vector<uint8_t> LuaFileReader::decrypt(const std::vector<uint8_t>& key,
                                            const std::vector<uint8_t>& cipher, const std::string& name)
{
    std::vector<uint8_t> plain;
    if (!util::AES(key, util::KEYLENGTH_FROM_KEY).decrypt(cipher, plain))
        throw notEncrypted(name);
    return plain;
}

void LuaFileReader::load(const std::vector<uint8_t>& key, const std::vector<uint8_t>& cipher,
                         lua::LuaTable& target, const std::string& name)
{
    std::vector<uint8_t> plain = decrypt(key, cipher, name);
    io::ByteArrayInputStream text(plain.data(), static_cast<int>(plain.size()));
    try
    {
        target.load(text);
    }
    catch (const lua::LuaException&)
    {
        // A plain file of whole blocks may pass the padding check and
        // decrypt into noise that Lua refuses.
        if (isPlainText(cipher))
            throw notEncrypted(name);
        throw;
    }
}

std::vector<uint8_t> LuaFileReader::levelKey(const std::vector<uint8_t>& scriptKey,
                                             const std::string& argument)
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
    load(key, cipher, level, fileName);
    if (level.isString("filename") && level.getString("filename") == fileName)
        return level;
    // What it holds, so that a copy of another level is seen at once.
    std::string held = "it sets no filename";
    if (level.isString("filename"))
        held = "filename = '" + io::shownName(level.getString("filename")) + "'";
    else if (!level.isNil("filename"))
        held = "its filename is not a string";
    throw lang::Exception(lang::Format("The level in {0} names another file: {1}", fileName, held));
}
