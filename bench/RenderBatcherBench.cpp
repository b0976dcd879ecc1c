// Cost of the render batcher per sprite, over the recording fake context
// with its recording off, so what is measured is the batcher and the
// pooled primitive's vertex copy, not a graphics driver.

#include "gfx/Image.h"
#include "gfx/RenderBatcher.h"
#include "gfx/Shader.h"
#include "gfx/SurfaceFormat.h"
#include "support/FakeContext.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{

struct Scene
{
    lang::Ptr<test::FakeContext> context;
    lang::Ptr<gfx::Shader> shader;
    lang::Ptr<gfx::Image> images[2];
    std::vector<float3> corners;
    float2 coords[4];
    float4 colours[4];

    explicit Scene(int sprites) : context(new test::FakeContext(800, 600))
    {
        context->log.recording = false;
        shader = context->createShader("sprite", 0);
        for (lang::Ptr<gfx::Image>& image : images)
            image = context->createImage(64, 64, 0, gfx::SurfaceFormat::A8R8G8B8, 0);
        // Each sprite its own corners, as a scene's sprites have.
        for (int i = 0; i < sprites; ++i)
        {
            const float x = static_cast<float>(i % 40) / 20 - 1, y = static_cast<float>(i / 40 % 30) / 15 - 1;
            corners.push_back(float3(x, y, 0.001f));
            corners.push_back(float3(x + 0.05f, y, 0.001f));
            corners.push_back(float3(x, y + 0.05f, 0.001f));
            corners.push_back(float3(x + 0.05f, y + 0.05f, 0.001f));
        }
        for (int i = 0; i < 4; ++i)
        {
            coords[i] = float2(static_cast<float>(i & 1), static_cast<float>(i >> 1));
            colours[i] = float4(255, 128, 64, 255);
        }
    }

    gfx::RenderBatcher& batcher() { return *context->getBatcher(); }
};

void reportPerSprite(benchmark::State& state, int sprites)
{
    const double total = static_cast<double>(state.iterations()) * sprites;
    state.SetItemsProcessed(static_cast<int64_t>(total));
    // Inverted rate: CPU seconds per sprite, printed with its SI prefix.
    state.counters["per_sprite"] =
        benchmark::Counter(total, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The common case: sprites of one sheet, one batch, then the draw.
void spritesOneImage(benchmark::State& state)
{
    const int sprites = static_cast<int>(state.range(0));
    Scene scene(sprites);
    gfx::RenderBatcher& batcher = scene.batcher();
    for (auto _ : state)
    {
        for (int i = 0; i < sprites; ++i)
            batcher.add(gfx::RenderBatcher::KIND_SPRITES, scene.shader.get(), &scene.corners[i * 4],
                        scene.coords, nullptr, scene.images[0].get());
        batcher.flush();
    }
    reportPerSprite(state, sprites);
}
BENCHMARK(spritesOneImage)->ArgName("sprites")->Arg(1)->Arg(16)->Arg(256)->Arg(4096);

// Adding alone: the batch is dropped instead of drawn.
void spritesAddOnly(benchmark::State& state)
{
    const int sprites = static_cast<int>(state.range(0));
    Scene scene(sprites);
    gfx::RenderBatcher& batcher = scene.batcher();
    for (auto _ : state)
    {
        for (int i = 0; i < sprites; ++i)
            batcher.add(gfx::RenderBatcher::KIND_SPRITES, scene.shader.get(), &scene.corners[i * 4],
                        scene.coords, nullptr, scene.images[0].get());
        batcher.clear();
    }
    reportPerSprite(state, sprites);
}
BENCHMARK(spritesAddOnly)->ArgName("sprites")->Arg(256)->Arg(4096);

// The worst case: every sprite changes the image, so every sprite is a draw.
void spritesAlternatingImages(benchmark::State& state)
{
    const int sprites = static_cast<int>(state.range(0));
    Scene scene(sprites);
    gfx::RenderBatcher& batcher = scene.batcher();
    for (auto _ : state)
    {
        for (int i = 0; i < sprites; ++i)
            batcher.add(gfx::RenderBatcher::KIND_SPRITES, scene.shader.get(), &scene.corners[i * 4],
                        scene.coords, nullptr, scene.images[i & 1].get());
        batcher.flush();
    }
    reportPerSprite(state, sprites);
}
BENCHMARK(spritesAlternatingImages)->ArgName("sprites")->Arg(256);

// Filled rectangles: colours, converted to bytes by the primitive.
void colouredRects(benchmark::State& state)
{
    const int rects = static_cast<int>(state.range(0));
    Scene scene(rects);
    gfx::RenderBatcher& batcher = scene.batcher();
    for (auto _ : state)
    {
        for (int i = 0; i < rects; ++i)
            batcher.add(gfx::RenderBatcher::KIND_TRIANGLES, scene.shader.get(), &scene.corners[i * 4],
                        nullptr, scene.colours, nullptr);
        batcher.flush();
    }
    reportPerSprite(state, rects);
}
BENCHMARK(colouredRects)->ArgName("rects")->Arg(256);

} // namespace

BENCHMARK_MAIN();
