#pragma once

#include "lang/Log.h"

#include <string>

namespace framework
{

/// The log listener of the process: writes each record as one line to the
/// debugger output (standard error here). Registers itself for its lifetime.
/// Keeps no state, so records may arrive on several threads at once.
class DebugOutputLogger : public lang::log::Listener
{
public:
    DebugOutputLogger();
    ~DebugOutputLogger();

    DebugOutputLogger(const DebugOutputLogger&) = delete;
    DebugOutputLogger& operator=(const DebugOutputLogger&) = delete;

    void onMessage(const lang::log::Message& message) override;

    /// The text written for `message`: the bare message for a record without
    /// a file, else "file(line): [LEVEL]: text\n", with " (channel)" after the
    /// level when the record has a channel.
    static std::string formatLine(const lang::log::Message& message);
};

} // namespace framework
