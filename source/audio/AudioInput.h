#pragma once

#include "audio/AudioFormat.h"
#include "audio/AudioInputImpl.h"
#include "audio/RecordListener.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

namespace audio
{

/// Checks a recording format and keeps zero-filled record buffers for its
/// listeners; it opens no capture device.
class AudioInput : public lang::Object
{
public:
    /// Throws lang::Exception for channels other than 1 or 2, widths other
    /// than 8 or 16 bits, or a rate that is not a standard one.
    explicit AudioInput(const AudioFormat& format);
    ~AudioInput() override;

    /// Always true; nothing starts.
    bool start();
    void stop();
    /// Always false.
    bool isStarted() const;

    /// A record of `seconds` of zero bytes in the input's format; returns its
    /// id, counted across all inputs of the process.
    int createRecord(float seconds);
    /// Tells every listener, in order, and drops the record; an unknown id
    /// changes nothing.
    void removeRecord(int id);
    /// `listener` is not owned and must outlive the input; added once.
    void addListener(RecordListener* listener);

private:
    lang::Ptr<AudioInputImpl> impl;
};

} // namespace audio
