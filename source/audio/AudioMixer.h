#pragma once

#include "audio/AudioClip.h"
#include "audio/MixerEntry.h"
#include "lang/Mutex.h"
#include "lang/Object.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace audio
{

/// The software mixer of the clips that are playing, on eight tracks, each
/// with a volume and a limit on how many entries may play on it at once.
/// Entry and track operations run on the caller's thread; the mix runs on the
/// output's feeder thread.
class AudioMixer : public lang::Object
{
public:
    static const int TRACK_COUNT = 8;

    AudioMixer();
    ~AudioMixer() override;

    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    /// Set while the output is started; `play` refuses while it is clear.
    void setEnabled(bool enabled);
    bool isEnabled() const;

    /// Queues a new entry with its own cursor (the entry retains the clip);
    /// returns its play id, or -1 when disabled or the track is full.
    /// Throws lang::Exception for a track outside 0 to 7.
    int play(AudioClip* clip, float volume, bool loop, int track);
    void resume(int playId);
    void pause(AudioClip* clip);
    void pause(int playId);
    void stop(AudioClip* clip);
    void stop(int playId);
    /// True while an entry of the clip or id is not finished (paused counts).
    bool isPlaying(AudioClip* clip);
    bool isPlaying(int playId);
    /// The entry's own volume, taken as given: above 1 amplifies.
    void setVolume(AudioClip* clip, float volume);
    void setVolume(int playId, float volume);
    void resumeAll();
    void pauseAll();
    void stopAll();

    /// Stored clamped to 0..1. Tracks 0 to 7 only, as for every track
    /// operation (lang::Exception otherwise).
    void setTrackVolume(int track, float volume);
    float getTrackVolume(int track) const;
    /// At most `limit` unfinished entries on the track; 0xFFFFFFFF is none.
    void setTrackLimit(int track, uint32_t limit);
    /// Unfinished entries of the track, paused ones included.
    uint32_t countPlaying(int track);

    /// Mixes `length` bytes of signed 16-bit little-endian output with
    /// `channels` channels into `region`. Feeder thread only.
    void mix16(void* region, uint32_t length, int channels);
    /// Mixes `length` bytes of unsigned 8-bit output into `region`. Feeder
    /// thread only.
    void mix8(void* region, uint32_t length);

private:
    static void checkTrack(int track);
    template <class Match, class Change>
    void forEntries(Match match, Change change);
    void updateEntries();
    int readEntry(int count, MixerEntry& entry);
    void prepare(uint32_t scratchBytes, uint32_t sums);

    lang::Mutex lock;
    std::atomic<float> trackVolumes[TRACK_COUNT];
    std::atomic<uint32_t> trackLimits[TRACK_COUNT];
    std::vector<uint8_t> scratch;
    std::vector<int32_t> accumulator;
    std::vector<MixerEntry> active;
    std::vector<MixerEntry> pending;
    int32_t nextPlayId;
    std::atomic<bool> enabled;
};

} // namespace audio
