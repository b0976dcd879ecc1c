/*
 * Validates a capture format and manages zero-filled record buffers. createRecord sizes a record
 * and registers it under a process-wide id. removeRecord hands the record's bytes to each listener
 * before dropping it. start and stop do nothing, so isStarted stays false.
 */
#include "audio/AudioInputImpl.h"

#include "lang/Exception.h"
#include "lang/FloatToInt.h"
#include "lang/Format.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace audio
{

namespace
{

// Record ids count across every input of the process.
std::atomic<int32_t> nextRecordId(0);

bool isSupportedRate(int rate)
{
    // Only these exact rates pass: 44100 matches, 44000 does not.
    static const int rates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 64000, 88200, 96000};
    return std::find(std::begin(rates), std::end(rates), rate) != std::end(rates);
}

} // namespace

AudioInputImpl::AudioInputImpl(const AudioFormat& format) : format(format), started(false)
{
    if (format.channels != 1 && format.channels != 2)
        throw lang::Exception(lang::Format("Unsupported count of channels while creating AudioInput"));
    if (format.bitsPerSample != 8 && format.bitsPerSample != 16)
        throw lang::Exception(lang::Format("Unsupported bits per sample while creating AudioInput"));
    if (!isSupportedRate(format.samplesPerSecond))
        throw lang::Exception(lang::Format("Unsupported samples per second while creating AudioInput"));
}

AudioInputImpl::~AudioInputImpl() {}

bool AudioInputImpl::start()
{
    return true;
}

void AudioInputImpl::stop() {}

bool AudioInputImpl::isStarted() const
{
    return started;
}

int AudioInputImpl::createRecord(float seconds)
{
    // bitsPerSample / 8 is integer division, giving 1 or 2 bytes per sample. For 16-bit stereo at
    // 44100 and 0.5 seconds: 2 * 0.5 * 2 * 44100 = 88200 bytes.
    const double bytes =
        static_cast<double>(format.bitsPerSample / 8) * seconds * format.channels * format.samplesPerSecond;
    // A negative, NaN or out-of-range length makes an empty record.
    const int32_t size = std::max(0, lang::floatToInt(bytes));
    lang::Ptr<RecordInfo> record(new RecordInfo());
    record->data.assign(static_cast<size_t>(size), 0);
    // Relaxed order is enough here: only the uniqueness of the id matters, not its ordering with
    // other memory.
    record->id = nextRecordId.fetch_add(1, std::memory_order_relaxed);
    records.push_back(record);
    return record->id;
}

void AudioInputImpl::removeRecord(int id)
{
    auto found = std::find_if(records.begin(), records.end(),
                              [id](const lang::Ptr<RecordInfo>& r) { return r->id == id; });
    if (found == records.end())
        return;
    // Kept alive across the calls, whatever a listener does to the list.
    lang::Ptr<RecordInfo> record = *found;
    // Iterating a copy keeps the loop valid if a listener calls addListener during its callback.
    const std::vector<RecordListener*> toldListeners = listeners;
    for (RecordListener* listener : toldListeners)
        listener->recordFinished(record->data.data(), static_cast<int>(record->data.size()), &format, id);
    // The record is searched for again by pointer, because a callback may have added or removed
    // records and so invalidated the earlier iterator.
    found = std::find(records.begin(), records.end(), record);
    if (found != records.end())
        records.erase(found);
}

void AudioInputImpl::addListener(RecordListener* listener)
{
    // Keeps the list free of duplicates, so each listener hears each record once.
    if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

} // namespace audio
