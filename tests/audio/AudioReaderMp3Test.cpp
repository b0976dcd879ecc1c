/*
 * Tests audio::AudioReader on MP3 input built in memory. The tests cover format getters, gapless
 * sample counts, reads at arbitrary positions, refusal of input with no usable header, truncated
 * files, a leading ID3 tag and a source that fails partway. Each test opens a reader over a byte
 * array through openReader and pulls bytes with readAt or readAll. Results are compared with sizes
 * worked out from frame and sample counts, or with one straight read of the same tone.
 */
#include "AudioTestSupport.h"

#include "io/FileFormat.h"
#include "io/IOException.h"
#include "support/CapturingLogListener.h"

#include <cstdlib>

using namespace audiotest;

namespace
{

// One second of a stereo tone, reused by the tests below.
const Bytes& tone()
{
    // Built on the first call and kept in a function-local static, so the encoding is done once
    // and every test gets the same bytes: 44100 samples per channel at 44100 Hz, stereo, which is
    // 44100 * 2 * 2 = 176400 bytes once decoded.
    static const Bytes bytes = test::makeMp3Tone(44100, 2, 44100);
    return bytes;
}

/// Forwards to a byte array, but answers -1 once `goodReads` reads are done,
/// as a failing source would.
class FailingStream : public io::InputStream
{
public:
    FailingStream(const Bytes& bytes, int goodReads) : io::InputStream(streamOf(bytes)), goodReads(goodReads) {}

    int read(void* buffer, int length) override
    {
        // The counter goes up on every call, failed ones included. With goodReads = 2, calls 0 and
        // 1 are forwarded, and call 2 and every later call return -1.
        if (reads++ >= goodReads)
            return -1;
        return io::InputStream::read(buffer, length);
    }

private:
    // Number of reads passed through to the byte array before the stream starts answering -1.
    int goodReads;
    int reads = 0;
};

} // namespace

TEST(AudioReaderMp3, HandBuiltFramesDecodeToSilence)
{
    lang::Ptr<audio::AudioReader> reader = openReader(test::makeSilentMp3Frames(20), io::MP3);
    EXPECT_EQ(44100, reader->getSampleRate());
    EXPECT_EQ(2, reader->getChannels());
    EXPECT_EQ(16, reader->getBitsPerSample());
    // For MP3 the reader reports the data size as -1 and leaves the WAV-only fields (format tag,
    // block align, bytes per second) at zero.
    EXPECT_EQ(-1, reader->getDataSize());
    EXPECT_EQ(0, reader->getFormatTag());
    EXPECT_EQ(0, reader->getBlockAlign());
    EXPECT_EQ(0, reader->getBytesPerSecond());
    // 20 frames of 1152 stereo 16-bit samples, measured with libmpg123 1.31.2.
    EXPECT_EQ(Bytes(92160, 0), readAll(*reader, 0, 4000));
}

TEST(AudioReaderMp3, EncodedToneReadsItsFormat)
{
    struct Case
    {
        const char* name;
        int rate;
        int channels;
    };
    const Case cases[] = {{"stereo 44100", 44100, 2}, {"mono 22050", 22050, 1}, {"mono 8000", 8000, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The third argument is the sample count per channel. For "mono 8000" that is 4000
        // samples, so the expected decoded size is 4000 * 1 * 2 = 8000 bytes.
        lang::Ptr<audio::AudioReader> reader = openReader(test::makeMp3Tone(c.rate, c.channels, c.rate / 2), io::MP3);
        EXPECT_EQ(c.rate, reader->getSampleRate());
        EXPECT_EQ(c.channels, reader->getChannels());
        EXPECT_EQ(16, reader->getBitsPerSample());
        EXPECT_EQ(-1, reader->getDataSize());
        // Gapless decoding drops the encoder's delay and padding: the samples
        // given are the ones encoded.
        EXPECT_EQ(static_cast<size_t>(c.rate / 2 * c.channels * 2), readAll(*reader).size());
    }
}

TEST(AudioReaderMp3, ReadAtAnyPositionGivesWhatAStraightReadGivesThere)
{
    lang::Ptr<audio::AudioReader> straight = openReader(tone(), io::MP3);
    const Bytes all = readAll(*straight);
    // One second of 16-bit stereo at 44100 Hz is 44100 * 4 = 176400 bytes, and this read is the
    // reference for every case below.
    ASSERT_EQ(44100u * 4, all.size());

    struct Case
    {
        const char* name;
        int earlier;
        int position;
    };
    // The earlier read puts the decoder somewhere else before the checked read, so each case
    // checks a seek in one direction. "forward near the end" ends at 175000 + 600 = 175600, inside
    // the 176400 bytes.
    const Case cases[] = {
        {"forward within a frame", 0, 400},
        {"forward across many frames", 0, 100000},
        {"backward", 120000, 4000},
        {"backward to the start", 50000, 0},
        {"forward near the end", 8000, 175000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        lang::Ptr<audio::AudioReader> reader = openReader(tone(), io::MP3);
        readAt(*reader, c.earlier, 1000);
        const Bytes got = readAt(*reader, c.position, 600);
        ASSERT_EQ(600u, got.size());
        EXPECT_EQ(Bytes(all.begin() + c.position, all.begin() + c.position + 600), got);
    }
}

TEST(AudioReaderMp3, RefusesWhatHoldsNoFormat)
{
    Bytes garbage = test::pattern(5000, 7);
    const Bytes single = test::makeSilentMp3Frames(1);
    struct Case
    {
        const char* name;
        Bytes file;
    };
    // A single well-formed frame is refused with the same message as random bytes and empty input.
    const Case cases[] = {{"garbage", garbage}, {"a single frame", single}, {"empty", {}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        bool wasIO = false;
        // The catch only records that the exception was an io::IOException and rethrows it, so
        // messageOf still gets its message.
        const std::string message = messageOf([&] {
            try
            {
                openReader(c.file, io::MP3);
            }
            catch (const io::IOException&)
            {
                wasIO = true;
                throw;
            }
        });
        EXPECT_EQ("Failed to read MP3 header while reading ByteArrayInputStream", message);
        EXPECT_TRUE(wasIO);
    }
}

TEST(AudioReaderMp3, FileCutMidStreamEndsWithAShortRead)
{
    // Keeps the first half of the encoded bytes, so the stream ends inside the audio and not at a
    // frame boundary that the encoder chose.
    const Bytes cut(tone().begin(), tone().begin() + static_cast<long>(tone().size() / 2));
    lang::Ptr<audio::AudioReader> reader = openReader(cut, io::MP3);
    const Bytes all = readAll(*reader, 0, 10000);
    EXPECT_GT(all.size(), 0u);
    EXPECT_LT(all.size(), 44100u * 4);
    // Past the end, also after seeking there.
    EXPECT_TRUE(readAt(*reader, 44100 * 4, 100).empty());
    // Seeking to the exact end of what was decoded also gives nothing, and does not decode past
    // the cut.
    EXPECT_TRUE(readAt(*reader, static_cast<int>(all.size()), 100).empty());
}

TEST(AudioReaderMp3, ReadsAfterAnId3Tag)
{
    Bytes file = test::makeId3Tag(64);
    test::append(file, test::makeSilentMp3Frames(20));
    lang::Ptr<audio::AudioReader> reader = openReader(file, io::MP3);
    EXPECT_EQ(44100, reader->getSampleRate());
    // 20 frames * 1152 samples * 2 channels * 2 bytes = 92160, the same as without the tag, so the
    // tag adds no audio.
    EXPECT_EQ(92160u, readAll(*reader).size());
}

TEST(AudioReaderMp3, ANegativeReadIsLoggedAndEndsTheData)
{
    test::CapturingLogListener log;
    // Two reads succeed and the third fails. The reader is built directly rather than through
    // openReader because it needs this stream.
    lang::Ptr<io::InputStream> stream(new FailingStream(tone(), 2));
    lang::Ptr<audio::AudioReader> reader(new audio::AudioReader(stream, io::MP3));
    const Bytes all = readAll(*reader);
    // What the fed bytes held, then nothing.
    EXPECT_LT(all.size(), 44100u * 4);
    const std::vector<test::CapturedRecord> errors = log.on("Audio", lang::log::ERROR);
    ASSERT_GE(errors.size(), 1u);
    // Only the first ERROR record on the "Audio" channel is checked. Further reads may log more.
    EXPECT_EQ("AudioReader::readData_mp3() ANOMALOUS BUFFER READ, returned len: -1", errors[0].message);
}
