// The MP3 half of audio::AudioReader: libmpg123 through its feed interface.

#include "audio/AudioReader.h"

#include "io/FileFormat.h"
#include "io/IOException.h"
#include "lang/Format.h"
#include "lang/Log.h"

#include <mpg123.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <memory>
#include <mutex>

namespace audio
{

namespace
{

const int FEED_BYTES = 2048;

std::once_flag initOnce;
// Readers may be released on the mixer's feeder thread while others are made
// on the main thread.
std::atomic<int32_t> readerCount(0);

struct DecoderDeleter
{
    void operator()(mpg123_handle* handle) const { mpg123_delete(handle); }
};

} // namespace

void AudioReader::readMp3Header()
{
    std::call_once(initOnce, [] { mpg123_init(); });
    const std::string name = stream->toString();

    int error = MPG123_OK;
    // Owned here until the header is complete, so that a refused file frees it.
    std::unique_ptr<mpg123_handle, DecoderDeleter> handle(mpg123_new(nullptr, &error));
    if (!handle || error != MPG123_OK)
        throw io::IOException(lang::Format("Failed to allocate MPG123 while reading {0}", name));

    // Damaged files are refused through the answers, not on standard error.
    mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Signed 16-bit output by construction, at whatever rate and channel
    // count the file has.
    mpg123_format_none(handle.get());
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(handle.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);

    if (mpg123_open_feed(handle.get()) != MPG123_OK)
        throw io::IOException(lang::Format("Failed to open MPG123 feed while reading {0}", name));

    unsigned char input[FEED_BYTES];
    for (;;)
    {
        const int got = stream->read(input, FEED_BYTES);
        if (got <= 0)
            throw io::IOException(lang::Format("Failed to read MP3 header while reading {0}", name));
        size_t done = 0;
        const int result = mpg123_decode(handle.get(), input, static_cast<size_t>(std::min(got, FEED_BYTES)),
                                         nullptr, 0, &done);
        if (result == MPG123_NEED_MORE)
            continue;
        if (result != MPG123_NEW_FORMAT)
            throw io::IOException(lang::Format("Failed to read MP3 header while reading {0}", name));

        long rate = 0;
        int channelCount = 0;
        int encoding = 0;
        mpg123_getformat(handle.get(), &rate, &channelCount, &encoding);
        samplesPerSecond = static_cast<int32_t>(rate);
        channels = channelCount;
        if ((encoding & 0x0F) == 0x0F)
            bitsPerSample = 8;
        else if (encoding & 0x40)
            bitsPerSample = 16;
        else if (encoding & 0x100)
            bitsPerSample = 32;
        else
            throw io::IOException(lang::Format("Invalid bits per sample while reading {0}", name));
        dataSize = -1;
        break;
    }
    decoder = handle.release();
    readerCount.fetch_add(1, std::memory_order_relaxed);
}

int AudioReader::readMp3Data(void* buffer, int count, int position)
{
    const int frameBytes = bitsPerSample / 8 * channels;
    if (!decoder || frameBytes <= 0)
        return 0;
    const off_t target = position / frameBytes;
    unsigned char input[FEED_BYTES];

    if (mpg123_tell(decoder) != target)
    {
        off_t inputOffset = 0;
        off_t answer = mpg123_feedseek(decoder, target, SEEK_SET, &inputOffset);
        // Ends at the end of the stream or on an error, where the seek can
        // never be answered.
        while (answer != target && answer != 0)
        {
            if (answer < 0 && answer != MPG123_NEED_MORE)
                return 0;
            const int got = stream->read(input, FEED_BYTES);
            if (got <= 0)
                return 0;
            mpg123_feed(decoder, input, static_cast<size_t>(std::min(got, FEED_BYTES)));
            answer = mpg123_feedseek(decoder, target, SEEK_SET, &inputOffset);
        }
        if (inputOffset < 0 || inputOffset > INT_MAX || !stream->seek(static_cast<int>(inputOffset), 0))
            return 0;
    }

    unsigned char* out = static_cast<unsigned char*>(buffer);
    const size_t wanted = static_cast<size_t>(count);
    size_t done = 0;
    int result = mpg123_decode(decoder, nullptr, 0, out, wanted, &done);
    size_t written = done;
    while (result == MPG123_NEED_MORE && written < wanted)
    {
        const int got = stream->read(input, FEED_BYTES);
        if (got < 0)
            LANG_LOG(lang::log::ERROR, "Audio", "AudioReader::readData_mp3() ANOMALOUS BUFFER READ, returned len: %d",
                     got);
        if (got <= 0)
            break;
        done = 0;
        result = mpg123_decode(decoder, input, static_cast<size_t>(std::min(got, FEED_BYTES)), out + written,
                               wanted - written, &done);
        written += done;
    }
    return static_cast<int>(written);
}

AudioReader::~AudioReader()
{
    if (decoder)
    {
        mpg123_delete(decoder);
        readerCount.fetch_sub(1, std::memory_order_relaxed);
    }
}

} // namespace audio
