// The output end to end on SDL's disk audio driver, which writes what the
// device plays into a file in a temporary folder. Each test plays until the
// recording holds what it checks (or for a fixed time when it checks for no
// sound) and then stops: none needs a sound card.

#include "AudioTestSupport.h"

#include "audio/AudioOutput.h"
#include "io/IOException.h"
#include "lang/Exception.h"
#include "lang/Log.h"
#include "support/CapturingLogListener.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

using namespace audiotest;

namespace
{

audio::AudioFormat formatOf(int channels, int bits, int rate)
{
    audio::AudioFormat f;
    f.channels = channels;
    f.bitsPerSample = bits;
    f.samplesPerSecond = rate;
    return f;
}

/// 1000 samples from 1000 up in steps of 29: none is silence, and each is
/// still at least 3 after -50 dB.
std::vector<int16_t> ramp()
{
    std::vector<int16_t> r;
    for (int i = 0; i < 1000; ++i)
        r.push_back(static_cast<int16_t>(1000 + 29 * i));
    return r;
}

lang::Ptr<audio::AudioClip> clipOf(const std::vector<int16_t>& samples, int channels = 1, int rate = 8000)
{
    const Bytes pcm = test::samples16(samples);
    return lang::Ptr<audio::AudioClip>(
        new audio::AudioClip(pcm.data(), static_cast<int>(pcm.size()), formatOf(channels, 16, rate)));
}

void playFor(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

/// A clip that gives a constant until its second read, then throws.
class FailingClip : public audio::AudioClip
{
public:
    int read(void* buffer, int count, audio::AudioClipCursor* cursor) override
    {
        if (reads++ >= 1)
            throw io::IOException(lang::Format("Failed to read {0} bytes from {1}", count, "broken.wav"));
        int16_t* out = static_cast<int16_t*>(buffer);
        for (int i = 0; i < count / 2; ++i)
            out[i] = 5;
        cursor->position += count;
        return count;
    }
    int getChannels() const override { return 1; }

private:
    int reads = 0;
};

/// The index of the first sample that is not silence, or the size.
size_t firstSound(const std::vector<int16_t>& samples, size_t from = 0)
{
    while (from < samples.size() && samples[from] == 0)
        ++from;
    return from;
}

/// The index of the first 8-bit sample that is not silence, or the size.
/// Silence is 127 (the ring's fill) or 128 (SDL's, while paused).
size_t firstSound8(const std::string& bytes)
{
    size_t from = 0;
    while (from < bytes.size() && (bytes[from] == 127 || static_cast<uint8_t>(bytes[from]) == 128))
        ++from;
    return from;
}

class AudioOutputDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        // The disk driver otherwise writes sdlaudio.raw into the working folder.
        setenv("SDL_DISKAUDIOFILE", recording().c_str(), 1);
        // The driver takes one device period per pass and then waits this
        // many milliseconds (8 to 12 ms of sound at the rates used here):
        // slower than real time, so the ring lasts some 250 ms of wall time
        // and a feeder held up by a busy machine still keeps ahead of it.
        setenv("SDL_DISKAUDIODELAY", "40", 1);
    }

    void TearDown() override
    {
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_DISKAUDIODELAY");
    }

    std::string recording() const { return folder.file("played.raw"); }

    /// Plays on until `enough` holds for the samples recorded so far; the
    /// limit is generous because a busy machine starves the driver's thread.
    template <class F> void playUntil(F enough) const
    {
        test::waitFor(30, [&] { return enough(recorded16()); });
    }

    /// Plays on until `count` samples, and 100 ms more at 8000 Hz to show
    /// what follows them, came after the first sound.
    void playUntilSounded(size_t count) const
    {
        playUntil([count](const std::vector<int16_t>& played)
                  { return firstSound(played) + count + 800 <= played.size(); });
    }

    /// What the device played, as 16-bit samples; read after the output is gone.
    std::vector<int16_t> recorded16() const
    {
        const std::string bytes = test::readFile(recording());
        std::vector<int16_t> out;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            out.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8)));
        return out;
    }

    test::TempFolder folder;
};

} // namespace

TEST(AudioOutput, ConstructorRefusesFormatsInTheOrderOfItsChecks)
{
    struct Case
    {
        const char* name;
        audio::AudioFormat format;
        std::string message;
    };
    const Case cases[] = {
        {"3 channels", formatOf(3, 24, 44000), "Unsupported count of channels while creating AudioOutput"},
        {"24 bits", formatOf(2, 24, 44000), "Unsupported bits per sample while creating AudioOutput"},
        {"44000 Hz", formatOf(2, 16, 44000), "Unsupported samples per second while creating AudioOutput"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.message, messageOf([&] { audio::AudioOutput output(c.format); }));
    }
}

TEST_F(AudioOutputDevice, PlaysARampContiguouslyAfterLeadingSilence)
{
    {
        lang::Ptr<audio::AudioOutput> output(new audio::AudioOutput(formatOf(1, 16, 8000)));
        EXPECT_EQ(1.0f, output->getMasterVolume());
        EXPECT_EQ(-1, output->play(clipOf(ramp()).get(), 1.0f, false, 0));
        ASSERT_TRUE(output->start());
        EXPECT_TRUE(output->isStarted());
        EXPECT_GE(output->play(clipOf(ramp()).get(), 1.0f, false, 0), 0);
        playUntilSounded(1000);
        output->stop();
        EXPECT_FALSE(output->isStarted());
        EXPECT_EQ(-1, output->play(clipOf(ramp()).get(), 1.0f, false, 0));
    }
    const std::vector<int16_t> played = recorded16();
    const size_t start = firstSound(played);
    ASSERT_LE(start + 1000, played.size()) << "the ramp did not play within the time limit";
    EXPECT_EQ(ramp(), std::vector<int16_t>(played.begin() + start, played.begin() + start + 1000));
    EXPECT_EQ(played.size(), firstSound(played, start + 1000));
}

TEST_F(AudioOutputDevice, MasterVolumeIsTheLogarithmicCurve)
{
    {
        lang::Ptr<audio::AudioOutput> output(new audio::AudioOutput(formatOf(1, 16, 8000)));
        output->setMasterVolume(0.5f);
        EXPECT_EQ(0.5f, output->getMasterVolume());
        // Outside 0..1 is refused as a whole.
        for (float refused : {1.5f, -0.1f, std::nanf("")})
        {
            output->setMasterVolume(refused);
            EXPECT_EQ(0.5f, output->getMasterVolume());
        }
        ASSERT_TRUE(output->start());
        output->play(clipOf(ramp()).get(), 1.0f, false, 0);
        playUntilSounded(1000);
    }
    const std::vector<int16_t> played = recorded16();
    const size_t start = firstSound(played);
    ASSERT_LE(start + 1000, played.size()) << "the ramp did not play within the time limit";
    // -50 dB is 10^-2.5 in amplitude, rounded.
    const std::vector<int16_t> expected = ramp();
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(expected[i] * std::pow(10.0, -2.5), played[start + i], 1.0);
    }
}

TEST_F(AudioOutputDevice, StartsAgainAfterStop)
{
    {
        lang::Ptr<audio::AudioOutput> output(new audio::AudioOutput(formatOf(2, 16, 8000)));
        ASSERT_TRUE(output->start());
        EXPECT_TRUE(output->start());
        playFor(100);
        output->stop();
        output->stop();
        ASSERT_TRUE(output->start());
        // A mono clip on the stereo output: both channels.
        EXPECT_GE(output->play(clipOf(ramp()).get(), 1.0f, false, 0), 0);
        playUntilSounded(2000);
        output->stop();
    }
    const std::vector<int16_t> played = recorded16();
    const size_t start = firstSound(played);
    ASSERT_LE(start + 2000, played.size()) << "the ramp did not play within the time limit";
    const std::vector<int16_t> expected = ramp();
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_EQ(expected[i], played[start + 2 * i]);
        ASSERT_EQ(expected[i], played[start + 2 * i + 1]);
    }
}

TEST_F(AudioOutputDevice, EightBitOutputPlaysItsBytes)
{
    Bytes pcm;
    for (int i = 0; i < 400; ++i)
        pcm.push_back(static_cast<uint8_t>(10 + i % 100 * 2));
    {
        lang::Ptr<audio::AudioOutput> output(new audio::AudioOutput(formatOf(1, 8, 8000)));
        lang::Ptr<audio::AudioClip> clip(
            new audio::AudioClip(pcm.data(), static_cast<int>(pcm.size()), formatOf(1, 8, 8000)));
        ASSERT_TRUE(output->start());
        output->play(clip.get(), 1.0f, false, 0);
        test::waitFor(30,
                      [&]
                      {
                          const std::string sofar = test::readFile(recording());
                          return firstSound8(sofar) + pcm.size() <= sofar.size();
                      });
    }
    const std::string played = test::readFile(recording());
    const size_t start = firstSound8(played);
    ASSERT_LE(start + pcm.size(), played.size()) << "the clip did not play within the time limit";
    EXPECT_EQ(pcm, Bytes(played.begin() + static_cast<long>(start), played.begin() + static_cast<long>(start + pcm.size())));
}

/// The broken entry sounds (5, or 305 with the other one) until it fails;
/// then the other one alone (300) until the stop, and silence after it. On a
/// busy machine the feeder may mix between the two play calls, so the broken
/// one can sound alone first and leave a gap before the other one starts.
/// Returns how many samples the other one sounded alone.
size_t soundedOn(const std::vector<int16_t>& played, size_t* end = nullptr)
{
    size_t i = firstSound(played);
    while (i < played.size() && (played[i] == 305 || played[i] == 5))
        ++i;
    i = firstSound(played, i);
    size_t alone = i;
    while (alone < played.size() && played[alone] == 300)
        ++alone;
    if (end)
        *end = alone;
    return alone - i;
}

TEST_F(AudioOutputDevice, AClipThatThrowsEndsOnlyItsEntry)
{
    test::CapturingLogListener log;
    {
        lang::Ptr<audio::AudioOutput> output(new audio::AudioOutput(formatOf(1, 16, 8000)));
        ASSERT_TRUE(output->start());
        lang::Ptr<FailingClip> broken(new FailingClip());
        output->play(broken.get(), 1.0f, true, 0);
        output->play(clipOf(std::vector<int16_t>(16, 300)).get(), 1.0f, true, 1);
        playUntil([](const std::vector<int16_t>& played) { return soundedOn(played) >= 800; });
        output->stop();
    }
    const std::vector<int16_t> played = recorded16();
    ASSERT_LT(firstSound(played), played.size()) << "nothing played within the time limit";
    size_t end = 0;
    EXPECT_GE(soundedOn(played, &end), 200u) << "the other entry did not sound on";
    EXPECT_EQ(played.size(), firstSound(played, end));
    EXPECT_EQ(1u, log.on("Audio", lang::log::ERROR).size());
}

TEST_F(AudioOutputDevice, DestroyingARunningOutputReturns)
{
    lang::Ptr<audio::AudioOutput> output(new audio::AudioOutput(formatOf(2, 16, 44100)));
    ASSERT_TRUE(output->start());
    output->play(clipOf(ramp(), 2, 44100).get(), 1.0f, true, 0);
    playFor(50);
    output = nullptr;
    SUCCEED();
}

TEST_F(AudioOutputDevice, WithoutItsDriverPlaysSilentlyOnTheDummyDriver)
{
    setenv("SDL_AUDIODRIVER", "nosuch", 1);
    test::CapturingLogListener log;
    lang::Ptr<audio::AudioOutput> output(new audio::AudioOutput(formatOf(2, 16, 44100)));
    const std::vector<test::CapturedRecord> warnings = log.on("Audio", lang::log::WARNING);
    ASSERT_EQ(1u, warnings.size());
    EXPECT_NE(std::string::npos, warnings[0].message.find("Audio target 'nosuch' not available"));
    ASSERT_TRUE(output->start());
    EXPECT_GE(output->play(clipOf(ramp(), 2, 44100).get(), 1.0f, false, 0), 0);
    playFor(50);
    output->stop();
    output = nullptr;
    EXPECT_FALSE(test::exists(recording()));
}
