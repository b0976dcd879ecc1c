// The frame update over a busy physics scene: 500 awake boxes falling onto
// a ground and onto each other, one frame of 1/60 s per iteration.
#include "DataKeys.h"
#include "GameAppBase.h"
#include "GameLua.h"
#include "PhysicsObject.h"

#include "game/LuaResources.h"
#include "io/DataFolders.h"
#include "lang/Ptr.h"
#include "lua/LuaState.h"
#include "support/FakeContext.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <filesystem>
#include <memory>
#include <string>

namespace
{

// A GameAppBase built with nullptr whose update does nothing, so GameLua has an app to refer to
// without any app work per frame.
class BenchApp : public GameAppBase
{
public:
    BenchApp() : GameAppBase(nullptr) {}
    void update(float, gfx::Context*, int) override {}
};

// Empty Lua functions under the hook names, so a call into any of them from the update costs only
// the call itself.
const char* script = "function update(dt, dt2) end\n"
                     "function applyForcesAtPhysicsStep() end\n"
                     "function removeBlocks() end\n"
                     "function clearLuaForceFunctions() end\n"
                     "function calculatePlaytime() end\n";

// Adds one 1 x 1 dynamic box (half extents 0.5, density 1, friction 0.5, angular damping 1) at (x,
// y). Its fixture's user data points back to the object, and its Lua table is entered in
// worldTable under the object's name before the game takes the object.
PhysicsObject* addBox(GameLua& game, lua::LuaState* state, lua::LuaTable& worldTable, int i, float x, float y)
{
    PhysicsObject* object = new PhysicsObject;
    object->name = "box" + std::to_string(i);
    object->colliderType = 0;
    object->shape = 1;
    object->width = object->height = 1.0f;
    object->density = 1.0f;
    object->world = game.getWorld();
    object->x = x;
    object->y = y;
    // Both poses start at the spawn point with angle 0.
    object->poses[0] = object->poses[1] = {x, y, 0.0f};
    b2BodyDef def;
    def.position.Set(x, y);
    def.angularDamping = 1.0f;
    def.type = b2_dynamicBody;
    object->body = game.getWorld()->CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    b2FixtureDef fixture;
    fixture.shape = &box;
    fixture.density = 1.0f;
    fixture.friction = 0.5f;
    fixture.userData.pointer = PhysicsObject::userDataOf(object);
    object->body->CreateFixture(&fixture);
    // The one table is both stored in worldTable and kept as the object's luaTable.
    lua::LuaTable table(state);
    table.set("name", object->name);
    worldTable.set(object->name, table);
    object->luaTable = table;
    game.addPhysicsObject(object);
    return object;
}

void GameLuaUpdate500Boxes(benchmark::State& bench)
{
    // A fixed folder name; create_directories does not fail when the folder is left over from an
    // earlier run.
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "tarvolo_game_bench";
    std::filesystem::create_directories(folder);
    io::setAppDataPath(folder.string());
    // Benchmark-only keys; nothing is saved that matters.
    setDataKeys(std::string(64, '1'), std::string(64, '2'));
    lang::Ptr<test::FakeContext> context(new test::FakeContext(800, 600));
    context->log.recording = false;
    lang::Ptr<lua::LuaState> state(new lua::LuaState);
    BenchApp app;
    {
        lang::Ptr<game::LuaResources> resources(new game::LuaResources(state.get(), context.get()));
        std::unique_ptr<GameLua> game(new GameLua(&app, resources, state.get(), context.get()));
        state->run(script, static_cast<int>(std::char_traits<char>::length(script)), "bench", game.get());
        // With sleeping off, all 500 bodies stay awake every step, so the cost per frame does not
        // fall as the pile settles.
        game->getWorld()->SetAllowSleeping(false);
        game->setPhysicsEnabled(true);
        game->setLevelLimits(-1000, 1000);
        lua::LuaTable worldTable(state.get());
        game->getTable("objects").set("world", worldTable);

        b2BodyDef groundDef;
        // A static body (the default type) centred at y = 30, 200 wide and 2 high, so its faces
        // lie at y = 29 and y = 31.
        groundDef.position.Set(0.0f, 30.0f);
        b2Body* ground = game->getWorld()->CreateBody(&groundDef);
        b2PolygonShape groundShape;
        groundShape.SetAsBox(100.0f, 1.0f);
        ground->CreateFixture(&groundShape, 0.0f);
        // A grid of 25 columns by 20 rows: x runs from -30 to 30 in steps of 2.5, y from 0 to 22.8
        // in steps of 1.2, which leaves 0.2 between box faces in a column.
        for (int i = 0; i < 500; ++i)
            addBox(*game, state.get(), worldTable, i, -30.0f + static_cast<float>(i % 25) * 2.5f,
                   static_cast<float>(i / 25) * 1.2f);

        for (auto _ : bench)
            game->update(1.0f / 60.0f);
        // One item per iteration, that is one 1/60 s frame.
        bench.SetItemsProcessed(bench.iterations());
    }
    std::filesystem::remove_all(folder);
    clearDataKeys();
}

BENCHMARK(GameLuaUpdate500Boxes)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
