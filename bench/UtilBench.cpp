// Throughput of the ciphers on one core, each beside a peer measured in the
// same run: OpenSSL's EVP AES-CBC decryption with the same key size, and the
// sha1sum program (and OpenSSL's SHA-1 for reference). The game decrypts its
// data files with 32-byte keys; the other key sizes show the cost per round.

#include "util/AES.h"
#include "util/SHA1.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{

// Byte i is i * 31 + 7 cut to eight bits, so keys and plaintexts are the same in every run: byte 0
// is 7, byte 9 is 286 - 256 = 30.
std::vector<uint8_t> bytes(size_t size)
{
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = uint8_t(i * 31 + 7);
    return data;
}

// Shared body of the two AES benchmarks; `hardware` picks the implementation, and acceleration is
// switched back on at every exit so the next benchmark starts from the default.
void aesCbcDecrypt(benchmark::State& state, bool hardware)
{
    const size_t keySize = size_t(state.range(0));
    const size_t size = size_t(state.range(1));
    util::AES::setHardwareAcceleration(hardware);
    // Asking for acceleration and not getting it means the processor lacks the instructions; the
    // default is restored before the skip.
    if (hardware && !util::AES::hardwareAcceleration())
    {
        util::AES::setHardwareAcceleration(true);
        state.SkipWithError("the processor has no AES instructions");
        return;
    }
    util::AES aes(bytes(keySize), util::KEYLENGTH_FROM_KEY);
    std::vector<uint8_t> cipher, plain;
    // Encrypted once, outside the timed loop, so each iteration times only the decryption of the
    // same cipher text into `plain`.
    aes.encrypt(bytes(size), cipher);
    for (auto _ : state)
    {
        bool ok = aes.decrypt(cipher, plain);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(plain.data());
    }
    // Counted over the cipher text, the input of each decryption, as the OpenSSL run counts it, so
    // the two rates compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(cipher.size()));
    util::AES::setHardwareAcceleration(true);
}

void aesCbcDecrypt(benchmark::State& state)
{
    aesCbcDecrypt(state, true);
}
BENCHMARK(aesCbcDecrypt)
    ->ArgNames({"key", "bytes"})
    ->Args({16, 1 << 20})
    ->Args({24, 1 << 20})
    ->Args({32, 1 << 20})
    ->Args({32, 4 << 10});

// The same measurement with acceleration off, timing the table-based path.
void aesCbcDecryptTables(benchmark::State& state)
{
    aesCbcDecrypt(state, false);
}
BENCHMARK(aesCbcDecryptTables)
    ->ArgNames({"key", "bytes"})
    ->Args({16, 1 << 20})
    ->Args({24, 1 << 20})
    ->Args({32, 1 << 20});

// Any key size other than 16 or 24 gets the 256-bit cipher, so 32 maps to EVP_aes_256_cbc.
const EVP_CIPHER* openSslCbc(size_t keySize)
{
    return keySize == 16 ? EVP_aes_128_cbc() : keySize == 24 ? EVP_aes_192_cbc() : EVP_aes_256_cbc();
}

// The same work as ours: the key set up once, a zero IV and the padding
// checked on every call.
void openSslAesCbcDecrypt(benchmark::State& state)
{
    const size_t keySize = size_t(state.range(0));
    const size_t size = size_t(state.range(1));
    const std::vector<uint8_t> key = bytes(keySize);
    const uint8_t iv[16] = {};
    std::vector<uint8_t> cipher;
    util::AES(key, util::KEYLENGTH_FROM_KEY).encrypt(bytes(size), cipher);
    // One block of room beyond the cipher text, as EVP_DecryptUpdate may write up to its input
    // length plus a block.
    std::vector<uint8_t> plain(cipher.size() + 16);

    std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> context(EVP_CIPHER_CTX_new(),
                                                                       EVP_CIPHER_CTX_free);
    // The key schedule is built once here; each iteration re-initialises with only the IV, which
    // keeps the cipher and key already set.
    if (!context || EVP_DecryptInit_ex(context.get(), openSslCbc(keySize), nullptr, key.data(), iv) != 1)
    {
        state.SkipWithError("EVP_DecryptInit_ex failed");
        return;
    }
    for (auto _ : state)
    {
        int part = 0, last = 0;
        // The && chain stops at the first failing call; EVP_DecryptFinal_ex fails when the padding
        // is wrong, leaving ok false.
        bool ok =
            EVP_DecryptInit_ex(context.get(), nullptr, nullptr, nullptr, iv) == 1 &&
            EVP_DecryptUpdate(context.get(), plain.data(), &part, cipher.data(), int(cipher.size())) == 1 &&
            EVP_DecryptFinal_ex(context.get(), plain.data() + part, &last) == 1;
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(plain.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(cipher.size()));
}
BENCHMARK(openSslAesCbcDecrypt)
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

void openSslSha1(benchmark::State& state)
{
    const std::vector<uint8_t> data = bytes(size_t(state.range(0)));
    // Sized for any EVP digest; SHA-1 fills only its first 20 bytes and sets `length`.
    unsigned char digest[EVP_MAX_MD_SIZE];
    for (auto _ : state)
    {
        unsigned int length = 0;
        bool ok = EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha1(), nullptr) == 1;
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(openSslSha1)->ArgName("bytes")->Arg(1 << 20);

// A 256 MiB file in a temporary folder, written on first use and removed
// with the folder at exit, so that sha1sum's start-up is small beside its work.
class Sha1sumInput
{
public:
    // A function-local static: the file is written on the first call and once only, however many
    // times sha1sum repeats, and removed at program exit.
    static const Sha1sumInput& get()
    {
        static const Sha1sumInput instance;
        return instance;
    }

    // The error_code overload, so a failed removal cannot throw from the destructor at exit.
    ~Sha1sumInput()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::filesystem::path folder;
    std::filesystem::path file;
    // 256 << 20 is 268,435,456 bytes.
    size_t size = size_t(256) << 20;

private:
    Sha1sumInput()
    {
        std::random_device seed;
        // A random suffix keeps runs at the same time from sharing or removing each other's
        // folder.
        folder = std::filesystem::temp_directory_path() / ("util_bench-" + std::to_string(seed()));
        std::filesystem::create_directories(folder);
        file = folder / "input";
        std::ofstream out(file, std::ios::binary);
        const std::vector<uint8_t> chunk = bytes(size_t(1) << 20);
        // The size is a whole number of 1 MiB chunks, so 256 writes give exactly `size` bytes.
        for (size_t written = 0; written < size; written += chunk.size())
            out.write(reinterpret_cast<const char*>(chunk.data()), std::streamsize(chunk.size()));
    }
};

// The whole child process is timed: start-up, reading the file from the page
// cache and digesting it.
void sha1sum(benchmark::State& state)
{
    const Sha1sumInput& input = Sha1sumInput::get();
    // The digest goes to /dev/null; only the exit status is read.
    const std::string command = "sha1sum '" + input.file.string() + "' > /dev/null";
    for (auto _ : state)
    {
        // Wall time around the child, because the benchmark's own timer would not count the work
        // of another process.
        const auto start = std::chrono::steady_clock::now();
        const int status = std::system(command.c_str());
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        // A nonzero status, such as sha1sum missing, ends the loop with an error instead of timing
        // a failure.
        if (status != 0)
        {
            state.SkipWithError("sha1sum failed");
            break;
        }
        state.SetIterationTime(elapsed.count());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size));
    // Decimal megabytes over all iterations; kIsRate divides by the measured time, so 268.4 MB per
    // iteration in 0.5 s reads as about 537 MB/s.
    state.counters["MB/s"] = benchmark::Counter(double(input.size) / 1e6 * double(state.iterations()),
                                                benchmark::Counter::kIsRate);
}
// UseManualTime makes the reported time the one given by SetIterationTime.
BENCHMARK(sha1sum)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
