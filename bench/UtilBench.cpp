// Throughput of the ciphers on one core. The game decrypts its data files
// with 32-byte keys; the other key sizes show the cost per round.

#include "util/AES.h"
#include "util/SHA1.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{

std::vector<uint8_t> bytes(size_t size)
{
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = uint8_t(i * 31 + 7);
    return data;
}

void aesCbcDecrypt(benchmark::State& state)
{
    const size_t keySize = size_t(state.range(0));
    const size_t size = size_t(state.range(1));
    util::AES aes(bytes(keySize), util::KEYLENGTH_FROM_KEY);
    std::vector<uint8_t> cipher, plain;
    aes.encrypt(bytes(size), cipher);
    for (auto _ : state)
    {
        bool ok = aes.decrypt(cipher, plain);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(plain.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(cipher.size()));
}
BENCHMARK(aesCbcDecrypt)
    ->ArgNames({"key", "bytes"})
    ->Args({16, 1 << 20})
    ->Args({24, 1 << 20})
    ->Args({32, 1 << 20})
    ->Args({32, 4 << 10});

void sha1(benchmark::State& state)
{
    const std::vector<uint8_t> data = bytes(size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(util::sha1(data));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(sha1)->ArgName("bytes")->Arg(1 << 20)->Arg(4 << 10);

} // namespace

BENCHMARK_MAIN();
