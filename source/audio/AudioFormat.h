#pragma once

#include <cstdint>

namespace audio
{

/// The PCM format of an output, an input or a raw clip.
struct AudioFormat
{
    int32_t channels = 0;         ///< 1 or 2
    int32_t bitsPerSample = 0;    ///< 8 or 16
    int32_t samplesPerSecond = 0; ///< frames per second
};

} // namespace audio
