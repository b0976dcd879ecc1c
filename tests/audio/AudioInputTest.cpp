/*
 * Tests AudioInput: the order in which its constructor checks a format, and records that are
 * created with a length in seconds and handed to every registered RecordListener when removed.
 * RecordingListener copies each record's bytes and notes the channel count and id, so later checks
 * see what each call delivered.
 */
#include "audio/AudioInput.h"
#include "lang/Exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

struct Call
{
    std::vector<uint8_t> data;
    int channels;
    int id;
};

class RecordingListener : public audio::RecordListener
{
public:
    void recordFinished(const uint8_t* data, int size, const audio::AudioFormat* format, int id) override
    {
        calls.push_back({std::vector<uint8_t>(data, data + size), format->channels, id});
    }

    std::vector<Call> calls;
};

} // namespace

TEST(AudioInput, RefusesFormatsInTheOrderOfItsChecks)
{
    struct Case
    {
        const char* name;
        audio::AudioFormat format;
        std::string message;
    };
    // Each case also breaks every check after its own, so the message shows which check runs
    // first: channels, then bits, then rate; 44000 Hz is refused where 44100 passes.
    const Case cases[] = {
        {"3 channels", formatOf(3, 24, 44000), "Unsupported count of channels while creating AudioInput"},
        {"0 channels", formatOf(0, 16, 44100), "Unsupported count of channels while creating AudioInput"},
        {"24 bits", formatOf(2, 24, 44000), "Unsupported bits per sample while creating AudioInput"},
        {"44000 Hz", formatOf(2, 16, 44000), "Unsupported samples per second while creating AudioInput"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        try
        {
            audio::AudioInput input(c.format);
            ADD_FAILURE() << "no exception";
        }
        catch (const lang::Exception& e)
        {
            EXPECT_EQ(c.message, e.what());
        }
    }
}

TEST(AudioInput, RecordsAreZeroBytesOfTheAskedLengthWithIdsAcrossInputs)
{
    lang::Ptr<audio::AudioInput> a(new audio::AudioInput(formatOf(2, 16, 8000)));
    lang::Ptr<audio::AudioInput> b(new audio::AudioInput(formatOf(1, 8, 11025)));
    EXPECT_TRUE(a->start());
    // start reports success, yet the input does not count as started.
    EXPECT_FALSE(a->isStarted());

    RecordingListener listener;
    a->addListener(&listener);
    const int first = a->createRecord(0.5f);
    const int second = b->createRecord(1.0f);
    const int third = a->createRecord(-2.0f);
    // Ids are numbered across inputs: the record made on b falls between the two made on a.
    EXPECT_EQ(first + 1, second);
    EXPECT_EQ(first + 2, third);

    a->removeRecord(first);
    ASSERT_EQ(1u, listener.calls.size());
    // Half a second at 8000 Hz, 2 channels and 2 bytes per sample is 0.5 * 8000 * 2 * 2 = 16000
    // zero bytes.
    EXPECT_EQ(std::vector<uint8_t>(16000, 0), listener.calls[0].data);
    EXPECT_EQ(2, listener.calls[0].channels);
    EXPECT_EQ(first, listener.calls[0].id);

    // A negative length makes an empty record.
    a->removeRecord(third);
    ASSERT_EQ(2u, listener.calls.size());
    EXPECT_TRUE(listener.calls[1].data.empty());
}

TEST(AudioInput, RemoveRecordTellsEachListenerOnceAndAnUnknownIdNone)
{
    lang::Ptr<audio::AudioInput> input(new audio::AudioInput(formatOf(1, 8, 8000)));
    RecordingListener one;
    RecordingListener two;
    input->addListener(&one);
    input->addListener(&two);
    // Adding one listener twice still gives it a single call per record, as checked below.
    input->addListener(&one);
    const int id = input->createRecord(0.25f);

    // An id that was never made reaches no listener.
    input->removeRecord(id + 1000);
    EXPECT_TRUE(one.calls.empty());
    EXPECT_TRUE(two.calls.empty());

    input->removeRecord(id);
    ASSERT_EQ(1u, one.calls.size());
    ASSERT_EQ(1u, two.calls.size());
    // 0.25 * 8000 * 1 channel * 1 byte = 2000 bytes.
    EXPECT_EQ(2000u, one.calls[0].data.size());

    // The record is gone after the first removal, so a second one tells no listener.
    input->removeRecord(id);
    EXPECT_EQ(1u, one.calls.size());
}
