/*
 * Makes, reads, writes and compares a game's two data keys, and encrypts text with one of them.
 * Keys come from a key file through SourceText (parse), from an existing config.lua by running it
 * as Lua (fromConfig), or new from std::random_device (made). fileText() writes them back as the
 * key file. fromConfig runs the chunk in a bare interpreter. Its allocator (cappedAlloc) and count
 * hook (countInstructions) share one Budget through the allocator's user data, which bounds live
 * memory, total allocation, instructions and processor time.
 */
#include "writegame/FolderKeys.h"

#include "writegame/SourceText.h"

#include "lang/Exception.h"
#include "util/AES.h"
extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>

namespace writegame
{

const char* const FolderKeys::FILE_NAME = "game.keys";
const size_t FolderKeys::MAX_CONFIG_BYTES = size_t(1) << 20;
// Two lines of keys and a comment: a megabyte is room for any comments.
const size_t FolderKeys::MAX_FILE_BYTES = size_t(1) << 20;

namespace
{

const char* const SCRIPT_KEY = "scriptDataKey";
const char* const SAVE_KEY = "saveDataKey";

/// What a config.lua may use while its keys are read: written ones take a
/// few hundred instructions, a few megabytes at the most and well under a
/// millisecond. One instruction may copy up to the memory bound (a
/// concatenation), so the count alone does not bound the work: the bytes
/// allocated in all do, whatever the machine's load. Processor time is a
/// backstop far above both (either takes well under a second).
struct Budget
{
    // Live bytes held by the interpreter now. Growth past maxBytes is a plain memory failure.
    size_t bytes = 0;
    size_t maxBytes = size_t(16) << 20;
    // Bytes requested in all, never lowered on a free. Passing maxAllocated marks the run
    // overworked.
    size_t allocated = 0;
    size_t maxAllocated = size_t(32) << 20;
    bool overworked = false;
    // With the hook called every 100 instructions, 10000 calls allow about a million instructions.
    int hooksLeft = 10000;
    std::clock_t deadline = std::clock() + 10 * CLOCKS_PER_SEC;
};

const char* const OVERWORKED = "runs longer than a config.lua does";
const int INSTRUCTIONS_PER_HOOK = 100;

void* cappedAlloc(void* data, void* block, size_t oldSize, size_t newSize)
{
    Budget* budget = static_cast<Budget*>(data);
    // A new size of zero is Lua's request to free the block.
    if (newSize == 0)
    {
        std::free(block);
        budget->bytes -= oldSize;
        return nullptr;
    }
    // Written so that no request, however large, wraps the sum around.
    if (newSize > oldSize && newSize - oldSize > budget->maxBytes - std::min(budget->bytes, budget->maxBytes))
        return nullptr;
    // The test above bounds live bytes: with 15 MiB live, growing a block from 0 to 2 MiB asks for
    // 2 MiB against the 1 MiB left and is refused. This test bounds the total ever requested and
    // flags the refusal, so fromConfig can report it.
    if (newSize > budget->maxAllocated - std::min(budget->allocated, budget->maxAllocated))
    {
        budget->overworked = true;
        return nullptr;
    }
    // The request counts toward the total before realloc is tried.
    budget->allocated += newSize;
    void* grown = std::realloc(block, newSize);
    if (grown)
        budget->bytes = budget->bytes - oldSize + newSize;
    return grown;
}

void countInstructions(lua_State* L, lua_Debug*)
{
    void* data = nullptr;
    // The Budget is found through the allocator's user data, which fromConfig set to it.
    lua_getallocf(L, &data);
    Budget* budget = static_cast<Budget*>(data);
    if (--budget->hooksLeft > 0 && std::clock() < budget->deadline)
        return;
    // Where the running chunk is: luaL_error would name its caller.
    luaL_where(L, 0);
    lua_pushstring(L, OVERWORKED);
    lua_concat(L, 2);
    // lua_error unwinds to the lua_pcall in fromConfig, which reports the message.
    lua_error(L);
}

} // namespace

FolderKeys FolderKeys::made()
{
    FolderKeys keys;
    keys.scriptKey = newKey();
    keys.saveKey = newKey();
    return keys;
}

FolderKeys FolderKeys::parse(const std::string& text, const std::string& fileName)
{
    FolderKeys keys;
    SourceText source(text, fileName);
    std::string key;
    std::string value;
    while (source.nextEntry(key, value, "a key"))
    {
        std::string* target = key == SCRIPT_KEY ? &keys.scriptKey : key == SAVE_KEY ? &keys.saveKey : nullptr;
        if (!target)
            source.fail("unknown entry '" + key + "' (the file holds " + SCRIPT_KEY + " and " + SAVE_KEY +
                        ")");
        if (!isKey(value))
            source.fail("'" + key + "' is not 64 hexadecimal digits");
        *target = value;
    }
    // Comparing the pointers works because `key` runs over the same two constants.
    for (const char* key : {SCRIPT_KEY, SAVE_KEY})
        if ((key == SCRIPT_KEY ? keys.scriptKey : keys.saveKey).empty())
            throw lang::Exception(
                lang::Format("{0}: entry '{1}' is missing; the game's saves need the key they "
                             "were written with: take the file back from where the sources are kept",
                             fileName, key));
    return keys;
}

bool FolderKeys::sameAs(const FolderKeys& other) const
{
    auto same = [](const std::string& a, const std::string& b)
    {
        // Case is ignored because isKey accepts upper- and lower-case digits alike.
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                                  [](char x, char y) {
                                                      return std::tolower(static_cast<unsigned char>(x)) ==
                                                             std::tolower(static_cast<unsigned char>(y));
                                                  });
    };
    return same(scriptKey, other.scriptKey) && same(saveKey, other.saveKey);
}

std::string FolderKeys::fileText() const
{
    return std::string("# The data keys of this game, made by write_game on its first write. Keep this\n"
                       "# file with the game's sources (e.g. under version control): a game written\n"
                       "# with other keys cannot read its players' saves.\n") +
           SCRIPT_KEY + " = " + scriptKey + "\n" + SAVE_KEY + " = " + saveKey + "\n";
}

FolderKeys FolderKeys::fromConfig(const std::string& text, const std::string& fileName)
{
    if (text.size() > MAX_CONFIG_BYTES)
        throw lang::Exception(lang::Format("{0}: larger than a config.lua of write_game's; its data keys "
                                           "cannot be read",
                                           fileName));
    // Lua does not check precompiled chunks: a made-up one can break the
    // interpreter's memory. write_game writes source text only.
    if (!text.empty() && text[0] == LUA_SIGNATURE[0])
        throw lang::Exception(
            lang::Format("{0}: a precompiled chunk, which no config.lua of write_game's is; "
                         "its data keys are not read from it",
                         fileName));
    Budget budget;
    // No library is opened, so the chunk runs against an empty global table. The unique_ptr closes
    // the state on every throw below.
    std::unique_ptr<lua_State, void (*)(lua_State*)> state(lua_newstate(&cappedAlloc, &budget), lua_close);
    if (!state)
        throw lang::Exception(lang::Format("{0}: out of memory", fileName));
    lua_State* L = state.get();
    lua_sethook(L, &countInstructions, LUA_MASKCOUNT, INSTRUCTIONS_PER_HOOK);
    // The '@' prefix makes Lua's messages name the chunk by the file name as given.
    const std::string chunkName = "@" + fileName;
    if (luaL_loadbuffer(L, text.data(), text.size(), chunkName.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
    {
        // When the total allocation ran out, the interpreter's memory error is replaced by
        // OVERWORKED.
        const char* message = budget.overworked ? OVERWORKED : lua_tostring(L, -1);
        throw lang::Exception(lang::Format("{0}: does not run, so its data keys cannot be read: {1}",
                                           fileName, message ? message : "an error value that is no text"));
    }
    FolderKeys keys;
    for (const char* key : {SCRIPT_KEY, SAVE_KEY})
    {
        lua_getfield(L, LUA_GLOBALSINDEX, key);
        size_t length = 0;
        // Only a true string counts. lua_tolstring would turn a number into a string in place, and
        // a numeric global is refused as no key.
        const char* value = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &length) : nullptr;
        const std::string found = value ? std::string(value, length) : std::string();
        if (!isKey(found))
            throw lang::Exception(lang::Format("{0}: '{1}' is not set to 64 hexadecimal digits; the folder's "
                                               "saves need its keys as they were",
                                               fileName, key));
        (key == SCRIPT_KEY ? keys.scriptKey : keys.saveKey) = found;
        lua_pop(L, 1);
    }
    return keys;
}

std::string FolderKeys::newKey()
{
    std::random_device device;
    const char* digits = "0123456789abcdef";
    // Each digit carries 4 bits, so the 64 digits hold 256 bits.
    std::string key;
    for (int i = 0; i < 64; ++i)
        key += digits[device() % 16];
    return key;
}

bool FolderKeys::isKey(const std::string& text)
{
    return text.size() == 64 && text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

std::vector<uint8_t> FolderKeys::bytes(const std::string& hex)
{
    std::vector<uint8_t> key;
    // Two digits make one byte, so a 64-digit key gives 32 bytes.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        key.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return key;
}

std::string FolderKeys::encrypt(const std::string& hex, const std::string& text)
{
    std::vector<uint8_t> plain(text.begin(), text.end());
    std::vector<uint8_t> cipher;
    util::AES(bytes(hex), util::KEYLENGTH_FROM_KEY).encrypt(plain, cipher);
    return std::string(cipher.begin(), cipher.end());
}

} // namespace writegame
