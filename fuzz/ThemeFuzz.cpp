// libFuzzer target for the theme reader and the scene drawing. The input
// after its first 13 bytes is the text of a blocks.lua (encrypted by the
// harness as the data folder holds it); then "setTheme"("t"), the background,
// the foreground and "drawLayer" for every index from -1 to the layer count
// + 1 run on a GameLua over the fake context, at the camera of bytes 0-11
// (top-left x and y and the world scale as float bits), with or without a
// water level (byte 12). The sheet holds sprites -8, 0, 1 and 64 pixels wide.

#include "BoundedLua.h"
#include "FuzzDataFolder.h"

#include "DataKeys.h"
#include "GameAppBase.h"
#include "GameLua.h"

#include "game/LuaResources.h"
#include "game/Resources.h"
#include "io/DataFolders.h"
#include "lang/Exception.h"
#include "lang/ReportException.h"
#include "support/ContainerFixtures.h"
#include "support/FakeContext.h"
#include "util/AES.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Test keys only, as config.lua would give them.
const char* SCRIPT_KEY = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
const char* SAVE_KEY = "f0e1d2c3b4a5968778695a4b3c2d1e0ff0e1d2c3b4a5968778695a4b3c2d1e0f";

lang::ReportChoice ignore(const char*, const char*)
{
    return lang::ReportChoice::Ignore;
}

class StandInApp : public GameAppBase
{
public:
    StandInApp() : GameAppBase(nullptr) {}
    void update(float, gfx::Context*, int) override {}
};

/// A GameLua on the fake context over a data folder with one sprite sheet;
/// kept for the whole run.
struct Scene
{
    Scene() : folder({"sheet.png"}), context(new test::FakeContext(800, 600)), state(lua.get())
    {
        lang::setExceptionPresenter(&ignore);
        setDataKeys(SCRIPT_KEY, SAVE_KEY);
        io::setAppDataPath(folder.getPath().string());
        context->log.recording = false;
        context->decodedWidth = 64;
        context->decodedHeight = 64;
        test::Bytes sheet = test::container({test::sprtChunk("sheet.png", {{"NEG", 0, 0, -8, 10, 0, 0},
                                                                           {"ZERO", 0, 0, 0, 10, 0, 0},
                                                                           {"ONE", 0, 0, 1, 10, 0, 5},
                                                                           {"WIDE", 0, 0, 64, 32, 10, 30}})});
        folder.write("sheet.dat", sheet.data(), sheet.size());
        resources = new game::LuaResources(state, context.get());
        resources->getResources()->createSpriteSheet("sheet.dat", false);
        game.reset(new GameLua(&app, resources, state, context.get()));
        const std::string setup = "function update() end function calculatePlaytime() end "
                                  "scriptPath = 'scripts' objects.world = {}";
        state->run(setup.data(), static_cast<int>(setup.size()), "setup", game.get());
        std::filesystem::create_directories(folder.getPath() / "scripts");
    }

    void writeBlocks(const uint8_t* data, size_t size)
    {
        std::vector<uint8_t> cipher;
        util::AES(getScriptDataKey(), util::KEYLENGTH_FROM_KEY).encrypt(std::vector<uint8_t>(data, data + size), cipher);
        folder.write("scripts/blocks.lua", cipher.data(), cipher.size());
    }

    /// First in, last out: everything below holds references into it.
    fuzz::BoundedLua lua;
    fuzz::DataFolder folder;
    lang::Ptr<test::FakeContext> context;
    lua::LuaState* state;
    StandInApp app;
    lang::Ptr<game::LuaResources> resources;
    std::unique_ptr<GameLua> game;
};

float floatAt(const uint8_t* data)
{
    float value;
    std::memcpy(&value, data, sizeof(value));
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 13 || size > (1 << 20))
        return 0;
    static Scene scene;
    GameLua& game = *scene.game;
    scene.writeBlocks(data + 13, size - 13);
    game.setNil("blockTable");
    lua::LuaTable objects = game.getTable("objects");
    if ((data[12] & 1) != 0)
        objects.set("waterLevel", floatAt(data + 8));
    else
        objects.setNil("waterLevel");

    scene.lua.limitInstructions();
    try
    {
        game.setTheme("t");
    }
    catch (const lang::Exception&)
    {
        // A theme the file does not hold, or a missing colour or list.
    }
    game.setTopLeft(floatAt(data), floatAt(data + 4));
    game.setWorldScale(floatAt(data + 8));
    game.drawBackgroundNative();
    game.drawForegroundNative();
    const int count = static_cast<int>(game.getBackgroundLayers().size() + game.getForegroundLayers().size());
    for (int i = -1; i <= count + 1; ++i)
        game.drawLayer(static_cast<float>(i));
    scene.context->spriteCalls.clear();
    return 0;
}
