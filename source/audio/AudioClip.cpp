/*
 * Wraps an AudioReader over an input stream and serves PCM bytes from the position held in a
 * caller-owned cursor, so the clip keeps no play position of its own and several cursors can read
 * one clip. Without a reader, every format query gives 0 and every read ends at once.
 */
#include "audio/AudioClip.h"

#include "io/ByteArrayInputStream.h"

#include <algorithm>
#include <cstdint>

namespace audio
{

AudioClip::AudioClip() {}

AudioClip::AudioClip(lang::Ptr<io::InputStream> stream, int fileFormat)
    : stream(stream), reader(new AudioReader(stream, fileFormat))
{
}

// Here `stream` names the member, not a parameter, and it is declared before `reader`, so the
// reader is built on the stream just created.
AudioClip::AudioClip(const void* data, int size, const AudioFormat& format)
    : stream(new io::ByteArrayInputStream(data, size)), reader(new AudioReader(stream, format))
{
}

AudioClip::~AudioClip() {}

int AudioClip::read(void* buffer, int count, AudioClipCursor* cursor)
{
    if (!reader || !cursor || cursor->position < 0)
        return 0;
    // The position is 32-bit: a stream that long ends there.
    count = std::min(count, INT32_MAX - cursor->position);
    const int got = reader->readData(buffer, count, cursor->position);
    // An empty or failed read leaves the cursor where it was.
    if (got <= 0)
        return 0;
    cursor->position += got;
    return got;
}

int AudioClip::getFormatTag() const
{
    return reader ? reader->getFormatTag() : 0;
}

int AudioClip::getChannels() const
{
    return reader ? reader->getChannels() : 0;
}

int AudioClip::getSampleRate() const
{
    return reader ? reader->getSampleRate() : 0;
}

int AudioClip::getBytesPerSecond() const
{
    return reader ? reader->getBytesPerSecond() : 0;
}

int AudioClip::getBlockAlign() const
{
    return reader ? reader->getBlockAlign() : 0;
}

int AudioClip::getBitsPerSample() const
{
    return reader ? reader->getBitsPerSample() : 0;
}

int AudioClip::getDataSize() const
{
    return reader ? reader->getDataSize() : 0;
}

} // namespace audio
