// Sprites through the OpenGL 2.0 library as the game draws them: a hidden
// window, the library loaded with dlopen and its createContext, and per frame
// 10,000 on-screen drawRegion sprites through the batcher, then present.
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

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace
{

const int WIDTH = 1024;
const int HEIGHT = 768;
const int SPRITES = 10000;

using CreateContextFunction = gfx::Context* (*)(int, int, int, void*, void*);

struct Renderer
{
    SDL_Window* window = nullptr;
    lang::Ptr<gfx::Context> context;
    lang::Ptr<gfx::Image> sheets[2];
    const char* error = nullptr;
};

lang::Ptr<gfx::Image> makeSheet(gfx::Context& context, uint8_t tint)
{
    std::vector<uint8_t> pixels(256 * 256 * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>((i * 7) ^ tint);
    lang::Ptr<gfx::Image> image(context.createImage(256, 256, 0, gfx::SurfaceFormat::B8G8R8, 0));
    image->setData(0, 0, pixels.data(), 256 * 3, 0, 256, 256, gfx::SurfaceFormat::B8G8R8);
    return image;
}

Renderer& renderer()
{
    static Renderer r = []
    {
        Renderer made;
        std::filesystem::current_path(TARVOLO_SOURCE_DIR);
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        if (SDL_Init(SDL_INIT_VIDEO) != 0 || !gfx::gl::requestGLAttributes())
        {
            made.error = "no display (run under xvfb-run -a)";
            return made;
        }
        made.window =
            SDL_CreateWindow("gfxgl_bench", 0, 0, WIDTH, HEIGHT, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        void* library = dlopen(GFXGL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        void* symbol = library ? dlsym(library, "createContext") : nullptr;
        if (made.window == nullptr || symbol == nullptr)
        {
            made.error = "no window or no gfxgl-md.so";
            return made;
        }
        const CreateContextFunction create = reinterpret_cast<CreateContextFunction>(symbol);
        made.context = create(WIDTH, HEIGHT, 0, made.window, made.window);
        if (!made.context)
        {
            made.error = "createContext failed";
            return made;
        }
        made.context->setShaderPath("data/shaders/gl");
        made.sheets[0] = makeSheet(*made.context, 0);
        made.sheets[1] = makeSheet(*made.context, 0x55);
        return made;
    }();
    return r;
}

void drawFrames(benchmark::State& state, int run)
{
    Renderer& r = renderer();
    if (r.error != nullptr)
    {
        state.SkipWithError(r.error);
        return;
    }
    gfx::Context& context = *r.context;
    int32_t drawCalls = 0;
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
    state.counters["draw_calls"] = drawCalls;
    state.counters["sprite"] = benchmark::Counter(static_cast<double>(SPRITES) * state.iterations(),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SpritesOneSheet(benchmark::State& state)
{
    drawFrames(state, 0);
}
BENCHMARK(BM_SpritesOneSheet)->Unit(benchmark::kMillisecond);

void BM_SpritesTwoSheetsInRunsOf100(benchmark::State& state)
{
    drawFrames(state, 100);
}
BENCHMARK(BM_SpritesTwoSheetsInRunsOf100)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
