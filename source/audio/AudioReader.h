#pragma once

#include "audio/AudioFormat.h"
#include "io/InputStream.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

#include <cstdint>

struct mpg123_handle_struct;

namespace audio
{

/// Reads the header of a WAV file, an MP3 file (decoded by libmpg123) or raw
/// PCM, then delivers PCM bytes from any byte position. Takes no locks: one
/// reader is used by one thread at a time.
class AudioReader : public lang::Object
{
public:
    /// No stream; every field 0.
    AudioReader();
    /// Reads the header of the kind `fileFormat` (an io::FileFormat): WAV or
    /// MP3; UNKNOWN tells WAV and MP3 apart by their first bytes and reads
    /// anything else as raw bytes in an all-zero format. Throws
    /// io::IOException or lang::Exception when the header is refused.
    AudioReader(lang::Ptr<io::InputStream> stream, int fileFormat);
    /// Raw PCM in `format`: all the stream's bytes are data.
    AudioReader(lang::Ptr<io::InputStream> stream, const AudioFormat& format);
    ~AudioReader() override;

    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    /// Copies up to `count` PCM bytes from byte `position` of the data;
    /// returns the number delivered, 0 at the end (and for count <= 0 or a
    /// negative position). May deliver fewer than asked before the end.
    int readData(void* buffer, int count, int position);

    int getFormatTag() const { return formatTag; }
    int getChannels() const { return channels; }
    int getSampleRate() const { return samplesPerSecond; }
    int getBytesPerSecond() const { return bytesPerSecond; }
    int getBlockAlign() const { return blockAlign; }
    int getBitsPerSample() const { return bitsPerSample; }
    /// PCM bytes; -1 when unknown (MP3).
    int getDataSize() const { return dataSize; }

private:
    void readRaw(const AudioFormat& format);
    void readWavHeader();
    void readMp3Header();
    int readWavData(void* buffer, int count, int position);
    int readMp3Data(void* buffer, int count, int position);
    bool feedUntilFormat(mpg123_handle_struct* handle, bool again);
    int decodeMp3(uint8_t* out, int count);
    int detectFileFormat();
    void readExactly(void* buffer, int count);
    bool skipChunk(uint32_t size);
    void skipPadByte();
    int64_t offset();

    lang::Ptr<io::InputStream> stream;
    int32_t fileFormat;
    int32_t formatTag;
    int32_t channels;
    int32_t samplesPerSecond;
    int32_t bytesPerSecond;
    int32_t blockAlign;
    int32_t bitsPerSample;
    int32_t dataSize;
    int32_t dataOffset;
    mpg123_handle_struct* decoder;
    // The stream's available count when the header scan began: offsets are
    // counted from there.
    int64_t startCount;
    // PCM bytes the MP3 decoder has delivered since the start of the data.
    int64_t decodedBytes;
};

} // namespace audio
