/*
 * Subscribes to the log for the object's lifetime and hands each record, formatted as one line, to
 * writeDebugOutput.
 */
#include "framework/DebugOutputLogger.h"

#include "framework/posix/DebugOutput.h"
#include "lang/Format.h"

namespace framework
{

DebugOutputLogger::DebugOutputLogger()
{
    lang::log::addListener(this);
}

DebugOutputLogger::~DebugOutputLogger()
{
    lang::log::removeListener(this);
}

void DebugOutputLogger::onMessage(const lang::log::Message& message)
{
    writeDebugOutput(formatLine(message));
}

std::string DebugOutputLogger::formatLine(const lang::log::Message& message)
{
    // A record without a file passes through unchanged, and no newline is added.
    if (!message.file)
        return message.message;
    const char* level = lang::log::getLevelName(message.level);
    // Without a channel the parenthesised part is left out: "a.cpp(12): [LEVEL]: hi\n".
    if (message.channel.empty())
        return lang::Format("{0}({1}): [{2}]: {3}\n", message.file, message.line, level, message.message)
            .format();
    return lang::Format("{0}({1}): [{2}] ({3}): {4}\n", message.file, message.line, level, message.channel,
                        message.message)
        .format();
}

} // namespace framework
