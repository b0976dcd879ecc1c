// Encoding a window-sized screen capture, as captureScreen hands it to the
// image writer: A8B8G8R8 rows, top first.

#include "img/ImageWriter.h"
#include "io/ByteArrayOutputStream.h"
#include "io/FileFormat.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{

const int WIDTH = 1024;
const int HEIGHT = 768;

// A game-like frame: smooth gradients with flat areas and some detail.
std::vector<uint8_t> frame()
{
    // 1024 x 768 pixels of 4 bytes is 3,145,728 bytes.
    std::vector<uint8_t> pixels(static_cast<size_t>(WIDTH) * HEIGHT * 4);
    // A fixed seed of 1 gives the same frame on every run.
    uint32_t state = 1;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
        {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * WIDTH + x) * 4];
            // The generator steps once per pixel even outside detail tiles, so the noise in a tile
            // depends only on where the tile lies.
            state = state * 1103515245u + 12345u;
            // Detail fills 64-pixel tiles whose column plus row is a multiple of 3, such as tiles
            // (0,0), (1,2) and (3,0): one diagonal band in three.
            const bool detail = (x / 64 + y / 64) % 3 == 0;
            // Horizontal gradient in byte 0: x = 512 gives 512 * 255 / 1024 = 127.
            p[0] = static_cast<uint8_t>(x * 255 / WIDTH);
            p[1] = static_cast<uint8_t>(y * 255 / HEIGHT);
            // Byte 2 is noise from the top byte of the generator in detail tiles and a flat 96
            // elsewhere. Byte 3 is always 255.
            p[2] = detail ? static_cast<uint8_t>(state >> 24) : 96;
            p[3] = 255;
        }
    return pixels;
}

void encode(benchmark::State& state, int fileFormat)
{
    const std::vector<uint8_t> pixels = frame();
    size_t bytes = 0;
    for (auto _ : state)
    {
        // A new stream per iteration, so each encode starts empty, with room reserved for the raw
        // frame size.
        io::ByteArrayOutputStream stream(WIDTH * HEIGHT * 4);
        img::ImageWriter::write(stream, fileFormat, pixels.data(), WIDTH, HEIGHT,
                                gfx::SurfaceFormat::A8B8G8R8);
        bytes = stream.getBytes().size();
        benchmark::DoNotOptimize(stream.getBytes().data());
    }
    // Throughput counts input bytes; output_bytes is the size of the last encode.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * WIDTH * HEIGHT * 4);
    state.counters["output_bytes"] = static_cast<double>(bytes);
}

void BM_CaptureRaw(benchmark::State& state)
{
    encode(state, io::RAW);
}

void BM_CapturePng(benchmark::State& state)
{
    encode(state, io::PNG);
}

void BM_CaptureJpeg(benchmark::State& state)
{
    encode(state, io::JPG);
}

} // namespace

BENCHMARK(BM_CaptureRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CapturePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureJpeg)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
