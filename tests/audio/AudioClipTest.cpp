/*
 * Tests AudioClip on raw PCM given with a format, on WAV, and on streams whose kind it must tell
 * from their content, and CompositeAudioClip, which reads its parts one after another. Every read
 * goes through an AudioClipCursor the caller owns, so two cursors read one clip independently.
 * readClip asks for a count of bytes and keeps only as many as read returned.
 */
#include "AudioTestSupport.h"

#include "audio/AudioClipCursor.h"
#include "audio/CompositeAudioClip.h"
#include "io/FileFormat.h"
#include "lang/Exception.h"

using namespace audiotest;

namespace
{

lang::Ptr<audio::AudioClip> memoryClip(const Bytes& pcm, int channels = 1, int bits = 8, int rate = 8000)
{
    audio::AudioFormat format;
    format.channels = channels;
    format.bitsPerSample = bits;
    format.samplesPerSecond = rate;
    // The clip takes its format from the caller alone, with no header to read.
    return lang::Ptr<audio::AudioClip>(new audio::AudioClip(pcm.data(), static_cast<int>(pcm.size()), format));
}

Bytes readClip(audio::AudioClip& clip, audio::AudioClipCursor& cursor, int count)
{
    Bytes out(static_cast<size_t>(count));
    // read returns how many bytes it gave, fewer than count near the end of the data, so the
    // vector is cut to that length.
    out.resize(static_cast<size_t>(clip.read(out.data(), count, &cursor)));
    return out;
}

} // namespace

TEST(AudioClip, RawPcmTakesItsFormatFromTheCaller)
{
    lang::Ptr<audio::AudioClip> clip = memoryClip(test::pattern(4000), 1, 16, 22050);
    EXPECT_EQ(1, clip->getFormatTag());
    EXPECT_EQ(1, clip->getChannels());
    EXPECT_EQ(22050, clip->getSampleRate());
    EXPECT_EQ(16, clip->getBitsPerSample());
    // Block align is channels times bits over 8, 1 * 16 / 8 = 2, and bytes per second is 22050 * 2
    // = 44100.
    EXPECT_EQ(2, clip->getBlockAlign());
    EXPECT_EQ(44100, clip->getBytesPerSecond());
    EXPECT_EQ(4000, clip->getDataSize());
}

TEST(AudioClip, CursorsOnOneClipReadIndependently)
{
    const Bytes pcm = test::pattern(100, 10);
    lang::Ptr<audio::AudioClip> clip = memoryClip(pcm);
    lang::Ptr<audio::AudioClipCursor> a(new audio::AudioClipCursor());
    lang::Ptr<audio::AudioClipCursor> b(new audio::AudioClipCursor());
    EXPECT_EQ(Bytes(pcm.begin(), pcm.begin() + 30), readClip(*clip, *a, 30));
    EXPECT_EQ(Bytes(pcm.begin(), pcm.begin() + 10), readClip(*clip, *b, 10));
    EXPECT_EQ(Bytes(pcm.begin() + 30, pcm.begin() + 60), readClip(*clip, *a, 30));
    // Cursor b is at 10, so asking for 200 gives the remaining 90 bytes and leaves it at 100; a
    // further read there gives nothing and does not move it.
    EXPECT_EQ(Bytes(pcm.begin() + 10, pcm.end()), readClip(*clip, *b, 200));
    EXPECT_EQ(60, a->position);
    EXPECT_EQ(100, b->position);
    EXPECT_TRUE(readClip(*clip, *b, 10).empty());
    EXPECT_EQ(100, b->position);
}

TEST(AudioClip, StreamedWavClipReadsFromItsStream)
{
    const Bytes pcm = test::pattern(64, 5);
    lang::Ptr<audio::AudioClip> clip(new audio::AudioClip(streamOf(test::makePcmWav(2, 11025, 16, pcm)), io::WAV));
    lang::Ptr<audio::AudioClipCursor> cursor(new audio::AudioClipCursor());
    EXPECT_EQ(2, clip->getChannels());
    EXPECT_EQ(64, clip->getDataSize());
    EXPECT_EQ(pcm, readClip(*clip, *cursor, 1000));
}

TEST(AudioClip, UnknownKindIsToldByItsContent)
{
    const Bytes pcm = test::pattern(48, 0x30);
    Bytes id3Mp3 = test::makeId3Tag(20);
    test::append(id3Mp3, test::makeSilentMp3Frames(20));
    struct Case
    {
        const char* name;
        Bytes file;
        int formatTag;
        int channels;
        int dataSize;
    };
    // An MP3 reports format tag 0 and data size -1, and its reads are not checked. A raw clip has
    // no format, so channels is 0 and its data is the whole file, header bytes included, as the
    // 12-byte RIFF case shows.
    const Case cases[] = {
        {"WAV", test::makePcmWav(2, 8000, 8, pcm), 1, 2, 48},
        {"MP3 after an ID3 tag", id3Mp3, 0, 2, -1},
        {"MP3 frame sync", test::makeSilentMp3Frames(20), 0, 2, -1},
        {"anything else is raw", pcm, 1, 0, 48},
        {"RIFF that is not WAVE is raw", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, 1, 0, 12},
        {"empty is raw", {}, 1, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        lang::Ptr<audio::AudioClip> clip(new audio::AudioClip(streamOf(c.file), io::UNKNOWN));
        EXPECT_EQ(c.formatTag, clip->getFormatTag());
        EXPECT_EQ(c.channels, clip->getChannels());
        EXPECT_EQ(c.dataSize, clip->getDataSize());
        if (c.dataSize >= 0)
        {
            lang::Ptr<audio::AudioClipCursor> cursor(new audio::AudioClipCursor());
            // Raw clips give back the file itself; the WAV gives only its PCM, without the header.
            const Bytes expected = c.formatTag == 1 && c.channels == 0 ? c.file : pcm;
            EXPECT_EQ(expected, readClip(*clip, *cursor, 1000));
        }
    }
}

TEST(CompositeAudioClip, ReadsAcrossTheSeamInPieces)
{
    const Bytes first = test::pattern(1000, 0);
    const Bytes second = test::pattern(500, 77);
    lang::Ptr<audio::CompositeAudioClip> clip(
        new audio::CompositeAudioClip({memoryClip(first), memoryClip(second)}));
    lang::Ptr<audio::AudioClipCursor> cursor(new audio::AudioClipCursor());
    Bytes expected = first;
    test::append(expected, second);

    Bytes all;
    std::vector<int> counts;
    for (int i = 0; i < 6; ++i)
    {
        // The fourth read takes the last 100 bytes of the first part and 200 of the second, so a
        // read runs on into the next part rather than stopping at the seam; five reads give all
        // 1500 bytes and the sixth none.
        const Bytes piece = readClip(*clip, *cursor, 300);
        counts.push_back(static_cast<int>(piece.size()));
        test::append(all, piece);
    }
    EXPECT_EQ((std::vector<int>{300, 300, 300, 300, 300, 0}), counts);
    EXPECT_EQ(expected, all);
    // The cursor ends on index 1, the last part, not past it.
    EXPECT_EQ(1, cursor->part);
    EXPECT_EQ(1500, clip->getDataSize());
}

TEST(CompositeAudioClip, AnswersTheFirstPartsFormatAndAnUnknownSizeWithAnMp3Part)
{
    lang::Ptr<audio::AudioClip> mp3(new audio::AudioClip(streamOf(test::makeSilentMp3Frames(20)), io::MP3));
    lang::Ptr<audio::CompositeAudioClip> clip(
        new audio::CompositeAudioClip({memoryClip(test::pattern(10), 2, 16, 44100), mp3}));
    EXPECT_EQ(2, clip->getChannels());
    EXPECT_EQ(16, clip->getBitsPerSample());
    EXPECT_EQ(44100, clip->getSampleRate());
    EXPECT_EQ(4, clip->getBlockAlign());
    EXPECT_EQ(1, clip->getFormatTag());
    // The format comes from the first part, with block align 2 * 16 / 8 = 4, while the total size
    // is -1 because the MP3 part's size is unknown.
    EXPECT_EQ(-1, clip->getDataSize());
}

TEST(CompositeAudioClip, RefusesAnEmptyListAndReadsNothingForAPartOutOfRange)
{
    EXPECT_THROW(audio::CompositeAudioClip(std::vector<lang::Ptr<audio::AudioClip>>()), lang::Exception);
    // A null part is refused as well as an empty list.
    EXPECT_THROW(audio::CompositeAudioClip({memoryClip(test::pattern(4)), nullptr}), lang::Exception);

    lang::Ptr<audio::CompositeAudioClip> clip(new audio::CompositeAudioClip({memoryClip(test::pattern(40))}));
    // With one part only index 0 exists, so -1 and any index from 1 up read nothing.
    for (int part : {-1, 1, 7})
    {
        SCOPED_TRACE(part);
        lang::Ptr<audio::AudioClipCursor> cursor(new audio::AudioClipCursor());
        cursor->part = part;
        EXPECT_TRUE(readClip(*clip, *cursor, 10).empty());
    }
}
