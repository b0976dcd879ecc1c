#include "GameLua.h"

#include "DataKeys.h"
#include "GameAppBase.h"
#include "LuaFileReader.h"

#include "io/AppDataInputStream.h"
#include "io/AppDataOutputStream.h"
#include "io/BundleInputStream.h"
#include "io/ByteArrayInputStream.h"
#include "io/ByteArrayOutputStream.h"
#include "io/DataFolders.h"
#include "io/FileSystem.h"
#include "io/IOException.h"
#include "io/ReplacingFileOutputStream.h"
#include "lang/Exception.h"
#include "lang/Log.h"
#include "lang/ReportException.h"
#include "lua/LuaException.h"
#include "lua/LuaState.h"
#include "lua/LuaTableReader.h"
#include "util/AES.h"

namespace
{

/// The largest file of a table text that the reader takes: the encryption
/// pads a text with 1 to 16 bytes.
const size_t MAX_SAVE_BYTES = lua::LuaTableReader::MAX_BYTES + 16;

/// All bytes of `in`.
std::vector<uint8_t> readAll(io::InputStream& in)
{
    io::ByteArrayInputStream bytes(in);
    int size = bytes.available();
    const uint8_t* data = bytes.data();
    return data != nullptr ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>();
}

/// Why a save past a bound was not read.
const char* const PAST_BOUNDS = "past the bounds of a saved table";

/// How many copies of unreadable saves are kept aside per save, the newest
/// first: "<file>.unreadable", then "<file>.unreadable.2" and on.
const int KEPT_ASIDE = 5;

std::string keptAsideName(const std::string& path, int number)
{
    return path + ".unreadable" + (number > 1 ? "." + std::to_string(number) : std::string());
}

void writeAll(io::OutputStream& out, const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        int written = out.write(bytes.data() + done, static_cast<int>(bytes.size() - done));
        if (written <= 0)
            throw io::IOException(lang::Format("Short write to {0}", out.toString()));
        done += static_cast<size_t>(written);
    }
}

} // namespace

lua::LuaTable GameLua::loadSavedTable(const std::string& fileName)
{
    lua::LuaTable table(getState());
    const long long size = io::getFileSize(io::makeAppDataFilePath(fileName));
    // A first start has no saves.
    if (size < 0)
        return table;
    // A save is data: one past the bounds of a table text is set aside like
    // one that does not decrypt, and is not even read into memory.
    if (static_cast<unsigned long long>(size) > MAX_SAVE_BYTES)
    {
        LANG_LOG_ERROR("%s exceeds the bounds of a saved table (%lld bytes); the game starts without it\n",
                       fileName.c_str(), size);
        unreadableSaves[fileName] = PAST_BOUNDS;
        return table;
    }
    std::vector<uint8_t> cipher;
    try
    {
        lang::Ptr<io::InputStream> in(new io::AppDataInputStream(fileName));
        cipher = readAll(*in);
    }
    catch (const lang::Exception& e)
    {
        // It is there, so it is not replaced unread.
        LANG_LOG_ERROR("%s could not be read: %s\n", fileName.c_str(), e.what());
        unreadableSaves[fileName] = "not readable";
        return table;
    }
    // A file that grew after it was measured.
    if (cipher.size() > MAX_SAVE_BYTES)
    {
        LANG_LOG_ERROR("%s exceeds the bounds of a saved table; the game starts without it\n",
                       fileName.c_str());
        unreadableSaves[fileName] = PAST_BOUNDS;
        return table;
    }

    // The whole padding is checked: the last byte alone lets one save of
    // another key in fifteen through as noise.
    std::vector<uint8_t> plain;
    if (!util::AES(saveDataKey, util::KEYLENGTH_FROM_KEY).decryptPadded(cipher, plain))
    {
        // Games of one publisher and product name share a save folder.
        unreadableSaves[fileName] =
            lang::Format("does not decrypt with this game's key: another game with other keys may save in {0}, "
                         "or this game's keys changed",
                         io::getAppDataPath())
                .format();
        return table;
    }

    lua::LuaTableReader reader(getState());
    const char* text = reinterpret_cast<const char*>(plain.data());
    lua::LuaTableReader::Outcome outcome = lua::LuaTableReader::Outcome::PAST_BOUND;
    try
    {
        outcome = reader.read(text, plain.size(), table);
    }
    catch (const lua::LuaException& e)
    {
        // The interpreter ran out of memory.
        LANG_LOG_ERROR("%s could not be read: %s\n", fileName.c_str(), e.what());
        unreadableSaves[fileName] = "out of memory";
        return lua::LuaTable(getState());
    }
    switch (outcome)
    {
    case lua::LuaTableReader::Outcome::READ:
        break;
    case lua::LuaTableReader::Outcome::MALFORMED:
        // The entries before the fault are kept; the file itself is kept
        // aside before a save replaces it.
        getTable("nuked").set(fileName, true);
        unreadableSaves[fileName] = "read only in part, " + reader.getError();
        break;
    case lua::LuaTableReader::Outcome::PAST_BOUND:
        LANG_LOG_ERROR("%s exceeds the bounds of a saved table (%s); the game starts without it\n",
                       fileName.c_str(), reader.getError().c_str());
        unreadableSaves[fileName] = PAST_BOUNDS;
        return lua::LuaTable(getState());
    }
    return table;
}

void GameLua::loadLuaFile(std::string path, std::string tableName)
{
    try
    {
        const std::string inside = io::resolveInFolder("loadLuaFile", path);
        lang::Ptr<io::InputStream> in(new io::BundleInputStream(app->getPath(inside)));
        std::vector<uint8_t> cipher = LuaFileReader::readAll(*in);
        if (tableName.empty())
        {
            LuaFileReader::load(getScriptDataKey(), cipher, *this, path);
        }
        else
        {
            lua::LuaTable target(getState());
            LuaFileReader::load(getScriptDataKey(), cipher, target, path);
            set(tableName, target);
        }
    }
    catch (const lang::Exception& e)
    {
        LANG_LOG_ERROR("Unable to load lua file %s\n", io::shownName(path).c_str());
        lang::reportException(e);
    }
}

void GameLua::updateValues(const std::string& path)
{
    try
    {
        lang::Ptr<io::InputStream> in(new io::BundleInputStream(path));
        std::string name = in->toString();
        std::vector<uint8_t> plain = LuaFileReader::decrypt(getScriptDataKey(), readAll(*in), path);
        io::ByteArrayInputStream text(plain.data(), static_cast<int>(plain.size()));
        getState()->run(text, this, name);
        call("updateValues");
        valuesLoaded = true;
    }
    catch (const lang::Exception& e)
    {
        lang::reportException(e);
    }
}

void GameLua::preserveUnreadable(const std::string& path)
{
    auto unreadable = unreadableSaves.find(path);
    if (unreadable == unreadableSaves.end())
        return;
    // Moved, not copied: a file past the bound is never read. The copies
    // kept before move one place on, and the oldest past KEPT_ASIDE goes;
    // no copy is ever moved over another.
    const std::string from = io::makeAppDataFilePath(path);
    if (io::getFileSize(from) >= 0)
    {
        const std::string failed =
            lang::Format("Failed to keep {0} aside as {1}", path, keptAsideName(path, 1)).format();
        if (!io::removeFile(keptAsideName(from, KEPT_ASIDE)))
            throw io::IOException(failed);
        for (int number = KEPT_ASIDE - 1; number >= 1; --number)
        {
            const std::string older = keptAsideName(from, number);
            if (!io::moveFileIfFree(older, keptAsideName(from, number + 1)) && io::pathExists(older))
                throw io::IOException(failed);
        }
        if (!io::moveFileIfFree(from, keptAsideName(from, 1)) && io::getFileSize(from) >= 0)
            throw io::IOException(failed);
        LANG_LOG_WARNING("%s could not be read (%s); kept as %s\n", path.c_str(), unreadable->second.c_str(),
                         keptAsideName(path, 1).c_str());
    }
    unreadableSaves.erase(unreadable);
}

void GameLua::writeLuaTableFile(const std::string& path, const lua::LuaTable& table, bool encrypted)
{
    lang::Ptr<io::ByteArrayOutputStream> text(new io::ByteArrayOutputStream);
    table.write(*text, 0, false);
    if (encrypted)
    {
        std::vector<uint8_t> cipher;
        util::AES(saveDataKey, util::KEYLENGTH_FROM_KEY).encrypt(text->getBytes(), cipher);
        // The copy aside must exist before the old file can be replaced; if
        // it fails, the old file stays.
        preserveUnreadable(path);
        lang::Ptr<io::AppDataOutputStream> out(new io::AppDataOutputStream(path));
        writeAll(*out, cipher);
        out->close();
    }
    else
    {
        // Replaced only when written whole: a failed save keeps the old file.
        lang::Ptr<io::ReplacingFileOutputStream> out(new io::ReplacingFileOutputStream(app->getPath(path)));
        writeAll(*out, text->getBytes());
        out->close();
    }
}

void GameLua::saveLuaFile(std::string fileName, std::string tableName, bool encrypted)
{
    const std::string inside = io::resolveInFolder("saveLuaFile", fileName);
    if (!isTable(tableName))
        return;
    try
    {
        writeLuaTableFile(inside, getTable(tableName), encrypted);
    }
    catch (const lua::LuaException& e)
    {
        throw lua::LuaException(lang::Format("Table {0} not saved, {1} keeps its old contents: {2}",
                                             tableName, inside, e.what()));
    }
}
