// Reading a saved table as data, on a quiet machine and with every processor
// kept busy (the /1 runs): the texts at the writer's bounds, and keys made to
// share one hash chain, which the reader gives up on at its bound of steps
// along hash chains. Each iteration reads into a fresh interpreter. The
// counters: `read` is 1 when the text was read whole, `entries` the entries
// of the result, `steps` the steps along hash chains that the read took.
#include "io/ByteArrayOutputStream.h"
#include "lang/Ptr.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"
#include "lua/LuaTableReader.h"
#include "support/BusyProcessors.h"
#include "support/SaveFixtures.h"

#include <benchmark/benchmark.h>

#include <climits>
#include <memory>
#include <vector>
#include <string>

namespace
{

void readSave(benchmark::State& bench, const std::string& text, unsigned long maxChainSteps)
{
    std::unique_ptr<test::BusyProcessors> busy(bench.range(0) ? new test::BusyProcessors : nullptr);
    bool whole = false;
    int entries = 0;
    unsigned long steps = 0;
    for (auto _ : bench)
    {
        bench.PauseTiming();
        lang::Ptr<lua::LuaState> state(new lua::LuaState);
        lua::LuaTable table(state.get());
        bench.ResumeTiming();
        lua::LuaTableReader reader(state.get(), maxChainSteps);
        whole = reader.read(text.data(), text.size(), table) == lua::LuaTableReader::Outcome::READ;
        bench.PauseTiming();
        steps = reader.getChainSteps();
        entries = table.size();
        bench.ResumeTiming();
    }
    bench.counters["read"] = whole ? 1 : 0;
    bench.counters["entries"] = entries;
    bench.counters["steps"] = static_cast<double>(steps);
}

const int ENTRIES = lua::LuaTableReader::MAX_ENTRIES - 1;

/// The text the game writes for `script` run on a table `settings`.
std::string writtenByTheGame(const std::string& script)
{
    lang::Ptr<lua::LuaState> state(new lua::LuaState);
    lua::LuaTable settings(state.get());
    state->getGlobals().set("settings", settings);
    state->run(script.data(), static_cast<int>(script.size()), "settings");
    lang::Ptr<io::ByteArrayOutputStream> out(new io::ByteArrayOutputStream);
    settings.write(*out);
    const std::vector<uint8_t>& bytes = out->getBytes();
    return std::string(bytes.begin(), bytes.end());
}

// 99,990 entries of numbered names, 6.2 MB: keys that the stock string hash
// of every second byte put in long chains.
void numberedNames(benchmark::State& bench)
{
    static const std::string text =
        writtenByTheGame("for i = 1, 99990 do settings['a_rather_long_key_name_for_entry_number_' .. i] = "
                         "'value ' .. i end");
    readSave(bench, text, lua::LuaTableReader::MAX_CHAIN_STEPS);
}
BENCHMARK(numberedNames)->Unit(benchmark::kMillisecond)->Iterations(5)->Arg(0)->Arg(1);

void largestText(benchmark::State& bench)
{
    static const std::string text = "s = \"" + std::string(lua::LuaTableReader::MAX_BYTES - 7, 'x') + "\"\n";
    readSave(bench, text, lua::LuaTableReader::MAX_CHAIN_STEPS);
}
BENCHMARK(largestText)->Unit(benchmark::kMillisecond)->Iterations(5)->Arg(0)->Arg(1);

void entryBound(benchmark::State& bench)
{
    static const std::string text = test::saveOfKeys(ENTRIES, false);
    readSave(bench, text, lua::LuaTableReader::MAX_CHAIN_STEPS);
}
BENCHMARK(entryBound)->Unit(benchmark::kMillisecond)->Iterations(5)->Arg(0)->Arg(1);

// Keys that differ only in the bytes the stock string hash skips.
void keysOfSkippedBytes(benchmark::State& bench)
{
    static const std::string text = test::saveOfKeys(ENTRIES, true);
    readSave(bench, text, lua::LuaTableReader::MAX_CHAIN_STEPS);
}
BENCHMARK(keysOfSkippedBytes)->Unit(benchmark::kMillisecond)->Iterations(5)->Arg(0)->Arg(1);

// 32,768 keys of one hash, every byte hashed.
void collidingKeys(benchmark::State& bench)
{
    static const std::string text = test::saveOfCollidingKeys(1 << 15);
    readSave(bench, text, lua::LuaTableReader::MAX_CHAIN_STEPS);
}
BENCHMARK(collidingKeys)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(0)->Arg(1);

// The colliding keys without the bound, once: the work the bound cuts short.
void collidingKeysUnbounded(benchmark::State& bench)
{
    static const std::string text = test::saveOfCollidingKeys(1 << 15);
    readSave(bench, text, ULONG_MAX);
}
BENCHMARK(collidingKeysUnbounded)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(0);

} // namespace

BENCHMARK_MAIN();
