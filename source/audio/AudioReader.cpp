#include "audio/AudioReader.h"

#include "io/FileFormat.h"
#include "io/IOException.h"
#include "lang/Exception.h"
#include "lang/Format.h"

#include <algorithm>
#include <cstring>

namespace audio
{

namespace
{

uint32_t load16(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
}

uint32_t load32(const uint8_t* p)
{
    return load16(p) | (load16(p + 2) << 16);
}

bool isPrintableId(const uint8_t* p)
{
    for (int i = 0; i < 4; ++i)
        if (p[i] < 0x20 || p[i] > 0x7E)
            return false;
    return true;
}

/// Reads until `count` bytes arrived or the stream ends; returns the count read.
int readFully(io::InputStream& stream, uint8_t* buffer, int count)
{
    int total = 0;
    while (total < count)
    {
        const int got = stream.read(buffer + total, count - total);
        if (got <= 0)
            break;
        total += std::min(got, count - total);
    }
    return total;
}

} // namespace

AudioReader::AudioReader()
    : fileFormat(io::UNKNOWN), formatTag(0), channels(0), samplesPerSecond(0), bytesPerSecond(0), blockAlign(0),
      bitsPerSample(0), dataSize(0), dataOffset(0), decoder(nullptr), startCount(0), decodedBytes(0)
{
}

AudioReader::AudioReader(lang::Ptr<io::InputStream> stream, int fileFormat) : AudioReader()
{
    this->stream = stream;
    this->fileFormat = fileFormat;
    if (fileFormat == io::UNKNOWN)
        this->fileFormat = fileFormat = detectFileFormat();
    switch (fileFormat)
    {
    case io::UNKNOWN:
        readRaw(AudioFormat());
        break;
    case io::WAV:
        readWavHeader();
        break;
    case io::MP3:
        readMp3Header();
        break;
    default:
        throw io::IOException(lang::Format("Unsupported audio file format while reading {0}", stream->toString()));
    }
}

AudioReader::AudioReader(lang::Ptr<io::InputStream> stream, const AudioFormat& format) : AudioReader()
{
    this->stream = stream;
    readRaw(format);
}

int AudioReader::detectFileFormat()
{
    // Files whose extension names no known kind: a WAV or an MP3 read as raw
    // PCM would play as noise, so they are told apart by their first bytes.
    uint8_t head[12] = {};
    const int got = readFully(*stream, head, static_cast<int>(sizeof head));
    if (got > 0)
        stream->seek(-got, 1);
    if (got >= 12 && memcmp(head, "RIFF", 4) == 0 && memcmp(head + 8, "WAVE", 4) == 0)
        return io::WAV;
    if (got >= 3 && memcmp(head, "ID3", 3) == 0)
        return io::MP3;
    if (got >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0)
        return io::MP3;
    return io::UNKNOWN;
}

void AudioReader::readRaw(const AudioFormat& format)
{
    formatTag = 1;
    channels = format.channels;
    samplesPerSecond = format.samplesPerSecond;
    bitsPerSample = format.bitsPerSample;
    // 64-bit products: a caller's absurd format must not overflow.
    blockAlign = static_cast<int32_t>(static_cast<int64_t>(bitsPerSample) * channels / 8);
    bytesPerSecond = static_cast<int32_t>(static_cast<int64_t>(blockAlign) * samplesPerSecond);
    dataSize = std::max(0, stream->available());
    dataOffset = 0;
    fileFormat = io::WAV;
}

void AudioReader::readExactly(void* buffer, int count)
{
    if (readFully(*stream, static_cast<uint8_t*>(buffer), count) != count)
        throw io::IOException(lang::Format("Failed to read {0} bytes from {1}", count, stream->toString()));
}

int64_t AudioReader::offset()
{
    return startCount - stream->available();
}

bool AudioReader::skipChunk(uint32_t size)
{
    // Compared unsigned: a declared size of 2^31 or more must not turn
    // negative, and a body past the end ends the scan.
    const int available = stream->available();
    if (available < 0 || size > static_cast<uint32_t>(available))
        return false;
    if (size > 0 && stream->skip(static_cast<int>(size)) != static_cast<int>(size))
        return false;
    return true;
}

void AudioReader::readWavHeader()
{
    startCount = stream->available();
    uint8_t riff[12];
    readExactly(riff, 12);
    if (memcmp(riff, "RIFF", 4) != 0 || memcmp(riff + 8, "WAVE", 4) != 0)
        throw lang::Exception(lang::Format("Only RIFF/WAVE sounds are currently supported"));

    bool haveFormat = false;
    while (stream->available() > 0)
    {
        uint8_t header[8];
        readExactly(header, 8);
        const uint32_t size = load32(header + 4);
        if (memcmp(header, "data", 4) == 0)
        {
            if (!haveFormat)
                throw lang::Exception(lang::Format("Missing fmt chunk before data chunk in wav file"));
            // Streaming recorders declare 0xFFFFFFFF; only the bytes present count.
            const int available = std::max(0, stream->available());
            dataOffset = static_cast<int32_t>(offset());
            dataSize = static_cast<int32_t>(std::min<uint32_t>(size, static_cast<uint32_t>(available)));
            return;
        }
        if (memcmp(header, "fmt ", 4) == 0)
        {
            // Only the first 16 bytes mean anything to PCM; a shorter body
            // would leave fields unset.
            if (size < 16)
                throw io::IOException(lang::Format("Failed to read {0} bytes from {1}", 16, stream->toString()));
            uint8_t body[16];
            readExactly(body, 16);
            formatTag = static_cast<int32_t>(load16(body));
            channels = static_cast<int32_t>(load16(body + 2));
            samplesPerSecond = static_cast<int32_t>(load32(body + 4));
            bytesPerSecond = static_cast<int32_t>(load32(body + 8));
            blockAlign = static_cast<int32_t>(load16(body + 12));
            bitsPerSample = static_cast<int32_t>(load16(body + 14));
            if (formatTag != 1)
                throw lang::Exception(lang::Format("WAV was not PCM! RIFF AudioEncoding TwoCC value: 0x{0,x}", formatTag));
            haveFormat = true;
            if (!skipChunk(size - 16))
                break;
        }
        else if (!skipChunk(size))
        {
            break;
        }
        if (size % 2 != 0)
            skipPadByte();
    }
    // No data chunk: a clip that ends at once.
    dataSize = 0;
}

void AudioReader::skipPadByte()
{
    // RIFF pads odd chunks to an even size, but some writers leave the pad
    // out: the pad byte is taken only when an id follows it and none starts
    // right after the body.
    uint8_t next[5];
    const int got = readFully(*stream, next, 5);
    const bool padded = got == 1 || (got == 5 && isPrintableId(next + 1) && !isPrintableId(next));
    stream->seek((padded ? 1 : 0) - got, 1);
}

int AudioReader::readData(void* buffer, int count, int position)
{
    if (count <= 0 || position < 0 || !buffer)
        return 0;
    if (fileFormat == io::WAV)
        return readWavData(buffer, count, position);
    if (fileFormat == io::MP3)
        return readMp3Data(buffer, count, position);
    throw io::IOException(lang::Format("Unsupported audio file format while reading {0}",
                                       stream ? stream->toString() : std::string()));
}

int AudioReader::readWavData(void* buffer, int count, int position)
{
    if (position >= dataSize)
        return 0;
    const int n = static_cast<int>(std::min<int64_t>(count, static_cast<int64_t>(dataSize) - position));
    const int64_t start = static_cast<int64_t>(dataOffset) + position;
    if (start > INT32_MAX || !stream->seek(static_cast<int>(start), 0))
        return 0;
    return std::max(0, std::min(n, stream->read(buffer, n)));
}

} // namespace audio
