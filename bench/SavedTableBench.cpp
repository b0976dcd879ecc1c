// Reading a saved table as data: the largest texts the reader takes, and one
// whose 99,999 keys share one hash chain, which the reader gives up on at its
// processor-time bound. Each iteration reads into a fresh interpreter; "CPU"
// is the reading thread's time. The counter `read` is 1 when the text was
// read whole, `entries` the entries of the result.
#include "lang/Ptr.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"
#include "lua/LuaTableReader.h"
#include "support/SaveFixtures.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

void readSave(benchmark::State& bench, const std::string& text, int64_t cpuMicros)
{
    bool whole = false;
    int entries = 0;
    for (auto _ : bench)
    {
        bench.PauseTiming();
        lang::Ptr<lua::LuaState> state(new lua::LuaState);
        lua::LuaTable table(state.get());
        bench.ResumeTiming();
        lua::LuaTableReader reader(state.get(), cpuMicros);
        whole = reader.read(text.data(), text.size(), table) == lua::LuaTableReader::Outcome::READ;
        bench.PauseTiming();
        entries = table.size();
        bench.ResumeTiming();
    }
    bench.counters["read"] = whole ? 1 : 0;
    bench.counters["entries"] = entries;
}

const int ENTRIES = lua::LuaTableReader::MAX_ENTRIES - 1;

void collidingKeys(benchmark::State& bench)
{
    static const std::string text = test::saveOfKeys(ENTRIES, true);
    readSave(bench, text, 0);
}
BENCHMARK(collidingKeys)->Unit(benchmark::kMillisecond)->Iterations(3);

void keysOfOtherHashes(benchmark::State& bench)
{
    static const std::string text = test::saveOfKeys(ENTRIES, false);
    readSave(bench, text, 0);
}
BENCHMARK(keysOfOtherHashes)->Unit(benchmark::kMillisecond)->Iterations(5);

void largestText(benchmark::State& bench)
{
    static const std::string text = "s = \"" + std::string(lua::LuaTableReader::MAX_BYTES - 7, 'x') + "\"\n";
    readSave(bench, text, 0);
}
BENCHMARK(largestText)->Unit(benchmark::kMillisecond)->Iterations(5);

// The colliding keys without the processor-time bound, once: the work the
// bound cuts short.
void collidingKeysUnbounded(benchmark::State& bench)
{
    static const std::string text = test::saveOfKeys(ENTRIES, true);
    readSave(bench, text, int64_t(1000) * 1000000);
}
BENCHMARK(collidingKeysUnbounded)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
