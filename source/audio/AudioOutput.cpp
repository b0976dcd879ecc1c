/*
 * Checks a requested output format, builds the platform output object from it, and forwards every
 * later call to that object. Starting, stopping and master volume go to the output object itself.
 * Per-clip, per-play-id and per-track calls go to the mixer it owns. The format check runs before
 * the output object is built, so a refused format never opens a device.
 */
#include "audio/AudioOutput.h"

#include "audio/sdl/AudioOutputImpl.h"
#include "lang/Exception.h"
#include "lang/Format.h"

#include <algorithm>
#include <iterator>

namespace audio
{

namespace
{

void checkFormat(const AudioFormat& format)
{
    // Only these exact rates pass; for example, 44100 passes but 44000 throws.
    static const int rates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 64000, 88200, 96000};
    if (format.channels != 1 && format.channels != 2)
        throw lang::Exception(lang::Format("Unsupported count of channels while creating AudioOutput"));
    if (format.bitsPerSample != 8 && format.bitsPerSample != 16)
        throw lang::Exception(lang::Format("Unsupported bits per sample while creating AudioOutput"));
    if (std::find(std::begin(rates), std::end(rates), format.samplesPerSecond) == std::end(rates))
        throw lang::Exception(lang::Format("Unsupported samples per second while creating AudioOutput"));
}

} // namespace

AudioOutput::AudioOutput(const AudioFormat& format)
{
    checkFormat(format);
    // Built only after the check passes; this constructor opens the device or throws.
    impl = new AudioOutputImpl(format);
}

// Empty body: stopping the feeder and closing the device happen in AudioOutputImpl's destructor
// when impl is released.
AudioOutput::~AudioOutput() {}

bool AudioOutput::start()
{
    return impl->start();
}

void AudioOutput::stop()
{
    impl->stop();
}

bool AudioOutput::isStarted() const
{
    return impl->isStarted();
}

// Forwarded unchanged; the mixer checks the track and decides the returned id.
int AudioOutput::play(AudioClip* clip, float volume, bool loop, int track)
{
    return impl->getMixer().play(clip, volume, loop, track);
}

void AudioOutput::resume(int playId)
{
    impl->getMixer().resume(playId);
}

void AudioOutput::pause(AudioClip* clip)
{
    impl->getMixer().pause(clip);
}

void AudioOutput::pause(int playId)
{
    impl->getMixer().pause(playId);
}

void AudioOutput::stop(AudioClip* clip)
{
    impl->getMixer().stop(clip);
}

void AudioOutput::stop(int playId)
{
    impl->getMixer().stop(playId);
}

bool AudioOutput::isPlaying(AudioClip* clip)
{
    return impl->getMixer().isPlaying(clip);
}

bool AudioOutput::isPlaying(int playId)
{
    return impl->getMixer().isPlaying(playId);
}

void AudioOutput::resumeAll()
{
    impl->getMixer().resumeAll();
}

void AudioOutput::pauseAll()
{
    impl->getMixer().pauseAll();
}

void AudioOutput::stopAll()
{
    impl->getMixer().stopAll();
}

void AudioOutput::setVolume(AudioClip* clip, float volume)
{
    impl->getMixer().setVolume(clip, volume);
}

void AudioOutput::setVolume(int playId, float volume)
{
    impl->getMixer().setVolume(playId, volume);
}

void AudioOutput::setTrackVolume(int track, float volume)
{
    impl->getMixer().setTrackVolume(track, volume);
}

float AudioOutput::getTrackVolume(int track)
{
    return impl->getMixer().getTrackVolume(track);
}

void AudioOutput::setTrackLimit(int track, uint32_t limit)
{
    impl->getMixer().setTrackLimit(track, limit);
}

uint32_t AudioOutput::countPlaying(int track)
{
    return impl->getMixer().countPlaying(track);
}

void AudioOutput::setMasterVolume(float volume)
{
    // AudioOutputImpl stores hundredths of a decibel: 0.5 becomes 0.5*10000-10000 = -5000, and
    // getMasterVolume maps it back to (-5000+10000)/10000 = 0.5.
    impl->setMasterVolume(volume);
}

float AudioOutput::getMasterVolume() const
{
    return impl->getMasterVolume();
}

} // namespace audio
