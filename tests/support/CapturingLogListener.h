#pragma once

#include "lang/Log.h"

#include <mutex>
#include <string>
#include <vector>

namespace test
{

/// A log record as a listener keeps it: every field copied.
struct CapturedRecord
{
    int64_t timeMs;
    bool hasFile;
    std::string file;
    std::string function;
    int line;
    int level;
    std::string message;
    std::string channel;
};

/// Keeps a copy of every record it receives while registered (from
/// construction to destruction). Safe for records from several threads.
class CapturingLogListener : public lang::log::Listener
{
public:
    CapturingLogListener() { lang::log::addListener(this); }
    ~CapturingLogListener() { lang::log::removeListener(this); }

    void onMessage(const lang::log::Message& m) override
    {
        CapturedRecord r{
            m.timeMs,  m.file != nullptr, m.file ? m.file : "", m.function ? m.function : "", m.line, m.level,
            m.message, m.channel};
        std::lock_guard<std::mutex> guard(mutex);
        records.push_back(r);
    }

    std::vector<CapturedRecord> take()
    {
        std::lock_guard<std::mutex> guard(mutex);
        std::vector<CapturedRecord> out;
        out.swap(records);
        return out;
    }

    /// Takes every record and returns the messages of those at `level`.
    std::vector<std::string> takeMessages(int level)
    {
        std::vector<std::string> out;
        for (const CapturedRecord& r : take())
            if (r.level == level)
                out.push_back(r.message);
        return out;
    }

    /// The records on `channel` at `level`.
    std::vector<CapturedRecord> on(const std::string& channel, int level)
    {
        std::lock_guard<std::mutex> guard(mutex);
        std::vector<CapturedRecord> out;
        for (const CapturedRecord& r : records)
            if (r.channel == channel && r.level == level)
                out.push_back(r);
        return out;
    }

private:
    std::mutex mutex;
    std::vector<CapturedRecord> records;
};

} // namespace test
