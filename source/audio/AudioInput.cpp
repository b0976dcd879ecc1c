/*
 * Forwards every call unchanged to an AudioInputImpl built in the constructor, so a rejected
 * format throws before the input exists.
 */
#include "audio/AudioInput.h"

namespace audio
{

AudioInput::AudioInput(const AudioFormat& format) : impl(new AudioInputImpl(format)) {}

AudioInput::~AudioInput() {}

bool AudioInput::start()
{
    return impl->start();
}

void AudioInput::stop()
{
    impl->stop();
}

bool AudioInput::isStarted() const
{
    return impl->isStarted();
}

int AudioInput::createRecord(float seconds)
{
    return impl->createRecord(seconds);
}

void AudioInput::removeRecord(int id)
{
    impl->removeRecord(id);
}

void AudioInput::addListener(RecordListener* listener)
{
    impl->addListener(listener);
}

} // namespace audio
