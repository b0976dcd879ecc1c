/*
 * Mixes the playing clips into one output buffer on the feeder thread. Control calls add entries
 * to `pending` and flip atomic flags on entries in either list, all under `lock`. Each mix call
 * first merges pending entries into `active` and drops finished ones. It then reads every unpaused
 * entry into `scratch` and scales it by track and entry volume into the wide `accumulator`. Last,
 * it clamps the sums into the output format. A stopped entry stays visible, as finished, until the
 * next mix.
 */
#include "audio/AudioMixer.h"

#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/Log.h"
#include "lang/MutexLock.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>

namespace audio
{

namespace
{

// No 32-bit count of entries can reach this value, so a track with this limit is never full in
// practice.
const uint32_t NO_LIMIT = 0xFFFFFFFFu;

/// Fixed-point gain with `scale` as unity. Clamped in float before the
/// conversion, so that a huge or NaN volume neither overflows nor reaches an
/// undefined conversion; 2^20 still amplifies up to 256 times.
int64_t fixedGain(float trackVolume, float volume, float scale)
{
    // For example, track volume 1.0, entry volume 0.5 and scale 4096 give 2048, which is half of
    // unity.
    const float gain = trackVolume * volume * scale;
    // The comparison is negated so that NaN, zero and negative gains all land here as silence.
    if (!(gain > 0.0f))
        return 0;
    return static_cast<int64_t>(std::min(gain, 1048576.0f));
}

void addSaturated(int32_t& sum, int64_t value)
{
    // The addition is done in 64 bits before the clamp, so a large value pins the slot at the
    // int32 bounds instead of wrapping.
    sum = static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, sum + value)));
}

} // namespace

AudioMixer::AudioMixer() : nextPlayId(0), enabled(false)
{
    for (int i = 0; i < TRACK_COUNT; ++i)
    {
        trackVolumes[i].store(1.0f, std::memory_order_relaxed);
        trackLimits[i].store(NO_LIMIT, std::memory_order_relaxed);
    }
}

AudioMixer::~AudioMixer()
{
    lang::MutexLock guard(lock);
    enabled.store(false, std::memory_order_relaxed);
    pending.clear();
    active.clear();
}

void AudioMixer::setEnabled(bool enabled)
{
    this->enabled.store(enabled, std::memory_order_relaxed);
}

bool AudioMixer::isEnabled() const
{
    return enabled.load(std::memory_order_relaxed);
}

void AudioMixer::checkTrack(int track)
{
    if (track < 0 || track >= TRACK_COUNT)
        throw lang::Exception(lang::Format("Track {0} out of bounds! Range [0-{1}]", track, TRACK_COUNT - 1));
}

int AudioMixer::play(AudioClip* clip, float volume, bool loop, int track)
{
    if (!enabled.load(std::memory_order_relaxed))
        return -1;
    // countPlaying also counts pending entries, so several plays between two mixes are all weighed
    // against the limit. It throws for a track out of range.
    if (countPlaying(track) >= trackLimits[track].load(std::memory_order_relaxed) || !clip)
        return -1;
    lang::MutexLock guard(lock);
    MixerEntry entry;
    entry.clip = clip;
    // Each entry gets its own cursor, so one clip can play several times at once from different
    // positions.
    entry.cursor = new AudioClipCursor();
    entry.volume.store(volume, std::memory_order_relaxed);
    entry.playId = nextPlayId;
    entry.track = track;
    entry.loop = loop;
    // Ids wrap to 0 after INT32_MAX, so a valid id is never negative and -1 stays free to mean
    // refusal.
    nextPlayId = nextPlayId == INT32_MAX ? 0 : nextPlayId + 1;
    pending.push_back(entry);
    return entry.playId;
}

template <class Match, class Change>
void AudioMixer::forEntries(Match match, Change change)
{
    lang::MutexLock guard(lock);
    // Both lists are searched, so a call made before the next mix still reaches a just-queued
    // entry.
    for (std::vector<MixerEntry>* list : {&active, &pending})
        for (MixerEntry& entry : *list)
            if (match(entry))
                change(entry);
}

void AudioMixer::resume(int playId)
{
    forEntries([playId](const MixerEntry& e) { return e.playId == playId; },
               [](MixerEntry& e) { e.paused.store(false, std::memory_order_relaxed); });
}

void AudioMixer::pause(AudioClip* clip)
{
    forEntries([clip](const MixerEntry& e) { return e.clip.get() == clip; },
               [](MixerEntry& e) { e.paused.store(true, std::memory_order_relaxed); });
}

void AudioMixer::pause(int playId)
{
    forEntries([playId](const MixerEntry& e) { return e.playId == playId; },
               [](MixerEntry& e) { e.paused.store(true, std::memory_order_relaxed); });
}

void AudioMixer::stop(AudioClip* clip)
{
    forEntries([clip](const MixerEntry& e) { return e.clip.get() == clip; },
               [](MixerEntry& e) { e.finished.store(true, std::memory_order_relaxed); });
}

void AudioMixer::stop(int playId)
{
    forEntries([playId](const MixerEntry& e) { return e.playId == playId; },
               [](MixerEntry& e) { e.finished.store(true, std::memory_order_relaxed); });
}

bool AudioMixer::isPlaying(AudioClip* clip)
{
    bool playing = false;
    forEntries([clip](const MixerEntry& e) { return e.clip.get() == clip; },
               [&playing](MixerEntry& e) { playing = playing || !e.finished.load(std::memory_order_relaxed); });
    return playing;
}

bool AudioMixer::isPlaying(int playId)
{
    bool playing = false;
    forEntries([playId](const MixerEntry& e) { return e.playId == playId; },
               [&playing](MixerEntry& e) { playing = playing || !e.finished.load(std::memory_order_relaxed); });
    return playing;
}

void AudioMixer::setVolume(AudioClip* clip, float volume)
{
    forEntries([clip](const MixerEntry& e) { return e.clip.get() == clip; },
               [volume](MixerEntry& e) { e.volume.store(volume, std::memory_order_relaxed); });
}

void AudioMixer::setVolume(int playId, float volume)
{
    forEntries([playId](const MixerEntry& e) { return e.playId == playId; },
               [volume](MixerEntry& e) { e.volume.store(volume, std::memory_order_relaxed); });
}

void AudioMixer::resumeAll()
{
    forEntries([](const MixerEntry&) { return true; },
               [](MixerEntry& e) { e.paused.store(false, std::memory_order_relaxed); });
}

void AudioMixer::pauseAll()
{
    forEntries([](const MixerEntry&) { return true; },
               [](MixerEntry& e) { e.paused.store(true, std::memory_order_relaxed); });
}

void AudioMixer::stopAll()
{
    forEntries([](const MixerEntry&) { return true; },
               [](MixerEntry& e) { e.finished.store(true, std::memory_order_relaxed); });
}

void AudioMixer::setTrackVolume(int track, float volume)
{
    checkTrack(track);
    // NaN falls to 0 with the negatives.
    const float clamped = volume > 1.0f ? 1.0f : (volume > 0.0f ? volume : 0.0f);
    trackVolumes[track].store(clamped, std::memory_order_relaxed);
}

float AudioMixer::getTrackVolume(int track) const
{
    checkTrack(track);
    return trackVolumes[track].load(std::memory_order_relaxed);
}

void AudioMixer::setTrackLimit(int track, uint32_t limit)
{
    checkTrack(track);
    // The limit is checked only in play, so entries already beyond a lowered limit keep playing.
    trackLimits[track].store(limit, std::memory_order_relaxed);
}

uint32_t AudioMixer::countPlaying(int track)
{
    checkTrack(track);
    uint32_t count = 0;
    forEntries([track](const MixerEntry& e) { return e.track == track; },
               [&count](MixerEntry& e) { count += e.finished.load(std::memory_order_relaxed) ? 0 : 1; });
    return count;
}

void AudioMixer::updateEntries()
{
    lang::MutexLock guard(lock);
    // Pending entries join first, so any stopped before their first mix are dropped in the same
    // pass.
    active.insert(active.end(), pending.begin(), pending.end());
    active.erase(std::remove_if(active.begin(), active.end(),
                                [](const MixerEntry& e) { return e.finished.load(std::memory_order_relaxed); }),
                 active.end());
    pending.clear();
}

// Fills `scratch` from offset 0 with up to `count` bytes. A non-looping entry gets one read, and
// an empty read ends it. A looping entry keeps reading, rewinding its cursor at the clip's end,
// until `count` bytes are in. Returns the number of bytes read.
int AudioMixer::readEntry(int count, MixerEntry& entry)
{
    if (count <= 0)
        return 0;
    int sum = 0;
    bool rewound = false;
    try
    {
        for (;;)
        {
            // The clip's result is clamped to 0..count-sum, so a negative value or an over-long
            // claim cannot move `sum` outside the requested span.
            const int got =
                std::max(0, std::min(count - sum, entry.clip->read(scratch.data() + sum, count - sum, entry.cursor.get())));
            if (got == 0)
            {
                // A looping clip that gives nothing even from its start would
                // keep this thread reading forever.
                if (!entry.loop || rewound)
                {
                    entry.finished.store(true, std::memory_order_relaxed);
                    return sum;
                }
                entry.cursor->position = 0;
                entry.cursor->part = 0;
                rewound = true;
            }
            else
            {
                sum += got;
                // Any progress clears the flag, so a looping clip can rewind again after each
                // pass. For example, a 1000-byte clip with count 2500 reads 1000, rewinds, reads
                // 1000, rewinds, reads 500 and returns 2500.
                rewound = false;
            }
            if (!entry.loop || sum >= count)
                return sum;
        }
    }
    catch (const std::exception& e)
    {
        // One failing clip ends its own entry; the others keep sounding.
        entry.finished.store(true, std::memory_order_relaxed);
        LANG_LOG(lang::log::ERROR, "Audio", "%s", e.what());
    }
    catch (...)
    {
        entry.finished.store(true, std::memory_order_relaxed);
        LANG_LOG(lang::log::ERROR, "Audio", "%s", "unknown error while reading a clip");
    }
    return sum;
}

void AudioMixer::prepare(uint32_t scratchBytes, uint32_t sums)
{
    // Both only grow: nothing is allocated in steady state.
    if (scratch.size() < scratchBytes)
        scratch.resize(scratchBytes);
    if (accumulator.size() < sums)
        accumulator.resize(sums);
    // Only the first `sums` slots are zeroed, and only they are written and read in this call.
    std::fill(accumulator.begin(), accumulator.begin() + sums, 0);
}

void AudioMixer::mix16(void* region, uint32_t length, int channels)
{
    // An odd trailing byte is dropped, because each 16-bit sample needs two bytes; that byte of
    // the region is left unwritten.
    length -= length % 2;
    const uint32_t samples = length / 2;
    prepare(length, samples);
    updateEntries();

    for (MixerEntry& entry : active)
    {
        if (entry.paused.load(std::memory_order_relaxed) || entry.finished.load(std::memory_order_relaxed))
            continue;
        const int64_t gain = fixedGain(trackVolumes[entry.track].load(std::memory_order_relaxed),
                                       entry.volume.load(std::memory_order_relaxed), 4096.0f);
        const bool spread = channels == 2 && entry.clip->getChannels() == 1;
        // Half as many bytes for a mono clip spread to both channels, kept on
        // the sample grid.
        const int want = static_cast<int>(spread ? length / 4 * 2 : length);
        // For stereo output of 4096 bytes, a mono clip is asked for 2048 bytes, which is 1024
        // samples. Each sample is added to two slots, filling all 2048.
        const int got = readEntry(want, entry);
        // The entry is read even at zero gain, so a muted entry's cursor keeps moving and loops or
        // finishes on time.
        if (gain <= 0)
            continue;
        const int count = got / 2;
        const uint8_t* in = scratch.data();
        for (int k = 0; k < count; ++k)
        {
            // The bytes are read as little-endian, and the cast to int16_t makes the high bit the
            // sign.
            const int16_t s = static_cast<int16_t>(in[2 * k] | (in[2 * k + 1] << 8));
            // Unity gain is 4096, so the shift by 12 undoes the scale: gain 2048 on sample 1000
            // gives 500.
            const int64_t value = (gain * s) >> 12;
            if (spread)
            {
                addSaturated(accumulator[2 * k], value);
                addSaturated(accumulator[2 * k + 1], value);
            }
            else
            {
                addSaturated(accumulator[k], value);
            }
        }
    }

    uint8_t* out = static_cast<uint8_t*>(region);
    for (uint32_t k = 0; k < samples; ++k)
    {
        // Sums are cut to the 16-bit range only here, after every entry has been added, so loud
        // entries that cancel each other are not clipped early.
        const int32_t s = std::max(-32768, std::min(32767, accumulator[k]));
        out[2 * k] = static_cast<uint8_t>(s);
        out[2 * k + 1] = static_cast<uint8_t>(static_cast<uint32_t>(s) >> 8);
    }
}

void AudioMixer::mix8(void* region, uint32_t length)
{
    // There is one accumulator slot per byte, since each 8-bit sample is one byte.
    prepare(length, length);
    updateEntries();

    for (MixerEntry& entry : active)
    {
        if (entry.paused.load(std::memory_order_relaxed) || entry.finished.load(std::memory_order_relaxed))
            continue;
        const int got = readEntry(static_cast<int>(length), entry);
        const int64_t gain = fixedGain(trackVolumes[entry.track].load(std::memory_order_relaxed),
                                       entry.volume.load(std::memory_order_relaxed), 256.0f);
        if (gain <= 0)
            continue;
        const uint8_t* in = scratch.data();
        for (int k = 0; k < got; ++k)
            addSaturated(accumulator[k], (gain * (static_cast<int>(in[k]) - 128)) >> 8);
    }

    uint8_t* out = static_cast<uint8_t*>(region);
    for (uint32_t k = 0; k < length; ++k)
        out[k] = static_cast<uint8_t>(std::max<int64_t>(0, std::min<int64_t>(255, int64_t(accumulator[k]) + 128)));
}

} // namespace audio
