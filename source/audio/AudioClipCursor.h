#pragma once

#include "lang/Object.h"

#include <cstdint>

namespace audio
{

/// One playback position in a clip. The mixer sets both fields back to 0 to
/// loop.
class AudioClipCursor : public lang::Object
{
public:
    AudioClipCursor() : position(0), part(0) {}

    /// Byte offset into the current part's PCM data.
    int32_t position;
    /// Index of the current part of a composite clip; 0 for a plain clip.
    int32_t part;
};

} // namespace audio
