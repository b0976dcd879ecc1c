#pragma once

#include "audio/AudioClip.h"

#include <vector>

namespace audio
{

/// Plays its parts one after another as one clip; keeps them alive.
class CompositeAudioClip : public AudioClip
{
public:
    /// Throws lang::Exception when `parts` is empty or holds a null clip.
    explicit CompositeAudioClip(const std::vector<lang::Ptr<AudioClip>>& parts);
    ~CompositeAudioClip() override;

    /// Reads across the seams within one call; 0 only when the last part is
    /// exhausted (or the cursor's part is out of range).
    int read(void* buffer, int count, AudioClipCursor* cursor) override;

    /// The format getters answer those of the first part.
    int getFormatTag() const override;
    int getChannels() const override;
    int getSampleRate() const override;
    int getBytesPerSecond() const override;
    int getBlockAlign() const override;
    int getBitsPerSample() const override;
    /// The sum of the parts' sizes, -1 when one of them is unknown.
    int getDataSize() const override;

private:
    std::vector<lang::Ptr<AudioClip>> parts;
};

} // namespace audio
