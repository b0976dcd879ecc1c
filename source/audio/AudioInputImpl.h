#pragma once

#include "audio/AudioFormat.h"
#include "audio/RecordInfo.h"
#include "audio/RecordListener.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

#include <vector>

namespace audio
{

/// The state of an audio::AudioInput: record buffers and their listeners.
/// It opens no capture device.
class AudioInputImpl : public lang::Object
{
public:
    /// Throws lang::Exception for a format an input cannot have.
    explicit AudioInputImpl(const AudioFormat& format);
    ~AudioInputImpl() override;

    bool start();
    void stop();
    bool isStarted() const;

    int createRecord(float seconds);
    void removeRecord(int id);
    void addListener(RecordListener* listener);

private:
    AudioFormat format;
    std::vector<RecordListener*> listeners;
    std::vector<lang::Ptr<RecordInfo>> records;
    bool started;
};

} // namespace audio
