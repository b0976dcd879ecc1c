// Cost of drawing text through the game's fonts over the recording fake
// context with its recording off: a system-font text found in the label
// pool (which must measure and rasterise nothing), the same text's first
// draw and measuring for comparison, a bitmap-font text of one sprite
// draw per glyph, and a sprite drawn by name through the resource manager,
// directly and from a script through the res table.

#include "game/Anchors.h"
#include "game/BitmapFont.h"
#include "game/LuaResources.h"
#include "game/Resources.h"
#include "game/SpriteSheet.h"
#include "game/SystemFont.h"
#include "io/DataFolders.h"
#include "support/ContainerFixtures.h"
#include "support/FakeContext.h"

#include "lua/LuaState.h"

#include <benchmark/benchmark.h>

#include <cstdio>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace
{

// 30 bytes, 30 glyphs.
const std::string TEXT = "Score: 12345678 Level 12 (x3)!";
static_assert(sizeof("Score: 12345678 Level 12 (x3)!") == 31, "30 bytes");

lang::Ptr<test::FakeContext> quietContext()
{
    lang::Ptr<test::FakeContext> context = new test::FakeContext(800, 600);
    context->log.recording = false;
    return context;
}

// The fake keeps every drawing call; dropping them keeps memory flat. The
// dropped calls are the fake's own cost, not the font's.
void dropCalls(test::FakeContext& context)
{
    if (context.spriteCalls.size() >= 4096)
        context.spriteCalls.clear();
}

void systemFontCached(benchmark::State& state, int horizontal)
{
    lang::Ptr<test::FakeContext> context = quietContext();
    lang::Ptr<game::SystemFont> font = new game::SystemFont("DejaVu Sans", 12, 0xFFFFFFFF);
    const gfx::Alignment anchors(horizontal, game::TOP);
    font->drawString(context.get(), TEXT, 100, 100, anchors);
    for (auto _ : state)
    {
        font->drawString(context.get(), TEXT, 100, 100, anchors);
        dropCalls(*context);
    }
}

void systemFontCachedLeft(benchmark::State& state)
{
    systemFontCached(state, game::LEFT);
}
BENCHMARK(systemFontCachedLeft);

void systemFontCachedHCenter(benchmark::State& state)
{
    systemFontCached(state, game::HCENTER);
}
BENCHMARK(systemFontCachedHCenter);

// A new text every time: layout, rasterising and the upload of a label.
void systemFontFirstDraw(benchmark::State& state)
{
    lang::Ptr<test::FakeContext> context = quietContext();
    lang::Ptr<game::SystemFont> font = new game::SystemFont("DejaVu Sans", 12, 0xFFFFFFFF);
    std::string text = TEXT;
    uint32_t n = 0;
    for (auto _ : state)
    {
        // Eight digits: no text comes round again within a run.
        for (uint32_t digit = 0, rest = n++; digit < 8; ++digit, rest /= 10)
            text[7 + digit] = static_cast<char>('0' + rest % 10);
        font->drawString(context.get(), text, 100, 100, gfx::Alignment());
        dropCalls(*context);
    }
}
BENCHMARK(systemFontFirstDraw);

// Measuring a text that was never drawn: shaping only.
void systemFontMeasure(benchmark::State& state)
{
    lang::Ptr<game::SystemFont> font = new game::SystemFont("DejaVu Sans", 12, 0xFFFFFFFF);
    for (auto _ : state)
        benchmark::DoNotOptimize(font->getStringWidth(TEXT, 0, 30));
}
BENCHMARK(systemFontMeasure);

// A data folder holding a bitmap font with glyphs for printable ASCII.
class BitmapFontFolder
{
public:
    BitmapFontFolder()
    {
        std::random_device random;
        const std::filesystem::path temp = std::filesystem::temp_directory_path();
        do
            path = temp / ("tarvolo_bench_" + std::to_string(random()) + std::to_string(random()));
        while (!std::filesystem::create_directory(path));
        io::setBundlePath(path.string());
        std::vector<test::GlyphRecord> glyphs;
        for (uint32_t code = 32; code < 127; ++code)
            glyphs.push_back(
                {code, static_cast<int>(code % 16) * 16, static_cast<int>(code / 16) * 16, 12, 16, 12});
        write("glyphs.png", test::Bytes{1, 2, 3, 4});
        write("font.dat", test::container({test::fontChunk("glyphs.png", 18, 1, glyphs)}));
    }
    ~BitmapFontFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }

private:
    void write(const char* name, const test::Bytes& bytes)
    {
        std::ofstream out(path / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::filesystem::path path;
};

void bitmapFont(benchmark::State& state)
{
    BitmapFontFolder folder;
    lang::Ptr<test::FakeContext> context = quietContext();
    context->decodedWidth = 256;
    context->decodedHeight = 128;
    lang::Ptr<game::BitmapFont> font = new game::BitmapFont("font.dat", context.get());
    for (auto _ : state)
    {
        font->drawString(context.get(), TEXT, 100, 100, gfx::Alignment());
        dropCalls(*context);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 30);
}
BENCHMARK(bitmapFont);

// One sheet of 1,000 sprites "sprite0000" to "sprite0999", registered as "many".
void addManySprites(game::Resources& resources, gfx::Context* context)
{
    lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(
        lang::Ptr<gfx::Image>(context->createImage(256, 256, 0, gfx::SurfaceFormat::A8R8G8B8, 0)));
    for (int i = 0; i < 1000; ++i)
    {
        char name[16];
        std::snprintf(name, sizeof name, "sprite%04d", i);
        sheet->addSprite(name, i % 16 * 16, i / 16 % 16 * 16, 16, 16, 8, 8);
    }
    resources.addSpriteSheet("many", sheet.get());
}

// A draw by name: one lookup among 1,000 names, then the sprite's own draw.
void resourcesDrawSprite(benchmark::State& state)
{
    lang::Ptr<test::FakeContext> context = quietContext();
    game::Resources resources(context.get());
    addManySprites(resources, context.get());
    const std::string name = "sprite0613";
    const gfx::Alignment anchors(3, 4);
    for (auto _ : state)
    {
        resources.drawSprite(name, 10, 20, anchors);
        dropCalls(*context);
    }
}
BENCHMARK(resourcesDrawSprite);

// res.drawSprite from a script loop of 1,000 calls; "per_call" is the time of one.
void luaDrawSprite(benchmark::State& state)
{
    lang::Ptr<test::FakeContext> context = quietContext();
    lua::LuaState lua;
    game::LuaResources res(&lua, context.get());
    addManySprites(*res.getResources(), context.get());
    const std::string code =
        "function drawMany(n) local draw = res.drawSprite for i = 1, n do draw('sprite0613', 10, 20) end end";
    lua.run(code.data(), static_cast<int>(code.size()), "bench");
    const int calls = 1000;
    for (auto _ : state)
    {
        lua.getGlobals().call("drawMany", calls);
        context->spriteCalls.clear();
    }
    state.counters["per_call"] = benchmark::Counter(calls, benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
}
BENCHMARK(luaDrawSprite);

} // namespace

BENCHMARK_MAIN();
