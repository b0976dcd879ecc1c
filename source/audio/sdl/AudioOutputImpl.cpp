#include "audio/sdl/AudioOutputImpl.h"

#include "lang/Exception.h"
#include "lang/FloatToInt.h"
#include "lang/Format.h"
#include "lang/Log.h"
#include "lang/MutexLock.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace audio
{

namespace
{

const int32_t SILENT_VOLUME = -10000;

/// Largest power of two not above `frames`, at least 1.
uint16_t devicePeriod(uint32_t frames)
{
    uint32_t period = 1;
    while (period * 2 <= frames && period * 2 <= 0x8000u)
        period *= 2;
    return static_cast<uint16_t>(period);
}

} // namespace

AudioOutputImpl::AudioOutputImpl(const AudioFormat& format)
    : format(format), device(0), playPosition(0), writePosition(0), filledPosition(0), bufferSize(0), blockAlign(0),
      fill(0), running(false), masterVolume(0)
{
    blockAlign = static_cast<uint32_t>(format.channels * format.bitsPerSample / 8);
    // 50 ms in whole frames.
    bufferSize = static_cast<uint32_t>(format.samplesPerSecond) * format.channels * (format.bitsPerSample / 8) / 20;
    bufferSize = (bufferSize + blockAlign - 1) / blockAlign * blockAlign;
    fill = format.bitsPerSample == 8 ? 127 : 0;
    ring.reset(new std::atomic<uint8_t>[bufferSize]);
    for (uint32_t i = 0; i < bufferSize; ++i)
        ring[i].store(fill, std::memory_order_relaxed);
    staging.assign(bufferSize, fill);
    openDevice();
}

AudioOutputImpl::~AudioOutputImpl()
{
    stop();
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

uint32_t AudioOutputImpl::openOnCurrentDriver()
{
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = format.samplesPerSecond;
    want.format = format.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = static_cast<Uint8>(format.channels);
    // At most a quarter of the ring per callback, so the feeder's refills of
    // an eighth keep ahead of it.
    want.samples = devicePeriod(bufferSize / blockAlign / 4);
    want.callback = &AudioOutputImpl::playCallback;
    want.userdata = this;
    SDL_AudioSpec have;
    // No allowed changes: SDL converts for hardware that differs.
    return SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
}

void AudioOutputImpl::openDevice()
{
    // The output's own reference to the subsystem, with or without the
    // host's SDL_Init.
    const bool initialised = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (initialised)
        device = openOnCurrentDriver();
    if (device != 0)
        return;

    // No sound card (headless machines, containers): a game still runs,
    // silently. A plain hint loses to the SDL_AUDIODRIVER variable.
    const std::string reason = SDL_GetError();
    if (initialised)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    LANG_LOG(lang::log::WARNING, "Audio", "No audio device (%s); playing on the silent dummy driver", reason.c_str());
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    const bool fallback = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    // The driver is chosen at initialisation; later outputs choose afresh.
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (!fallback)
    {
        LANG_LOG(lang::log::ERROR, "Audio", "%s", SDL_GetError());
        throw lang::Exception(lang::Format("DirectSoundCreate8 failed"));
    }
    device = openOnCurrentDriver();
    if (device == 0)
    {
        LANG_LOG(lang::log::ERROR, "Audio", "%s", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw lang::Exception(lang::Format("AudioOutput creation failed"));
    }
}

void AudioOutputImpl::playCallback(void* userdata, uint8_t* out, int length)
{
    // Runs on SDL's audio thread: no lock, no engine code, nothing that throws.
    AudioOutputImpl* self = static_cast<AudioOutputImpl*>(userdata);
    const uint32_t size = self->bufferSize;
    uint32_t play = self->playPosition.load(std::memory_order_relaxed);
    // Acquire: what the feeder mixed before publishing is seen here.
    self->filledPosition.load(std::memory_order_acquire);
    std::atomic<uint8_t>* ring = self->ring.get();
    for (int i = 0; i < length; ++i)
    {
        out[i] = ring[play].load(std::memory_order_relaxed);
        // What was played becomes silence: an underrun or an ended feeder is
        // heard as silence, not as the last 50 ms again.
        ring[play].store(self->fill, std::memory_order_relaxed);
        play = play + 1 == size ? 0 : play + 1;
    }
    // Release: the feeder may refill these bytes once it sees the cursor.
    self->playPosition.store(play, std::memory_order_release);

    const int32_t volume = self->masterVolume.load(std::memory_order_relaxed);
    if (volume == 0 || length <= 0)
        return;
    // DirectSound's curve: hundredths of a decibel, -10000 is silence.
    const int64_t gain =
        volume <= SILENT_VOLUME ? 0 : std::llround(std::pow(10.0, volume / 2000.0) * 65536.0);
    if (self->format.bitsPerSample == 8)
    {
        for (int i = 0; i < length; ++i)
            out[i] = static_cast<uint8_t>((((static_cast<int64_t>(out[i]) - 128) * gain + 32768) >> 16) + 128);
        return;
    }
    for (int i = 0; i + 1 < length; i += 2)
    {
        const int16_t s = static_cast<int16_t>(out[i] | (out[i + 1] << 8));
        const int32_t scaled = static_cast<int32_t>((s * gain + 32768) >> 16);
        out[i] = static_cast<uint8_t>(scaled);
        out[i + 1] = static_cast<uint8_t>(static_cast<uint32_t>(scaled) >> 8);
    }
}

bool AudioOutputImpl::start()
{
    lang::MutexLock guard(lock);
    if (running.load(std::memory_order_relaxed))
        return true;
    running.store(true, std::memory_order_relaxed);
    mixer.setEnabled(true);
    SDL_PauseAudioDevice(device, 0);
    if (SDL_GetAudioDeviceStatus(device) == SDL_AUDIO_STOPPED)
        return false;
    thread = new lang::Thread(lang::Func(&AudioOutputImpl::run, this), true);
    thread->setPriority(thread->getPriority() + 1);
    return true;
}

void AudioOutputImpl::stop()
{
    lang::MutexLock guard(lock);
    if (!running.load(std::memory_order_relaxed))
        return;
    running.store(false, std::memory_order_relaxed);
    // Joins the feeder; the ring is kept, as a stopped buffer keeps its data.
    thread = nullptr;
    SDL_PauseAudioDevice(device, 1);
    mixer.setEnabled(false);
}

bool AudioOutputImpl::isStarted() const
{
    return running.load(std::memory_order_relaxed);
}

void AudioOutputImpl::setMasterVolume(float volume)
{
    const int32_t hundredths = lang::floatToInt(volume * 10000.0f - 10000.0f);
    // Refused outside the range, as DirectSound refuses it.
    if (hundredths < SILENT_VOLUME || hundredths > 0)
        return;
    masterVolume.store(hundredths, std::memory_order_relaxed);
}

float AudioOutputImpl::getMasterVolume() const
{
    return (masterVolume.load(std::memory_order_relaxed) + 10000) / 10000.0f;
}

void AudioOutputImpl::run()
{
    while (running.load(std::memory_order_relaxed))
    {
        lang::Thread::sleep1ms();
        const uint32_t play = playPosition.load(std::memory_order_acquire);
        uint32_t free = play - writePosition;
        if (writePosition > play)
            free += bufferSize;
        free -= free % blockAlign;
        if (free == 0 || free < bufferSize / 8)
            continue;
        // One or two regions: the second when the span wraps around the end.
        const uint32_t first = std::min(free, bufferSize - writePosition);
        const uint32_t regions[2][2] = {{writePosition, first}, {0, free - first}};
        for (const auto& region : regions)
        {
            if (region[1] == 0)
                continue;
            if (format.bitsPerSample == 16)
                mixer.mix16(staging.data(), region[1], format.channels);
            else
                mixer.mix8(staging.data(), region[1]);
            for (uint32_t i = 0; i < region[1]; ++i)
                ring[region[0] + i].store(staging[i], std::memory_order_relaxed);
        }
        writePosition = (writePosition + free) % bufferSize;
        filledPosition.store(writePosition, std::memory_order_release);
    }
}

} // namespace audio
