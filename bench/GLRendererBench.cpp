// Sprites through both renderer libraries as the game draws them: a hidden
// window, the library loaded with dlopen and its createContext, and per frame
// 10,000 on-screen drawRegion sprites through the batcher, then present.
// The OpenGL 2.0 library runs first; its context and window go before the
// fixed-function library makes its own, since each library draws into the
// OpenGL context current when it made its own. The fixed-function runs report
// "gl1_per_gl", their real time per frame over the OpenGL 2.0 library's in
// the same scene, and "gl1_per_gl_cpu" the same for CPU time. "frame_ms" is
// the real time per frame; "sprite" the CPU time per sprite.
// Run under xvfb-run -a. The working folder becomes the source tree, so the
// shader folder is the relative "data/shaders/gl" whatever folder the
// benchmark starts in.
//
// Scenes: one 256 x 256 sheet (one draw call per frame), and two sheets
// alternating in runs of 100 sprites (100 draw calls). Time per frame is the
// benchmark's time; "sprite" is the CPU time per sprite.

#include "gfx/Context.h"
#include "gfx/Image.h"
#include "gfx/RenderStatistics.h"
#include "gfx/gl/GLAttributes.h"
#include "lang/Ptr.h"

#include <benchmark/benchmark.h>

#include <SDL.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <time.h>
#include <vector>

namespace
{

const int WIDTH = 1024;
const int HEIGHT = 768;
const int SPRITES = 10000;

using CreateContextFunction = gfx::Context* (*)(int, int, int, void*, void*);

enum Library
{
    GL2,
    GL1
};
const char* const LIBRARY_FILES[2] = {GFXGL_LIBRARY, GFXGL1_LIBRARY};

struct Renderer
{
    ~Renderer()
    {
        sheets[0] = nullptr;
        sheets[1] = nullptr;
        context = nullptr;
        if (window)
            SDL_DestroyWindow(window);
    }
    SDL_Window* window = nullptr;
    lang::Ptr<gfx::Context> context;
    lang::Ptr<gfx::Image> sheets[2];
    const char* error = nullptr;
};

// Real and CPU seconds per frame of the OpenGL 2.0 library, per scene.
double glSecondsPerFrame[2] = {0.0, 0.0};
double glCPUSecondsPerFrame[2] = {0.0, 0.0};

// CPU time of this thread only, as the benchmark's CPU column: the driver's
// own threads are left out.
double threadCPUSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

lang::Ptr<gfx::Image> makeSheet(gfx::Context& context, uint8_t tint)
{
    std::vector<uint8_t> pixels(256 * 256 * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>((i * 7) ^ tint);
    lang::Ptr<gfx::Image> image(context.createImage(256, 256, 0, gfx::SurfaceFormat::B8G8R8, 0));
    image->setData(0, 0, pixels.data(), 256 * 3, 0, 256, 256, gfx::SurfaceFormat::B8G8R8);
    return image;
}

void makeRenderer(Renderer& made, Library which)
{
    std::filesystem::current_path(TARVOLO_SOURCE_DIR);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0 || !gfx::gl::requestGLAttributes())
    {
        made.error = "no display (run under xvfb-run -a)";
        return;
    }
    made.window = SDL_CreateWindow("gfxgl_bench", 0, 0, WIDTH, HEIGHT, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    // Never unloaded: its static objects go at exit.
    void* library = dlopen(LIBRARY_FILES[which], RTLD_NOW | RTLD_LOCAL);
    void* symbol = library ? dlsym(library, "createContext") : nullptr;
    if (made.window == nullptr || symbol == nullptr)
    {
        made.error = "no window or no renderer library";
        return;
    }
    const CreateContextFunction create = reinterpret_cast<CreateContextFunction>(symbol);
    made.context = create(WIDTH, HEIGHT, 0, made.window, made.window);
    if (!made.context)
    {
        made.error = "createContext failed";
        return;
    }
    made.context->setShaderPath("data/shaders/gl");
    made.sheets[0] = makeSheet(*made.context, 0);
    made.sheets[1] = makeSheet(*made.context, 0x55);
}

// The library's renderer; the other library's goes first.
Renderer& renderer(Library which)
{
    static std::unique_ptr<Renderer> renderers[2];
    if (!renderers[which])
    {
        renderers[1 - which].reset();
        renderers[which].reset(new Renderer());
        makeRenderer(*renderers[which], which);
    }
    return *renderers[which];
}

void drawFrames(benchmark::State& state, Library which, int run)
{
    Renderer& r = renderer(which);
    if (r.error != nullptr)
    {
        state.SkipWithError(r.error);
        return;
    }
    gfx::Context& context = *r.context;
    int32_t drawCalls = 0;
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    const double cpuStart = threadCPUSeconds();
    for (auto _ : state)
    {
        context.statistics.reset();
        context.clear(0xFF000000, true, true, false);
        for (int i = 0; i < SPRITES; ++i)
        {
            gfx::Image* sheet = r.sheets[run > 0 ? (i / run) % 2 : 0].get();
            const float x = static_cast<float>((i * 37) % (WIDTH - 32));
            const float y = static_cast<float>((i * 91) % (HEIGHT - 32));
            sheet->drawRegion(&context, x, y, (i % 8) * 32, (i / 8 % 8) * 32, 32, 32, 32, 32);
        }
        context.present();
        drawCalls = context.statistics.get(gfx::RenderStatistics::DRAW_CALLS);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpuSeconds = threadCPUSeconds() - cpuStart;
    const double frames = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1.0;
    const int scene = run > 0 ? 1 : 0;
    state.counters["frame_ms"] = seconds / frames * 1000.0;
    if (which == GL2)
    {
        glSecondsPerFrame[scene] = seconds / frames;
        glCPUSecondsPerFrame[scene] = cpuSeconds / frames;
    }
    else if (glSecondsPerFrame[scene] > 0.0 && glCPUSecondsPerFrame[scene] > 0.0)
    {
        state.counters["gl1_per_gl"] = seconds / frames / glSecondsPerFrame[scene];
        state.counters["gl1_per_gl_cpu"] = cpuSeconds / frames / glCPUSecondsPerFrame[scene];
    }
    state.counters["draw_calls"] = drawCalls;
    state.counters["sprite"] = benchmark::Counter(static_cast<double>(SPRITES) * state.iterations(),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SpritesOneSheet(benchmark::State& state, Library which)
{
    drawFrames(state, which, 0);
}

void BM_SpritesTwoSheetsInRunsOf100(benchmark::State& state, Library which)
{
    drawFrames(state, which, 100);
}

// In this order: each library's renderer replaces the other's once.
BENCHMARK_CAPTURE(BM_SpritesOneSheet, gl, GL2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpritesTwoSheetsInRunsOf100, gl, GL2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpritesOneSheet, gl1, GL1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpritesTwoSheetsInRunsOf100, gl1, GL1)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
