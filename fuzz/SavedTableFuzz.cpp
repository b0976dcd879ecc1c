// libFuzzer target for the saved-table reader of the game (GameLua's
// loadSavedTable with lua::LuaTableReader, which runs nothing). An input
// starting with 'R' is the rest as the file's raw bytes (decryption and
// padding checks); any other input is plain text that is encrypted with the
// save key first, so the reader is reached. Whatever loads must be written
// back and read again whole.

#include "FuzzDataFolder.h"

#include "DataKeys.h"
#include "GameAppBase.h"
#include "GameLua.h"

#include "game/LuaResources.h"
#include "io/DataFolders.h"
#include "lang/Ptr.h"
#include "lua/LuaException.h"
#include "lua/LuaState.h"
#include "support/FakeContext.h"
#include "util/AES.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{

const char* const SAVE_KEY = "f0e1d2c3b4a5968778695a4b3c2d1e0ff0e1d2c3b4a5968778695a4b3c2d1e0f";

class FuzzApp : public GameAppBase
{
public:
    FuzzApp() : GameAppBase(nullptr) {}
    void update(float, gfx::Context*, int) override {}
};

/// One GameLua for the whole run, over a writable folder of its own.
struct Game
{
    Game() : folder({}), context(new test::FakeContext(64, 64)), state(new lua::LuaState)
    {
        context->log.recording = false;
        io::setAppDataPath(io::getBundlePath());
        setDataKeys(SAVE_KEY, SAVE_KEY);
        resources = new game::LuaResources(state.get(), context.get());
        game.reset(new GameLua(&app, resources, state.get(), context.get()));
        const char* script = "function calculatePlaytime() end";
        state->run(script, static_cast<int>(std::char_traits<char>::length(script)), "fuzz", game.get());
    }

    fuzz::DataFolder folder;
    lang::Ptr<test::FakeContext> context;
    lang::Ptr<lua::LuaState> state;
    FuzzApp app;
    lang::Ptr<game::LuaResources> resources;
    std::unique_ptr<GameLua> game;
};

Game& theGame()
{
    static Game game;
    return game;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Game& g = theGame();
    std::vector<uint8_t> file;
    if (size > 0 && data[0] == 'R')
    {
        file.assign(data + 1, data + size);
    }
    else
    {
        std::vector<uint8_t> plain(data, data + size);
        util::AES(getSaveDataKey(), util::KEYLENGTH_FROM_KEY).encrypt(plain, file);
    }
    writeFile(io::makeAppDataFilePath("input.lua"), file);
    g.game->set("nuked", lua::LuaTable(g.state.get()));

    lua::LuaTable table = g.game->loadSavedTable("input.lua");
    // A table that loaded writes back to text that loads again, unmarked;
    // the writer refuses only a text past the reader's bounds.
    try
    {
        g.game->writeLuaTableFile("output.lua", table, true);
    }
    catch (const lua::LuaException&)
    {
        return 0;
    }
    lua::LuaTable again = g.game->loadSavedTable("output.lua");
    if (!g.game->getTable("nuked").isNil("output.lua"))
        std::abort();
    // Keys that are not identifiers are not written.
    if (again.size() > table.size())
        std::abort();
    return 0;
}
