#pragma once

#include "audio/AudioFormat.h"

#include <cstdint>

namespace audio
{

/// Told when a record of an audio::AudioInput is removed.
class RecordListener
{
public:
    virtual ~RecordListener() {}

    /// `data` and `format` live only for the call.
    virtual void recordFinished(const uint8_t* data, int size, const AudioFormat* format, int id) = 0;
};

} // namespace audio
