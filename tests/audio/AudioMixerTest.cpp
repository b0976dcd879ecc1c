/*
 * Tests AudioMixer: the arithmetic of mix16 and mix8 as clips are summed, scaled and clamped, and
 * the rules for entries that play, pause, stop, loop, finish or fail. An entry made by play stays
 * pending until a mix pass makes it active, and operations reach both kinds. Ids count up from 0
 * in each mixer across all tracks, and each track from 0 to 7 has its own volume and limit on
 * entries. A mixer refuses to play until setEnabled(true), so each test enables it first.
 */
#include "AudioTestSupport.h"

#include "audio/AudioMixer.h"
#include "io/IOException.h"
#include "lang/Exception.h"
#include "lang/Log.h"
#include "support/CapturingLogListener.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace audiotest;

namespace
{

// Builds a 16-bit clip at 8000 Hz; with 2 channels the samples are interleaved left, right.
lang::Ptr<audio::AudioClip> clip16(const std::vector<int16_t>& samples, int channels = 1)
{
    const Bytes pcm = test::samples16(samples);
    audio::AudioFormat format;
    format.channels = channels;
    format.bitsPerSample = 16;
    format.samplesPerSecond = 8000;
    return lang::Ptr<audio::AudioClip>(new audio::AudioClip(pcm.data(), static_cast<int>(pcm.size()), format));
}

lang::Ptr<audio::AudioClip> clip8(const Bytes& pcm)
{
    audio::AudioFormat format;
    format.channels = 1;
    format.bitsPerSample = 8;
    format.samplesPerSecond = 8000;
    return lang::Ptr<audio::AudioClip>(new audio::AudioClip(pcm.data(), static_cast<int>(pcm.size()), format));
}

std::vector<int16_t> mix16(audio::AudioMixer& mixer, size_t samples, int channels)
{
    // The region is first filled with 0xAB, so a byte the mixer leaves unwritten shows up as a
    // wrong sample.
    Bytes region(samples * 2, 0xAB);
    mixer.mix16(region.data(), static_cast<uint32_t>(region.size()), channels);
    std::vector<int16_t> out;
    for (size_t i = 0; i < samples; ++i)
        out.push_back(static_cast<int16_t>(region[2 * i] | (region[2 * i + 1] << 8)));
    return out;
}

Bytes mix8(audio::AudioMixer& mixer, size_t bytes)
{
    // Same fill as mix16, so silence must be written by the mixer as 128.
    Bytes region(bytes, 0xAB);
    mixer.mix8(region.data(), static_cast<uint32_t>(region.size()));
    return region;
}

/// A clip that delivers its bytes until `failAfter` reads, then throws as a
/// failing file stream would.
class FailingClip : public audio::AudioClip
{
public:
    FailingClip(int value, int failAfter) : value(value), failAfter(failAfter) {}

    int read(void* buffer, int count, audio::AudioClipCursor* cursor) override
    {
        // reads counts every call, so with failAfter 1 the first read delivers and the second
        // throws.
        if (reads++ >= failAfter)
            throw io::IOException(lang::Format("Failed to read {0} bytes from {1}", count, "broken.wav"));
        int16_t* out = static_cast<int16_t*>(buffer);
        // Fills count / 2 samples with value and moves the cursor by count bytes, so the clip
        // never runs out of data.
        for (int i = 0; i < count / 2; ++i)
            out[i] = static_cast<int16_t>(value);
        cursor->position += count;
        return count;
    }
    int getChannels() const override { return 1; }

private:
    int value;
    int failAfter;
    int reads = 0;
};

const float NaN = std::numeric_limits<float>::quiet_NaN();

} // namespace

TEST(AudioMixer, Mix16Arithmetic)
{
    struct Entry
    {
        std::vector<int16_t> samples;
        int channels;
        float volume;
        bool loop;
        int track;
    };
    struct Case
    {
        const char* name;
        std::vector<Entry> entries;
        float track2Volume;
        int outputChannels;
        std::vector<int16_t> expected;
    };
    // Worked cases: 30000 + 30000 clamps to 32767 and 20000 - 25000 gives -5000; 4000 * 0.5 * 0.5
    // gives 1000; volume 100 turns 10 into 1000 but saturates at full scale; 1e30 turns 1 into
    // only 256, so the gain is capped; 0.0002 is under 1/4096 and gives 0 where 30000 * 0.0002
    // would be 6.
    const Case cases[] = {
        {"unity gain passes through exactly",
         {{{1000, -2000, 32767, -32768, 1, -1}, 1, 1.0f, false, 0}}, 1.0f, 1,
         {1000, -2000, 32767, -32768, 1, -1}},
        {"two near-full-scale entries clamp",
         {{{30000, -30000, 20000}, 1, 1.0f, false, 0}, {{30000, -30000, -25000}, 1, 1.0f, false, 1}}, 1.0f, 1,
         {32767, -32768, -5000}},
        {"mono clip on stereo output duplicates each sample",
         {{{100, -200, 300}, 1, 1.0f, false, 0}}, 1.0f, 2,
         {100, 100, -200, -200, 300, 300}},
        {"stereo clip on stereo output is taken as it is",
         {{{100, -200, 300, 400}, 2, 1.0f, false, 0}}, 1.0f, 2,
         {100, -200, 300, 400}},
        {"a short clip leaves silence for the rest of the region",
         {{{5, 6}, 1, 1.0f, false, 0}}, 1.0f, 1,
         {5, 6, 0, 0, 0}},
        {"a looping clip fills the region without a gap",
         {{{1, 2, 3}, 1, 1.0f, true, 0}}, 1.0f, 1,
         {1, 2, 3, 1, 2, 3, 1, 2}},
        {"volume and track volume multiply",
         {{{4000, -4000}, 1, 0.5f, false, 2}}, 0.5f, 1,
         {1000, -1000}},
        {"volume 100 saturates instead of wrapping",
         {{{32767, -32768, 10}, 1, 100.0f, false, 0}}, 1.0f, 1,
         {32767, -32768, 1000}},
        {"a huge volume is clamped, not wrapped",
         {{{1, -1, 0}, 1, 1e30f, false, 0}}, 1.0f, 1,
         {256, -256, 0}},
        {"NaN volume is silent", {{{1000, 2000}, 1, NaN, false, 0}}, 1.0f, 1, {0, 0}},
        {"negative volume is silent", {{{1000, 2000}, 1, -1.0f, false, 0}}, 1.0f, 1, {0, 0}},
        {"gain under 1/4096 is silent", {{{30000, 30000}, 1, 0.0002f, false, 0}}, 1.0f, 1, {0, 0}},
        {"track volume 0 is silent", {{{30000, 30000}, 1, 1.0f, false, 2}}, 0.0f, 1, {0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        lang::Ptr<audio::AudioMixer> mixer(new audio::AudioMixer());
        mixer->setEnabled(true);
        // Only entries on track 2 use this volume; the others keep the default of 1.
        mixer->setTrackVolume(2, c.track2Volume);
        for (const Entry& e : c.entries)
            ASSERT_GE(mixer->play(clip16(e.samples, e.channels).get(), e.volume, e.loop, e.track), 0);
        EXPECT_EQ(c.expected, mix16(*mixer, c.expected.size(), c.outputChannels));
    }
}

TEST(AudioMixer, Mix8Arithmetic)
{
    struct Case
    {
        const char* name;
        std::vector<Bytes> entries;
        float volume;
        Bytes expected;
    };
    // 8-bit samples are unsigned around 128: 250 + 250 is 122 + 122 above it and clamps to 255, 5
    // + 5 clamps to 0, and 128 + 200 is 0 + 72 above, giving 200. Half volume puts 228 at 128 + 50
    // = 178, and volume 100 turns 129 into 128 + 100 = 228.
    const Case cases[] = {
        {"unity gain passes through", {{0, 1, 127, 128, 200, 255}}, 1.0f, {0, 1, 127, 128, 200, 255}},
        {"sums stay within 0..255", {{250, 5, 128}, {250, 5, 200}}, 1.0f, {255, 0, 200}},
        {"half volume", {{228, 28}}, 0.5f, {178, 78}},
        {"volume 100 saturates", {{255, 0, 129}}, 100.0f, {255, 0, 228}},
        {"NaN volume is silent", {{255, 0}}, NaN, {128, 128}},
        {"nothing playing is the midpoint", {}, 1.0f, {128, 128, 128}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        lang::Ptr<audio::AudioMixer> mixer(new audio::AudioMixer());
        mixer->setEnabled(true);
        for (const Bytes& e : c.entries)
            ASSERT_GE(mixer->play(clip8(e).get(), c.volume, false, 0), 0);
        EXPECT_EQ(c.expected, mix8(*mixer, c.expected.size()));
    }
}

TEST(AudioMixer, SilentEntryStillAdvancesAndFinishes)
{
    lang::Ptr<audio::AudioMixer> mixer(new audio::AudioMixer());
    mixer->setEnabled(true);
    // The gain 0.0001 is under the silence threshold, yet the entry still reads its clip on every
    // pass.
    const int id = mixer->play(clip16({100, 200, 300, 400}).get(), 0.0001f, false, 0);
    EXPECT_EQ((std::vector<int16_t>{0, 0, 0}), mix16(*mixer, 3, 1));
    EXPECT_TRUE(mixer->isPlaying(id));
    // The first pass read 3 of the 4 samples and this one reads the last, so the entry still
    // plays.
    mix16(*mixer, 3, 1);
    EXPECT_TRUE(mixer->isPlaying(id));
    // The first read that gives nothing finishes it; the next pass erases it.
    mix16(*mixer, 3, 1);
    EXPECT_FALSE(mixer->isPlaying(id));
    EXPECT_EQ(0u, mixer->countPlaying(0));
    mixer->setVolume(id, 1.0f);
    // A finished entry is gone, so setting its volume brings nothing back.
    EXPECT_EQ((std::vector<int16_t>{0, 0}), mix16(*mixer, 2, 1));
}

TEST(AudioMixer, PlayRefusesWhileDisabledAndWhenTheTrackIsFull)
{
    lang::Ptr<audio::AudioMixer> mixer(new audio::AudioMixer());
    lang::Ptr<audio::AudioClip> clip = clip16({1, 2, 3, 4});
    EXPECT_EQ(-1, mixer->play(clip.get(), 1.0f, false, 1));
    EXPECT_EQ(0u, mixer->countPlaying(1));

    mixer->setEnabled(true);
    mixer->setTrackLimit(1, 4);
    std::vector<int> ids;
    for (int i = 0; i < 4; ++i)
        ids.push_back(mixer->play(clip.get(), 1.0f, true, 1));
    // Ids start at 0 in a fresh mixer; the play refused while disabled used none.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), ids);
    // The four entries fill track 1, so this is refused and uses no id; the next play, on track 2,
    // has its own limit and shares the counter, so it gets 4.
    EXPECT_EQ(-1, mixer->play(clip.get(), 1.0f, true, 1));
    // Other tracks keep their own limits.
    EXPECT_EQ(4, mixer->play(clip.get(), 1.0f, true, 2));

    // Paused entries count; a stopped one frees its slot before any pass.
    mixer->pause(ids[0]);
    EXPECT_EQ(-1, mixer->play(clip.get(), 1.0f, true, 1));
    mixer->stop(ids[1]);
    EXPECT_EQ(3u, mixer->countPlaying(1));
    // Id 4 went to track 2, so this one is 5.
    EXPECT_EQ(5, mixer->play(clip.get(), 1.0f, true, 1));

    mixer->setTrackLimit(3, 0);
    EXPECT_EQ(-1, mixer->play(clip.get(), 1.0f, false, 3));

    mixer->setEnabled(false);
    EXPECT_EQ(-1, mixer->play(clip.get(), 1.0f, false, 0));
}

TEST(AudioMixer, EntryOperationsReachPendingAndActiveEntries)
{
    lang::Ptr<audio::AudioMixer> mixer(new audio::AudioMixer());
    mixer->setEnabled(true);
    lang::Ptr<audio::AudioClip> a = clip16({10, 20, 30, 40, 50, 60});
    lang::Ptr<audio::AudioClip> b = clip16({1, 1, 1, 1, 1, 1});
    const int first = mixer->play(a.get(), 1.0f, false, 0);
    mix16(*mixer, 2, 1);
    // `first` is active now, `second` still pending.
    const int second = mixer->play(a.get(), 1.0f, false, 0);
    const int other = mixer->play(b.get(), 1.0f, false, 0);
    // isPlaying with a clip asks whether any entry of that clip plays.
    EXPECT_TRUE(mixer->isPlaying(a.get()));

    // Pausing by clip reaches both entries of a, the active first and the pending second, so only
    // b sounds.
    mixer->pause(a.get());
    EXPECT_EQ((std::vector<int16_t>{1, 1}), mix16(*mixer, 2, 1));
    mixer->resume(second);
    // second starts from the clip's start, 10 and 20, plus b's 1.
    EXPECT_EQ((std::vector<int16_t>{11, 21}), mix16(*mixer, 2, 1));
    mixer->resumeAll();
    mixer->setVolume(other, 0.0f);
    // first resumes where it paused, at 30 and 40, and second has also reached 30 and 40, while
    // volume 0 silences b.
    EXPECT_EQ((std::vector<int16_t>{30 + 30, 40 + 40}), mix16(*mixer, 2, 1));

    mixer->stop(a.get());
    EXPECT_FALSE(mixer->isPlaying(first));
    EXPECT_FALSE(mixer->isPlaying(second));
    EXPECT_TRUE(mixer->isPlaying(other));
    // An entry still pending when its clip is stopped is stopped too.
    const int late = mixer->play(a.get(), 1.0f, false, 0);
    mixer->stop(a.get());
    EXPECT_FALSE(mixer->isPlaying(late));

    mixer->pauseAll();
    EXPECT_EQ((std::vector<int16_t>{0}), mix16(*mixer, 1, 1));
    mixer->stopAll();
    EXPECT_FALSE(mixer->isPlaying(b.get()));
    // This pass erases the stopped entries, after which each clip is held only by the test's Ptr.
    mix16(*mixer, 1, 1);
    // Erased entries release their clips.
    EXPECT_EQ(1, a->getRefCount());
    EXPECT_EQ(1, b->getRefCount());
}

TEST(AudioMixer, TrackOperationsRefuseTracksOutsideZeroToSeven)
{
    lang::Ptr<audio::AudioMixer> mixer(new audio::AudioMixer());
    mixer->setEnabled(true);
    lang::Ptr<audio::AudioClip> clip = clip16({1});
    // Every track operation, play included, must raise the same message for a bad track.
    const std::function<void(audio::AudioMixer&, int)> operations[] = {
        [](audio::AudioMixer& m, int t) { m.setTrackVolume(t, 0.5f); },
        [](audio::AudioMixer& m, int t) { m.getTrackVolume(t); },
        [](audio::AudioMixer& m, int t) { m.setTrackLimit(t, 2); },
        [](audio::AudioMixer& m, int t) { m.countPlaying(t); },
        [&clip](audio::AudioMixer& m, int t) { m.play(clip.get(), 1.0f, false, t); },
    };
    for (int track : {-1, 8, 100})
    {
        for (const auto& operation : operations)
        {
            SCOPED_TRACE(track);
            EXPECT_EQ("Track " + std::to_string(track) + " out of bounds! Range [0-7]",
                      messageOf([&] { operation(*mixer, track); }));
        }
    }
    // The refused calls left nothing on track 7, which itself is valid.
    EXPECT_EQ(0u, mixer->countPlaying(7));
}

TEST(AudioMixer, TrackVolumesAreClampedToZeroToOne)
{
    lang::Ptr<audio::AudioMixer> mixer(new audio::AudioMixer());
    struct Case
    {
        float given;
        float stored;
    };
    // Values above 1 or below 0 are clamped and NaN becomes 0; a track never set keeps 1.
    const Case cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.25f, 0.25f}, {NaN, 0.0f}, {1.0f, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.given);
        mixer->setTrackVolume(3, c.given);
        EXPECT_EQ(c.stored, mixer->getTrackVolume(3));
    }
    EXPECT_EQ(1.0f, mixer->getTrackVolume(0));
}

TEST(AudioMixer, AClipThatThrowsEndsOnlyItsOwnEntry)
{
    test::CapturingLogListener log;
    lang::Ptr<audio::AudioMixer> mixer(new audio::AudioMixer());
    mixer->setEnabled(true);
    lang::Ptr<FailingClip> broken(new FailingClip(7, 1));
    const int brokenId = mixer->play(broken.get(), 1.0f, true, 0);
    const int good = mixer->play(clip16({100, 100, 100, 100, 100, 100, 100, 100}).get(), 1.0f, true, 0);

    // The first pass mixes the broken clip's 7 with 100; in the second its read throws and only
    // that entry ends, while the good looping one goes on alone.
    EXPECT_EQ((std::vector<int16_t>{107, 107}), mix16(*mixer, 2, 1));
    EXPECT_EQ((std::vector<int16_t>{100, 100}), mix16(*mixer, 2, 1));
    EXPECT_EQ((std::vector<int16_t>{100, 100}), mix16(*mixer, 2, 1));
    EXPECT_FALSE(mixer->isPlaying(brokenId));
    EXPECT_TRUE(mixer->isPlaying(good));

    const std::vector<test::CapturedRecord> errors = log.on("Audio", lang::log::ERROR);
    ASSERT_EQ(1u, errors.size());
    // The exception's message is logged once as an error on Audio; 4 bytes is the read of 2 16-bit
    // samples.
    EXPECT_EQ("Failed to read 4 bytes from broken.wav", errors[0].message);
}

TEST(AudioMixer, ALoopingClipWithoutDataFinishes)
{
    lang::Ptr<audio::AudioMixer> mixer(new audio::AudioMixer());
    mixer->setEnabled(true);
    // A looping entry whose clip gives nothing would never advance, so it ends on its first pass
    // instead.
    const int id = mixer->play(clip16({}).get(), 1.0f, true, 0);
    EXPECT_EQ((std::vector<int16_t>{0, 0, 0}), mix16(*mixer, 3, 1));
    EXPECT_FALSE(mixer->isPlaying(id));
}
