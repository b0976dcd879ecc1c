#pragma once

// No SDL header here: audio/AudioOutput.cpp includes this file.

#include "audio/AudioFormat.h"
#include "audio/AudioMixer.h"
#include "lang/Mutex.h"
#include "lang/Object.h"
#include "lang/Ptr.h"
#include "lang/Thread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace audio
{

/// An SDL audio device that plays a ring buffer of 50 ms and reports play and
/// write cursors as a looping DirectSound buffer does, so the feeder thread
/// refills exactly what has just been played.
class AudioOutputImpl : public lang::Object
{
public:
    /// `format` has been checked. Opens the default device, or SDL's silent
    /// dummy driver when there is none.
    explicit AudioOutputImpl(const AudioFormat& format);
    ~AudioOutputImpl() override;

    bool start();
    void stop();
    bool isStarted() const;
    AudioMixer& getMixer() { return mixer; }

    void setMasterVolume(float volume);
    float getMasterVolume() const;

    /// The feeder thread's body.
    void run();

private:
    static void playCallback(void* userdata, uint8_t* out, int length);
    void openDevice();
    uint32_t openOnCurrentDriver();

    AudioFormat format;
    AudioMixer mixer;
    lang::Ptr<lang::Thread> thread;
    lang::Mutex lock;
    uint32_t device;
    // Read by the device's callback while the feeder writes: every byte is
    // atomic, so that an underrun (the callback catching up with the feeder,
    // as a DirectSound buffer's play cursor can) is a glitch, never a race.
    std::unique_ptr<std::atomic<uint8_t>[]> ring;
    // The feeder mixes here, then copies into the ring.
    std::vector<uint8_t> staging;
    // Advanced by the device's callback; the feeder reads it.
    std::atomic<uint32_t> playPosition;
    uint32_t writePosition;
    // writePosition as published after each refill, for the callback.
    std::atomic<uint32_t> filledPosition;
    uint32_t bufferSize;
    uint32_t blockAlign;
    uint8_t fill;
    std::atomic<bool> running;
    // Hundredths of a decibel, -10000 (silence) to 0 (full level).
    std::atomic<int32_t> masterVolume;
};

} // namespace audio
