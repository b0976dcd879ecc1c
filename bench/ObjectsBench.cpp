// Object drawing: drawGameNative over 500 objects of one sheet (450 plain,
// 50 static textured) against a plain loop of the same sprite draws with the
// same rotation and origin changes plus the same masked quads and one flush,
// both on the fake context with recording off; and one update and draw of
// the three particle lists at 125 particles each.
#include "DataKeys.h"
#include "GameAppBase.h"
#include "GameLua.h"
#include "MaskedImage.h"
#include "Particles.h"

#include "game/LuaResources.h"
#include "game/Sprite.h"
#include "game/SpriteSheet.h"
#include "gfx/Image.h"
#include "gfx/RenderState.h"
#include "io/DataFolders.h"
#include "lang/Ptr.h"
#include "lua/LuaState.h"
#include "support/FakeContext.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The same do-nothing app as the physics benchmark, giving GameLua an owner without any app work
// per frame.
class BenchApp : public GameAppBase
{
public:
    BenchApp() : GameAppBase(nullptr) {}
    void update(float, gfx::Context*, int) override {}
};

// Besides the empty hooks, the script makes objects.world and a particle type "p" over sprites S0
// to S2, which ParticlesUpdateAndDraw125Each names in its addParticles calls.
const char* script = "function update(dt, dt2) end\n"
                     "function applyForcesAtPhysicsStep() end\n"
                     "function removeBlocks() end\n"
                     "function clearLuaForceFunctions() end\n"
                     "function calculatePlaytime() end\n"
                     "objects.world = {}\n"
                     "particleTable = { particles = { p = { sprites = {'S0', 'S1', 'S2'}, lifeTime = 1e9,\n"
                     "  minAngleVel = -1, maxAngleVel = 1, minScaleBegin = 0.5, maxScaleBegin = 1.5,\n"
                     "  minScaleEnd = 0.5, maxScaleEnd = 1.5, emitter_box = {} } } }\n"
                     "g_menu_particle_scale = 1\n";

// What drawLoop needs per object: the sprite, the position in world units, the angle GameLua
// stores and whether the object is textured.
struct Placed
{
    game::Sprite* sprite;
    float x, y, angle;
    bool textured;
};

/// A GameLua with 500 objects of one sheet on an 800 x 600 fake context.
class Scene
{
public:
    // The order matters: the data folder and keys come before GameLua, and the sheet is registered
    // as "objs" before GameLua and the script, so createBox and setTexture can find sprites and
    // the sheet by name.
    Scene() : folder(std::filesystem::temp_directory_path() / "tarvolo_objects_bench")
    {
        std::filesystem::create_directories(folder);
        io::setAppDataPath(folder.string());
        // Benchmark-only keys; nothing is saved that matters.
        setDataKeys(std::string(64, '1'), std::string(64, '2'));
        context = new test::FakeContext(800, 600);
        context->log.recording = false;
        state = new lua::LuaState;
        resources = new game::LuaResources(state.get(), context.get());
        lang::Ptr<game::SpriteSheet> sheet(new game::SpriteSheet(
            lang::Ptr<gfx::Image>(context->createImage(256, 256, 0, gfx::SurfaceFormat::A8R8G8B8, 0))));
        // Eight 40 x 24 sprites with pivot (20, 12), four per row 64 apart and two rows 32 apart:
        // S5 lies at (64, 32).
        for (int i = 0; i < 8; ++i)
            sheet->addSprite("S" + std::to_string(i), (i % 4) * 64, (i / 4) * 32, 40, 24, 20, 12);
        resources->getResources()->addSpriteSheet("objs", sheet.get());
        game.reset(new GameLua(&app, resources, state.get(), context.get()));
        run(script);
        // Every tenth object (i % 10 == 0, 50 in all) is textured, odd i are moving (250) and the
        // rest are static plain (200). A multiple of 10 is even, so no textured object moves.
        for (int i = 0; i < 500; ++i)
        {
            const std::string name = "o" + std::to_string(1000 + i);
            const bool textured = i % 10 == 0;
            const bool moving = !textured && i % 2 == 1;
            // 25 objects per row, 1.5 apart across and 1.4 apart down: i = 26 sits at (2.5, 2.4).
            const float x = 1.0f + static_cast<float>(i % 25) * 1.5f;
            const float y = 1.0f + static_cast<float>(i / 25) * 1.4f;
            const std::string spriteName = "S" + std::to_string(i % 8);
            run("createBox('" + name + "', '" + spriteName + "', " + std::to_string(x) + ", " + std::to_string(y) +
                ", 1, 1, " + (moving ? "1" : "0") + ", 0.5, 0, true, false, 0)");
            // Angles cycle 0, 0.1, ... 0.6 with i % 7.
            const float angle = static_cast<float>(i % 7) * 0.1f;
            run("setRotation('" + name + "', " + std::to_string(angle) + ")");
            if (textured)
                run("setTexture('" + name + "', 'objs')");
            // The angle is read back from the game, so drawLoop rotates by what GameLua stored
            // rather than the value passed to setRotation.
            placed.push_back({resources->getResources()->getSprite(spriteName), x, y,
                              game->getAngle(name), textured});
        }
        texture = sheet->getImage();
        masked = new MaskedImage(context.get());
    }

    ~Scene()
    {
        // Teardown runs against the setup order: the game goes before the resources, then the keys
        // and the folder.
        game.reset();
        resources = nullptr;
        clearDataKeys();
        std::filesystem::remove_all(folder);
    }

    void run(const std::string& code) { state->run(code.data(), static_cast<int>(code.size()), "bench", game.get()); }

    void drawNative()
    {
        game->drawGameNative();
        // Drops the fake context's recorded draws so its memory stays flat across iterations.
        context->spriteCalls.clear();
    }

    /// The same draws without the passes: pass 1 (static plain and masked),
    /// the flush, pass 2 (moving), in name order as drawGameNative has them.
    void drawLoop()
    {
        // Translation and scale are set once; rotation and origin change per sprite, with the
        // origin at the sprite's pivot.
        gfx::RenderState& s = context->getRenderState();
        s.setTranslation(float2(0.0f, 0.0f));
        s.setScale(float2(1.0f, 1.0f));
        for (const Placed& p : placed)
        {
            s.setRotation(p.angle);
            s.setOrigin(float2(static_cast<float>(p.sprite->getPivotX()), static_cast<float>(p.sprite->getPivotY())));
            if (p.textured)
                masked->draw(p.x * 20.0f, p.y * 20.0f, texture.get(), p.sprite);
            else
                p.sprite->draw(context.get(), p.x * 20.0f, p.y * 20.0f, gfx::Alignment(3, 4));
        }
        // One flush after every sprite, as in drawGameNative between its passes.
        masked->flush();
        context->spriteCalls.clear();
    }

    std::filesystem::path folder;
    lang::Ptr<test::FakeContext> context;
    lang::Ptr<lua::LuaState> state;
    lang::Ptr<game::LuaResources> resources;
    BenchApp app;
    std::unique_ptr<GameLua> game;
    std::vector<Placed> placed;
    lang::Ptr<gfx::Image> texture;
    lang::Ptr<MaskedImage> masked;
};

void ObjectsDrawGameNative(benchmark::State& bench)
{
    Scene scene;
    for (auto _ : bench)
        scene.drawNative();
    // 500 objects per frame.
    bench.SetItemsProcessed(bench.iterations() * 500);
}

void ObjectsPlainLoop(benchmark::State& bench)
{
    Scene scene;
    for (auto _ : bench)
        scene.drawLoop();
    bench.SetItemsProcessed(bench.iterations() * 500);
}

// Both in one run, alternating, so the ratio compares like with like on a
// shared machine.
void ObjectsNativeOverLoopRatio(benchmark::State& bench)
{
    Scene scene;
    using Clock = std::chrono::steady_clock;
    // Each iteration times native then loop back to back, so both see the same machine load.
    Clock::duration native{}, loop{};
    for (auto _ : bench)
    {
        const Clock::time_point t0 = Clock::now();
        scene.drawNative();
        const Clock::time_point t1 = Clock::now();
        scene.drawLoop();
        loop += Clock::now() - t1;
        native += t1 - t0;
    }
    const double n = static_cast<double>(bench.iterations());
    const double nativeUs = std::chrono::duration<double, std::micro>(native).count() / n;
    const double loopUs = std::chrono::duration<double, std::micro>(loop).count() / n;
    bench.counters["native_us_per_frame"] = nativeUs;
    bench.counters["loop_us_per_frame"] = loopUs;
    // Below 1 means drawGameNative beats the plain loop, e.g. 150 us over 200 us gives 0.75.
    bench.counters["ratio"] = nativeUs / loopUs;
}

void ParticlesUpdateAndDraw125Each(benchmark::State& bench)
{
    Scene scene;
    Particles& particles = *scene.game->getParticles();
    // Two lists of 125 that differ only in the last flag, matching the update and draw calls made
    // with false and with true.
    particles.addParticles("p", 125, 300, -200, 400, 300, 0.2f, true, false);
    particles.addParticles("p", 125, 400, 300, 600, 400, 0.2f, true, true);
    for (int i = 0; i < 125; ++i)
        particles.addLevelParticles("p", 1, 300, -200, 400, 300, 0.2f, true);
    for (auto _ : bench)
    {
        particles.update(1.0f / 60.0f, false);
        particles.updateLevel(1.0f / 60.0f);
        particles.update(1.0f / 60.0f, true);
        particles.draw(scene.context.get(), false);
        particles.drawLevel(scene.context.get(), 0);
        particles.draw(scene.context.get(), true);
        scene.context->spriteCalls.clear();
    }
    // 125 particles in each of three lists: 375 per frame.
    bench.SetItemsProcessed(bench.iterations() * 375);
}

BENCHMARK(ObjectsDrawGameNative)->Unit(benchmark::kMicrosecond);
BENCHMARK(ObjectsPlainLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(ObjectsNativeOverLoopRatio)->Unit(benchmark::kMicrosecond);
BENCHMARK(ParticlesUpdateAndDraw125Each)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
