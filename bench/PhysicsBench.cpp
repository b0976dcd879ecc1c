// A pyramid of 500 dynamic boxes on a static ground, stepped at 1/30 s:
// through the game (boxes made by createBox from Lua, GameLua as contact
// filter and listener, the script callbacks present and empty) and on a raw
// b2World built from the same definitions without filter or listener.
// Sleeping is off in both, so all 500 bodies stay awake. Box2D cannot copy
// a world's state, so the two worlds are stepped in lockstep, one step each
// in turn with the first side alternating, and must hold the same poses
// after every round: each side is timed on the same world state. A round's
// ratio is the game's time over the raw time of its steps; the medians over
// the rounds are printed, with each side's page faults per step after the
// first round (a step that allocates large blocks afresh takes pages from
// the kernel each time). A third scene puts the pyramid below a water
// surface and runs the frame update, timing the water step and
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
#include "support/PageFaults.h"
#include "util/SHA1.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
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

    int awakeBodies() const
    {
        int awake = 0;
        for (const b2Body* body = game->getWorld()->GetBodyList(); body != nullptr; body = body->GetNext())
            awake += body->GetType() == b2_dynamicBody && body->IsAwake() ? 1 : 0;
        return awake;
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
        // Every body stays awake for the comparison.
        world.SetAllowSleeping(false);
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

const int ROUNDS = 25;
const int STEPS_PER_ROUND = 12;

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

/// Times `gameStep` on a new game scene against a raw step of a new raw
/// world in lockstep rounds and prints the medians and each side's page
/// faults per step, read outside the timed spans; false when the worlds part
/// or a body sleeps.
template <class GameStep> bool compare(const char* what, double goal, GameStep gameStep)
{
    GameScene game;
    RawScene raw;
    // As the raw world: every body stays awake.
    game.game->getWorld()->SetAllowSleeping(false);
    std::vector<double> gameTimes;
    std::vector<double> rawTimes;
    std::vector<double> ratios;
    long gameFaults = 0;
    long rawFaults = 0;
    for (int round = 0; round < ROUNDS; ++round)
    {
        double gameSeconds = 0.0;
        double rawSeconds = 0.0;
        for (int i = 0; i < STEPS_PER_ROUND; ++i)
        {
            for (int turn = 0; turn < 2; ++turn)
            {
                long faults = test::pageFaults();
                auto start = std::chrono::steady_clock::now();
                if ((turn + round + i) % 2 == 0)
                {
                    gameStep(game);
                    gameSeconds += seconds(start);
                    gameFaults += test::pageFaults() - faults;
                }
                else
                {
                    raw.step();
                    rawSeconds += seconds(start);
                    rawFaults += test::pageFaults() - faults;
                }
            }
        }
        if (game.poseHash() != raw.poseHash() || game.awakeBodies() != static_cast<int>(raw.bodies.size()))
        {
            std::printf("%s: the game's world and the raw world parted or slept in round %d: no timing\n",
                        what, round + 1);
            return false;
        }
        gameTimes.push_back(gameSeconds / STEPS_PER_ROUND);
        rawTimes.push_back(rawSeconds / STEPS_PER_ROUND);
        ratios.push_back(gameSeconds / rawSeconds);
        // The first round forms the contacts and fills the allocators.
        if (round == 0)
            gameFaults = rawFaults = 0;
    }
    const double steps = (ROUNDS - 1) * STEPS_PER_ROUND;
    std::printf("%s: game %.1f us, raw %.1f us, ratio %.3f (goal: at most %.2f); page faults per step: "
                "game %.2f, raw %.2f (goal: under 1)\n",
                what, median(gameTimes) * 1e6, median(rawTimes) * 1e6, median(ratios), goal,
                static_cast<double>(gameFaults) / steps, static_cast<double>(rawFaults) / steps);
    return true;
}

Totals waterStepTotals;
Totals waterWorldTotals;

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
        bench.SetIterationTime(seconds(start) / STEPS);
        const GameLua::StepTimes& times = scene->game->getStepTimes();
        waterStepTotals.seconds += times.waterSeconds;
        waterStepTotals.steps += times.steps;
        waterWorldTotals.seconds += times.worldSeconds;
        waterWorldTotals.steps += times.steps;
    }
}

BENCHMARK(WaterUpdate)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "tarvolo_physics_bench";
    std::filesystem::create_directories(folder);
    io::setAppDataPath(folder.string());
    // Benchmark-only keys; nothing is saved that matters.
    setDataKeys(std::string(64, '1'), std::string(64, '2'));

    int result = 0;
    // The script callbacks around each step are empty.
    if (!compare("physics step", 1.05, [](GameScene& scene) { scene.step(); }))
        result = 1;
    // One step, the export of the 500 awake objects and the script's update.
    if (!compare("frame update", 1.15, [](GameScene& scene) { scene.game->update(STEP); }))
        result = 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (waterStepTotals.steps > 0 && waterWorldTotals.seconds > 0.0)
        std::printf("in water, per physics step: water step %.1f us, b2World::Step %.1f us, ratio %.3f "
                    "(goal: at most 0.5)\n",
                    waterStepTotals.mean() * 1e6, waterWorldTotals.mean() * 1e6,
                    waterStepTotals.seconds / waterWorldTotals.seconds);
    clearDataKeys();
    std::filesystem::remove_all(folder);
    return result;
}
