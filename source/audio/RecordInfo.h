#pragma once

#include "lang/Object.h"

#include <cstdint>
#include <vector>

namespace audio
{

/// One record buffer of an audio::AudioInput.
class RecordInfo : public lang::Object
{
public:
    RecordInfo() : id(-1) {}

    int32_t id;
    std::vector<uint8_t> data;
};

} // namespace audio
