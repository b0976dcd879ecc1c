#pragma once

#include "DataKeys.h"
#include "GameAppBase.h"
#include "GameLua.h"
#include "PhysicsObject.h"

#include "game/LuaResources.h"
#include "io/DataFolders.h"
#include "lang/Ptr.h"
#include "lua/LuaState.h"
#include "support/FakeContext.h"
#include "support/TempFolder.h"
#include "util/AES.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace test
{

/// Test keys, as config.lua would give them. Never print them.
inline const char* scriptKeyText()
{
    return "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
}
inline const char* saveKeyText()
{
    return "f0e1d2c3b4a5968778695a4b3c2d1e0ff0e1d2c3b4a5968778695a4b3c2d1e0f";
}

/// The 32 key bytes of a 64-digit text.
inline std::vector<uint8_t> keyBytes(const std::string& text)
{
    std::vector<uint8_t> key;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        key.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return key;
}

/// `text` encrypted as the game's data and save files are.
inline std::string encryptText(const std::vector<uint8_t>& key, const std::string& text)
{
    std::vector<uint8_t> plain(text.begin(), text.end());
    std::vector<uint8_t> cipher;
    util::AES(key, util::KEYLENGTH_FROM_KEY).encrypt(plain, cipher);
    return std::string(cipher.begin(), cipher.end());
}

/// The plain text of an encrypted file, or "<undecryptable>".
inline std::string decryptText(const std::vector<uint8_t>& key, const std::string& cipherText)
{
    std::vector<uint8_t> cipher(cipherText.begin(), cipherText.end());
    std::vector<uint8_t> plain;
    if (!util::AES(key, util::KEYLENGTH_FROM_KEY).decrypt(cipher, plain))
        return "<undecryptable>";
    return std::string(plain.begin(), plain.end());
}

/// The application GameLua needs, without the start-up of the real one.
class StandInApp : public GameAppBase
{
public:
    StandInApp() : GameAppBase(nullptr) {}
    void update(float, gfx::Context*, int) override {}
};

/// A real GameLua on a real interpreter and Box2D world, without a window
/// or GL: a FakeContext draws, a temporary folder is both the data folder
/// and the writable folder, and the data keys are the test keys.
class GameLuaHarness
{
public:
    /// Script functions that the native side calls; a test's script
    /// replaces what it needs.
    static const char* defaultScript()
    {
        return "function update(dt, dt2) end\n"
               "function applyForcesAtPhysicsStep() end\n"
               "function removeBlocks() end\n"
               "function clearLuaForceFunctions() end\n"
               "function calculatePlaytime() end\n"
               "function updateValues() end\n"
               "function createStartUpAssets() end\n"
               "function gamePaused() end\n"
               "function gameResumed() end\n";
    }

    GameLuaHarness() : context(new FakeContext(320, 240)), state(new lua::LuaState)
    {
        setDataKeys(scriptKeyText(), saveKeyText());
        io::setBundlePath(folder.getPath());
        io::setAppDataPath(folder.file("save"));
        writeFile(folder.file("save/.keep"), "");
    }

    ~GameLuaHarness()
    {
        destroy();
        io::setBundlePath(".");
        io::setAppDataPath(".");
        clearDataKeys();
    }

    GameLuaHarness(const GameLuaHarness&) = delete;
    GameLuaHarness& operator=(const GameLuaHarness&) = delete;

    /// Creates GameLua and runs the default script and then `script` in its
    /// table.
    GameLua& start(const std::string& script = std::string())
    {
        if (!resources)
            resources = new game::LuaResources(state.get(), context.get());
        game.reset(new GameLua(&app, resources, state.get(), context.get()));
        run(defaultScript());
        if (!script.empty())
            run(script);
        return *game;
    }

    void run(const std::string& code)
    {
        state->run(code.data(), static_cast<int>(code.size()), "test", game.get());
    }

    /// Destroys GameLua, which saves, and the resources.
    void destroy()
    {
        game.reset();
        resources = nullptr;
    }

    /// A file of the writable folder.
    std::string savePath(const std::string& name) const { return folder.file("save/" + name); }
    void writeSave(const std::string& name, const std::string& text)
    {
        writeFile(savePath(name), encryptText(keyBytes(saveKeyText()), text));
    }
    std::string readSave(const std::string& name) const
    {
        return decryptText(keyBytes(saveKeyText()), readFile(savePath(name)));
    }
    /// A data-folder file encrypted with the script key.
    void writeData(const std::string& name, const std::string& text)
    {
        writeFile(folder.file(name), encryptText(keyBytes(scriptKeyText()), text));
    }

    /// A dynamic (density > 0) or static circle with its table in
    /// objects.world; GameLua owns the record.
    PhysicsObject* addCircle(const std::string& name, float x, float y, float radius, float density)
    {
        PhysicsObject* object = makeObject(name, x, y, density);
        object->shape = 0;
        object->radius = radius;
        b2CircleShape circle;
        circle.m_radius = radius;
        attach(object, circle);
        return object;
    }

    PhysicsObject* addBox(const std::string& name, float x, float y, float width, float height, float density)
    {
        PhysicsObject* object = makeObject(name, x, y, density);
        object->shape = 1;
        object->width = width;
        object->height = height;
        b2PolygonShape box;
        box.SetAsBox(width * 0.5f, height * 0.5f);
        attach(object, box);
        return object;
    }

    TempFolder folder;
    lang::Ptr<FakeContext> context;
    lang::Ptr<lua::LuaState> state;
    StandInApp app;
    lang::Ptr<game::LuaResources> resources;
    std::unique_ptr<GameLua> game;

private:
    PhysicsObject* makeObject(const std::string& name, float x, float y, float density)
    {
        PhysicsObject* object = new PhysicsObject;
        object->name = name;
        object->colliderType = 0;
        object->density = density;
        object->world = game->getWorld();
        object->x = x;
        object->y = y;
        object->poses[0] = object->poses[1] = {x, y, 0.0f};
        object->collides = true;
        b2BodyDef def;
        def.position.Set(x, y);
        def.angularDamping = 1.0f;
        def.type = density != 0.0f ? b2_dynamicBody : b2_staticBody;
        object->body = game->getWorld()->CreateBody(&def);
        return object;
    }

    void attach(PhysicsObject* object, const b2Shape& shape)
    {
        b2FixtureDef def;
        def.shape = &shape;
        def.density = object->density;
        def.userData.pointer = PhysicsObject::userDataOf(object);
        object->body->CreateFixture(&def);
        lua::LuaTable table(state.get());
        table.set("name", object->name);
        table.set("x", object->x);
        table.set("y", object->y);
        lua::LuaTable objects = game->getTable("objects");
        if (!objects.isTable("world"))
            objects.set("world", lua::LuaTable(state.get()));
        objects.getTable("world").set(object->name, table);
        object->luaTable = table;
        game->addPhysicsObject(object);
    }
};

} // namespace test
