/*
 * Joins several clips into one clip that plays them in sequence. The cursor's part field picks the
 * current clip, and its position is reset to 0 at each seam. A single read call can cross seams.
 * The format getters answer with the first part's values, and the data size is the sum of the
 * parts' sizes.
 */
#include "audio/CompositeAudioClip.h"

#include "lang/Exception.h"
#include "lang/Format.h"

#include <algorithm>
#include <cstdint>

namespace audio
{

CompositeAudioClip::CompositeAudioClip(const std::vector<lang::Ptr<AudioClip>>& parts) : parts(parts)
{
    // The getters read the first part.
    if (parts.empty())
        throw lang::Exception(lang::Format("CompositeAudioClip needs at least one part"));
    for (const lang::Ptr<AudioClip>& part : parts)
        if (!part)
            throw lang::Exception(lang::Format("CompositeAudioClip part is null"));
}

CompositeAudioClip::~CompositeAudioClip() {}

int CompositeAudioClip::read(void* buffer, int count, AudioClipCursor* cursor)
{
    if (!cursor || !buffer || count <= 0)
        return 0;
    // Index of the final part; a zero read there is the real end of the whole clip.
    const int last = static_cast<int>(parts.size()) - 1;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    int sum = 0;
    for (;;)
    {
        if (cursor->part < 0 || cursor->part > last)
            return sum;
        // A negative result from a part is counted as nothing read.
        const int got = std::max(0, parts[static_cast<size_t>(cursor->part)]->read(out + sum, count - sum, cursor));
        sum += got;
        bool moved = false;
        // A part that yields nothing is treated as finished, so reading moves on to the next part
        // from its start. For example, with 20 bytes left in part 0 and count 40, part 0 first
        // gives 20, then 0; the cursor moves to part 1, which supplies the other 20.
        if (got == 0 && cursor->part < last)
        {
            cursor->position = 0;
            ++cursor->part;
            moved = true;
        }
        // A zero read after moving on to a new part does not end the call; the loop reads from the
        // new part at once.
        if (sum >= count || (got == 0 && !moved))
            return sum;
    }
}

int CompositeAudioClip::getFormatTag() const
{
    return parts[0]->getFormatTag();
}

int CompositeAudioClip::getChannels() const
{
    return parts[0]->getChannels();
}

int CompositeAudioClip::getSampleRate() const
{
    return parts[0]->getSampleRate();
}

int CompositeAudioClip::getBytesPerSecond() const
{
    return parts[0]->getBytesPerSecond();
}

int CompositeAudioClip::getBlockAlign() const
{
    return parts[0]->getBlockAlign();
}

int CompositeAudioClip::getBitsPerSample() const
{
    return parts[0]->getBitsPerSample();
}

int CompositeAudioClip::getDataSize() const
{
    int64_t sum = 0;
    for (const lang::Ptr<AudioClip>& part : parts)
    {
        const int size = part->getDataSize();
        if (size == -1)
            return -1;
        sum += std::max(0, size);
    }
    // A size of -1 from any part makes the whole size unknown. Other negative sizes count as 0,
    // and the sum is capped at INT32_MAX.
    return static_cast<int>(std::min<int64_t>(sum, INT32_MAX));
}

} // namespace audio
