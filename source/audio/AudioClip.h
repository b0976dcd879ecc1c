#pragma once

#include "audio/AudioClipCursor.h"
#include "audio/AudioFormat.h"
#include "audio/AudioReader.h"
#include "io/InputStream.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

namespace audio
{

/// A playable sound: PCM bytes read through a cursor, either streamed from a
/// file stream or from a copy held in memory.
class AudioClip : public lang::Object
{
public:
    /// No stream and no reader: a clip that ends at once.
    AudioClip();
    /// Streamed: keeps `stream` and reads (and for MP3 decodes) it on every
    /// read. `fileFormat` is an io::FileFormat.
    AudioClip(lang::Ptr<io::InputStream> stream, int fileFormat);
    /// From memory: copies `size` bytes of raw PCM in `format`.
    AudioClip(const void* data, int size, const AudioFormat& format);
    ~AudioClip() override;

    /// Copies up to `count` PCM bytes from the cursor's position, advances
    /// the cursor by the number copied and returns it; 0 at the end.
    virtual int read(void* buffer, int count, AudioClipCursor* cursor);

    virtual int getFormatTag() const;
    virtual int getChannels() const;
    virtual int getSampleRate() const;
    virtual int getBytesPerSecond() const;
    virtual int getBlockAlign() const;
    virtual int getBitsPerSample() const;
    /// PCM bytes; -1 when unknown (MP3).
    virtual int getDataSize() const;

protected:
    lang::Ptr<io::InputStream> stream;
    lang::Ptr<AudioReader> reader;
};

} // namespace audio
