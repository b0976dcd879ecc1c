// A pyramid of 500 dynamic boxes on a static ground, stepped at 1/30 s:
// through the game (boxes made by createBox from Lua, each step run as the
// frame update runs it, GameLua as contact filter and listener, the
// per-step script callbacks present and empty) and on a raw b2World built
// from the same definitions without filter or listener. Each iteration
// builds its world outside the timing and times its first 300 steps; the
// reported time is the mean per step. Before any timing both worlds must
// give the same poses after 300 steps. A third scene puts the pyramid below
// a water surface and runs the frame update, timing the water step and
// b2World::Step of the same physics steps.
#include "DataKeys.h"
#include "GameAppBase.h"
#include "GameLua.h"
#include "PhysicsObject.h"

#include "game/LuaResources.h"
#include "io/DataFolders.h"
#include "lang/Ptr.h"
#include "lua/LuaState.h"
#include "support/FakeContext.h"
#include "util/SHA1.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

const int STEPS = 300;
const float STEP = GameLua::PHYSICS_STEP;

class BenchApp : public GameAppBase
{
public:
    BenchApp() : GameAppBase(nullptr) {}
    void update(float, gfx::Context*, int) override {}
};

/// One box of the pyramid: rows of 32 down to 8 boxes, 500 in all.
struct Box
{
    float x;
    float y;
};

std::vector<Box> pyramid()
{
    std::vector<Box> boxes;
    int row = 0;
    for (int count = 32; count >= 8; --count, ++row)
        for (int i = 0; i < count; ++i)
            boxes.push_back({-16.0f + static_cast<float>(row) * 0.5f + static_cast<float>(i) * 1.0f + 0.5f,
                             8.4f - static_cast<float>(row) * 1.2f});
    return boxes;
}

const float GROUND_Y = 10.0f;
const float FRICTION = 0.6f;
const float RESTITUTION = 0.0f;

const char* callbacks = "function update(dt, dt2) end\n"
                        "function applyForcesAtPhysicsStep() end\n"
                        "function removeBlocks() end\n"
                        "function clearLuaForceFunctions() end\n"
                        "function calculatePlaytime() end\n"
                        "objects.world = {}\n"
                        "objects.joints = {}\n";

/// The game's side: a GameLua whose objects a script made.
class GameScene
{
public:
    /// With `water`, the whole pyramid lies below the surface.
    explicit GameScene(bool water = false)
        : context(new test::FakeContext(800, 600)), state(new lua::LuaState),
          resources(new game::LuaResources(state.get(), context.get()))
    {
        context->log.recording = false;
        game.reset(new GameLua(&app, resources, state.get(), context.get()));
        run(callbacks);
        std::string script = "createBox('ground', '', 0, " + std::to_string(GROUND_Y) +
                             ", 80, 1, 0, 0.6, 0, true, false, 0)\n";
        char line[200];
        int i = 0;
        for (const Box& box : pyramid())
        {
            std::snprintf(line, sizeof line,
                          "createBox('box%03d', '', %.9g, %.9g, 1, 1, 1, 0.6, 0, true, false, 0)\n", i++,
                          static_cast<double>(box.x), static_cast<double>(box.y));
            script += line;
        }
        run(script);
        if (water)
            run("objects.waterLevel = 25 waterMaxBuoyancyDepth = 10 timeSinceLevelStart = 0 physicsToWorld = 20 "
                "deadBlocks = {} function playWaterSplash() end");
        game->setPhysicsEnabled(true);
        game->setLevelLimits(-1000, 1000);
    }

    /// One step as the frame update's loop runs it.
    void step()
    {
        game->call("applyForcesAtPhysicsStep");
        game->stepWorld(STEP);
        game->getWorld()->ClearForces();
        game->call("removeBlocks");
    }

    std::string poseHash() const
    {
        std::string bits;
        for (const auto& entry : game->getPhysicsObjects())
        {
            const b2Body* body = entry.second->body;
            float values[3] = {body->GetPosition().x, body->GetPosition().y, body->GetAngle()};
            bits.append(reinterpret_cast<const char*>(values), sizeof values);
        }
        return util::sha1(bits);
    }

private:
    BenchApp app;
    lang::Ptr<test::FakeContext> context;
    lang::Ptr<lua::LuaState> state;
    lang::Ptr<game::LuaResources> resources;

public:
    /// Destroyed before what it uses.
    std::unique_ptr<GameLua> game;

private:
    void run(const std::string& code)
    {
        state->run(code.data(), static_cast<int>(code.size()), "bench", game.get());
    }
};

class WaterScene : public GameScene
{
public:
    WaterScene() : GameScene(true) {}
};

/// The same bodies on a bare world, in the game's order (ground first).
class RawScene
{
public:
    RawScene() : world(b2Vec2(0.0f, 20.0f))
    {
        world.SetAllowSleeping(true);
        add(0.0f, GROUND_Y, 80.0f, 1.0f, 0.0f);
        for (const Box& box : pyramid())
            bodies.push_back(add(box.x, box.y, 1.0f, 1.0f, 1.0f));
    }

    void step() { world.Step(STEP, 10, 10); }

    /// In the game's name order: the boxes as they were made, then "ground".
    std::string poseHash() const
    {
        std::string bits;
        for (const b2Body* body : bodies)
        {
            float values[3] = {body->GetPosition().x, body->GetPosition().y, body->GetAngle()};
            bits.append(reinterpret_cast<const char*>(values), sizeof values);
        }
        float ground[3] = {0.0f, GROUND_Y, 0.0f};
        bits.append(reinterpret_cast<const char*>(ground), sizeof ground);
        return util::sha1(bits);
    }

    b2World world;
    std::vector<b2Body*> bodies;

private:
    b2Body* add(float x, float y, float width, float height, float density)
    {
        b2BodyDef def;
        def.position.Set(x, y);
        def.angularDamping = 1.0f;
        def.type = density != 0.0f ? b2_dynamicBody : b2_staticBody;
        b2Body* body = world.CreateBody(&def);
        b2PolygonShape shape;
        shape.SetAsBox(width * 0.5f, height * 0.5f);
        b2FixtureDef fixture;
        fixture.shape = &shape;
        fixture.density = density;
        fixture.friction = FRICTION;
        fixture.restitution = RESTITUTION;
        body->CreateFixture(&fixture);
        return body;
    }
};

/// Seconds per step summed over every timed run, for the closing ratio.
struct Totals
{
    double seconds = 0.0;
    long steps = 0;
    double mean() const { return steps > 0 ? seconds / static_cast<double>(steps) : 0.0; }
};
Totals gameTotals;
Totals rawTotals;
Totals updateTotals;
Totals waterStepTotals;
Totals waterWorldTotals;

template <class Scene, class Run> void timeSteps(benchmark::State& bench, Totals& totals, Run run)
{
    for (auto _ : bench)
    {
        std::unique_ptr<Scene> scene(new Scene);
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < STEPS; ++i)
            run(*scene);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        bench.SetIterationTime(seconds / STEPS);
        totals.seconds += seconds;
        totals.steps += STEPS;
        benchmark::DoNotOptimize(scene.get());
    }
}

void PhysicsStepThroughGame(benchmark::State& bench)
{
    timeSteps<GameScene>(bench, gameTotals, [](GameScene& scene) { scene.step(); });
}

void PhysicsStepRawBox2D(benchmark::State& bench)
{
    timeSteps<RawScene>(bench, rawTotals, [](RawScene& scene) { scene.step(); });
}

/// A whole frame update of 1/30 s: one step, the poses, the export of the
/// 500 objects to their tables and the script's update.
void GameUpdateWithExport(benchmark::State& bench)
{
    timeSteps<GameScene>(bench, updateTotals, [](GameScene& scene) { scene.game->update(STEP); });
}

/// Frame updates of 1/30 s with the pyramid in water; the game sums the time
/// of the water step and of b2World::Step per physics step.
void WaterUpdate(benchmark::State& bench)
{
    for (auto _ : bench)
    {
        std::unique_ptr<WaterScene> scene(new WaterScene);
        scene->game->setStepTiming(true);
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < STEPS; ++i)
            scene->game->update(STEP);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        bench.SetIterationTime(seconds / STEPS);
        const GameLua::StepTimes& times = scene->game->getStepTimes();
        waterStepTotals.seconds += times.waterSeconds;
        waterStepTotals.steps += times.steps;
        waterWorldTotals.seconds += times.worldSeconds;
        waterWorldTotals.steps += times.steps;
    }
}

BENCHMARK(PhysicsStepThroughGame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);
BENCHMARK(PhysicsStepRawBox2D)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);
BENCHMARK(GameUpdateWithExport)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);
BENCHMARK(WaterUpdate)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);

/// Both worlds must move alike before their times mean anything.
bool sameScene()
{
    GameScene game;
    RawScene raw;
    for (int i = 0; i < STEPS; ++i)
    {
        game.step();
        raw.step();
    }
    std::string gameHash = game.poseHash();
    std::string rawHash = raw.poseHash();
    std::printf("pose hash after %d steps: game %s, raw %s\n", STEPS, gameHash.c_str(), rawHash.c_str());
    return gameHash == rawHash;
}

} // namespace

int main(int argc, char** argv)
{
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "tarvolo_physics_bench";
    std::filesystem::create_directories(folder);
    io::setAppDataPath(folder.string());
    // Benchmark-only keys; nothing is saved that matters.
    setDataKeys(std::string(64, '1'), std::string(64, '2'));

    int result = 0;
    if (!sameScene())
    {
        std::printf("the game's world and the raw world differ: no timing\n");
        result = 1;
    }
    else
    {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        if (gameTotals.steps > 0 && rawTotals.steps > 0)
            std::printf("mean step: game %.1f us, raw %.1f us, ratio %.3f (goal: at most 1.1)\n",
                        gameTotals.mean() * 1e6, rawTotals.mean() * 1e6,
                        gameTotals.mean() / rawTotals.mean());
        if (waterStepTotals.steps > 0 && waterWorldTotals.seconds > 0.0)
            std::printf("in water, per physics step: water step %.1f us, b2World::Step %.1f us, ratio %.3f "
                        "(goal: at most 0.5)\n",
                        waterStepTotals.mean() * 1e6, waterWorldTotals.mean() * 1e6,
                        waterStepTotals.seconds / waterWorldTotals.seconds);
        if (updateTotals.steps > 0)
            std::printf("mean 1/30 s frame update with the export of 500 objects: %.1f us\n",
                        updateTotals.mean() * 1e6);
    }
    clearDataKeys();
    std::filesystem::remove_all(folder);
    return result;
}
