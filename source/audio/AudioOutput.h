#pragma once

#include "audio/AudioClip.h"
#include "audio/AudioFormat.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

#include <cstdint>

namespace audio
{

class AudioOutputImpl;

/// The sound output: a looping 50 ms ring buffer that a feeder thread keeps
/// refilled from an eight-track audio::AudioMixer. Clips must have the
/// output's rate and sample width; only a mono clip on a stereo 16-bit output
/// is spread to both channels. Every operation is for the caller's thread.
class AudioOutput : public lang::Object
{
public:
    /// Throws lang::Exception for channels other than 1 or 2, widths other
    /// than 8 or 16 bits, a rate that is not a standard one, or when no
    /// device (not even a silent one) can be opened.
    explicit AudioOutput(const AudioFormat& format);
    /// Stops first.
    ~AudioOutput() override;

    /// False only when the device has been lost.
    bool start();
    void stop();
    bool isStarted() const;

    /// The play id, or -1 when not started or the track is full. The entry
    /// retains the clip. Throws lang::Exception for a track outside 0 to 7.
    int play(AudioClip* clip, float volume, bool loop, int track);
    void resume(int playId);
    void pause(AudioClip* clip);
    void pause(int playId);
    void stop(AudioClip* clip);
    void stop(int playId);
    bool isPlaying(AudioClip* clip);
    bool isPlaying(int playId);
    void resumeAll();
    void pauseAll();
    void stopAll();
    void setVolume(AudioClip* clip, float volume);
    void setVolume(int playId, float volume);

    void setTrackVolume(int track, float volume);
    float getTrackVolume(int track);
    void setTrackLimit(int track, uint32_t limit);
    uint32_t countPlaying(int track);

    /// 1 is full level, 0 silence, on a logarithmic curve (hundredths of a
    /// decibel: 0.5 is -50 dB). A value outside 0..1 is refused and leaves the
    /// volume as it was.
    void setMasterVolume(float volume);
    float getMasterVolume() const;

private:
    lang::Ptr<AudioOutputImpl> impl;
};

} // namespace audio
