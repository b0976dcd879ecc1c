// The cost of the mixer: one second of 44.1 kHz stereo 16-bit output mixed
// from eight looping tracks, in the regions the feeder refills (one device
// period of 512 frames at a time). Goal: under 20 ms per second of audio.

#include "audio/AudioClip.h"
#include "audio/AudioMixer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{

const int RATE = 44100;
// One device period of 512 frames at 4 bytes per frame (two channels of 16 bits), so 2,048 bytes
// per mix16 call.
const uint32_t REGION_BYTES = 512 * 4;

// Builds one second (RATE frames) of a sine at amplitude 8000, with the same sample written for
// every channel of a frame.
lang::Ptr<audio::AudioClip> tone(int channels, double frequency)
{
    std::vector<uint8_t> pcm;
    for (int i = 0; i < RATE; ++i)
        for (int c = 0; c < channels; ++c)
        {
            const int16_t s = static_cast<int16_t>(8000.0 * std::sin(2.0 * M_PI * frequency * i / RATE));
            // Each sample is stored low byte first: -8000 is 0xE0C0 as uint16_t, so it is written
            // as 0xC0 then 0xE0.
            pcm.push_back(static_cast<uint8_t>(s));
            pcm.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
        }
    audio::AudioFormat format;
    format.channels = channels;
    format.bitsPerSample = 16;
    format.samplesPerSecond = RATE;
    return lang::Ptr<audio::AudioClip>(new audio::AudioClip(pcm.data(), static_cast<int>(pcm.size()), format));
}

void mixOneSecond(benchmark::State& state, int clipChannels)
{
    lang::Ptr<audio::AudioMixer> mixer(new audio::AudioMixer());
    mixer->setEnabled(true);
    std::vector<lang::Ptr<audio::AudioClip>> clips;
    for (int track = 0; track < audio::AudioMixer::TRACK_COUNT; ++track)
    {
        // Each track gets its own pitch, 220 Hz times its number plus one, so track 0 plays 220 Hz
        // and track 3 plays 880 Hz.
        clips.push_back(tone(clipChannels, 220.0 * (track + 1)));
        mixer->setTrackVolume(track, 0.9f);
        // The mixer is handed a raw pointer, while clips keeps a reference to every clip until the
        // function returns, after the timed loop.
        mixer->play(clips.back().get(), 0.5f, true, track);
    }
    std::vector<uint8_t> region(REGION_BYTES);
    // 44,100 frames of 4 bytes is 176,400 bytes. Steps of 2,048 reach 176,128 after 86 calls, so
    // each iteration makes 87 calls and mixes 178,176 bytes.
    const uint32_t secondBytes = RATE * 4;
    for (auto _ : state)
    {
        for (uint32_t done = 0; done < secondBytes; done += REGION_BYTES)
            mixer->mix16(region.data(), REGION_BYTES, 2);
        // Keeps the writes into region from being dropped as unused.
        benchmark::DoNotOptimize(region.data());
    }
    // Counts the nominal 176,400 bytes per iteration, not the 178,176 actually mixed.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * secondBytes);
}

void BM_MixEightStereoTracksOneSecond(benchmark::State& state)
{
    mixOneSecond(state, 2);
}

void BM_MixEightMonoTracksOnStereoOneSecond(benchmark::State& state)
{
    mixOneSecond(state, 1);
}

} // namespace

BENCHMARK(BM_MixEightStereoTracksOneSecond)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixEightMonoTracksOnStereoOneSecond)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
