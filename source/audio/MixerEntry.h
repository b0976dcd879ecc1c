#pragma once

#include "audio/AudioClip.h"
#include "audio/AudioClipCursor.h"
#include "lang/Ptr.h"

#include <atomic>
#include <cstdint>

namespace audio
{

/// One playing clip of an audio::AudioMixer. The flags and the volume are
/// atomic: the feeder thread reads them while mixing, without the mixer's
/// lock, while the caller's thread changes them under it.
class MixerEntry
{
public:
    MixerEntry() : volume(1.0f), playId(-1), track(0), loop(false), paused(false), finished(false) {}
    MixerEntry(const MixerEntry& other) { *this = other; }
    MixerEntry& operator=(const MixerEntry& other)
    {
        clip = other.clip;
        cursor = other.cursor;
        volume.store(other.volume.load(std::memory_order_relaxed), std::memory_order_relaxed);
        playId = other.playId;
        track = other.track;
        loop = other.loop;
        paused.store(other.paused.load(std::memory_order_relaxed), std::memory_order_relaxed);
        finished.store(other.finished.load(std::memory_order_relaxed), std::memory_order_relaxed);
        return *this;
    }

    lang::Ptr<AudioClip> clip;
    lang::Ptr<AudioClipCursor> cursor;
    std::atomic<float> volume;
    int32_t playId;
    int32_t track;
    bool loop;
    std::atomic<bool> paused;
    std::atomic<bool> finished;
};

} // namespace audio
