// The MP3 half of audio::AudioReader: libmpg123 through its feed interface.

#include "audio/AudioReader.h"

#include "io/FileFormat.h"
#include "io/IOException.h"
#include "lang/Format.h"
#include "lang/Log.h"

#include <mpg123.h>

#include <algorithm>
#include <atomic>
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

    if (!feedUntilFormat(handle.get(), false))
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
    decoder = handle.release();
    readerCount.fetch_add(1, std::memory_order_relaxed);
}

bool AudioReader::feedUntilFormat(mpg123_handle_struct* handle, bool again)
{
    // Opened again on the same stream, the decoder need not announce the
    // format it already has: a first frame decoded does as well.
    unsigned char input[FEED_BYTES];
    for (;;)
    {
        const int got = stream->read(input, FEED_BYTES);
        if (got <= 0)
            return false;
        size_t done = 0;
        const int result =
            mpg123_decode(handle, input, static_cast<size_t>(std::min(got, FEED_BYTES)), nullptr, 0, &done);
        if (result == MPG123_NEW_FORMAT || (again && result == MPG123_OK))
            return true;
        if (result != MPG123_NEED_MORE)
            return false;
    }
}

int AudioReader::decodeMp3(uint8_t* out, int count)
{
    unsigned char input[FEED_BYTES];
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

int AudioReader::readMp3Data(void* buffer, int count, int position)
{
    if (!decoder)
        return 0;
    // Seeking decodes from the start (backward) or on (forward) and drops
    // what comes before the position, rather than through mpg123_feedseek:
    // libmpg123 1.31.2 writes out of bounds there when a damaged info frame
    // meets its frame index (found by fuzzing). The result is the straight
    // decode's, exactly; seeks happen only when plays of one streamed clip
    // alternate or a loop starts again. The position is counted here, since
    // mpg123_tell runs ahead of the output near the gapless end.
    if (position < decodedBytes)
    {
        if (mpg123_open_feed(decoder) != MPG123_OK || !stream->seek(0, 0) || !feedUntilFormat(decoder, true))
            return 0;
        decodedBytes = 0;
    }
    uint8_t dropped[4608];
    while (decodedBytes < position)
    {
        const int want = static_cast<int>(std::min<int64_t>(position - decodedBytes, sizeof dropped));
        const int got = decodeMp3(dropped, want);
        decodedBytes += got;
        if (got < want)
            return 0;
    }
    const int got = decodeMp3(static_cast<uint8_t*>(buffer), count);
    decodedBytes += got;
    return got;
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
