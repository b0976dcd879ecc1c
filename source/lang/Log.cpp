/*
 * The front end of the logging hub: write stamps a record with source, level, channel and time and
 * passes the still-unformatted text to the registry, which renders it once and calls each
 * listener; add and remove forward to the registry.
 */
#include "lang/Log.h"

#include "lang/LogRegistry.h"

#include <chrono>
#include <cstdarg>
#include <ctime>

namespace lang
{
namespace log
{

namespace
{

int64_t recordTime()
{
    // Calendar seconds, with the sub-second part from the monotonic clock.
    int64_t seconds = static_cast<int64_t>(std::time(nullptr));
    int64_t counterMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    // Seconds 1000 and counter 12345 ms give 1000345.
    return seconds * 1000 + counterMs % 1000;
}

} // namespace

const char* getLevelName(int level)
{
    static const char* const names[] = {"AUDIT", "ERROR", "WARNING", "INFO", "DEBUG", "VERBOSE"};
    // Negative or too-large levels map to UNKNOWN instead of indexing past the table.
    if (level < 0 || level >= static_cast<int>(sizeof names / sizeof names[0]))
        return "UNKNOWN";
    return names[level];
}

void write(const char* file, const char* function, const std::string& channel, int line, int level,
           const char* format, ...)
{
    // Skips all work, including copying the channel, when no listener exists.
    if (!Registry::isActive())
        return;
    try
    {
        Message message;
        message.timeMs = recordTime();
        message.file = file;
        message.function = function;
        message.line = line;
        message.level = level;
        message.channel = channel;

        va_list args;
        va_start(args, format);
        Registry::deliver(message, format, args);
        va_end(args);
    }
    catch (...)
    {
        // Out of memory while copying the channel: the record is dropped.
    }
}

void addListener(Listener* listener)
{
    Registry::add(listener);
}

void removeListener(Listener* listener)
{
    Registry::remove(listener);
}

} // namespace log
} // namespace lang
