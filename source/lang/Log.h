#pragma once

#include <cstdint>
#include <string>

namespace lang
{
namespace log
{

/// Log levels; any other value is named "UNKNOWN".
enum Level
{
    AUDIT = 0,
    ERROR = 1,
    WARNING = 2,
    INFO = 3,
    DEBUG = 4,
    VERBOSE = 5,
};

/// "AUDIT", "ERROR", "WARNING", "INFO", "DEBUG", "VERBOSE" or "UNKNOWN".
const char* getLevelName(int level);

/// One log record. It lives on the stack of the log call: a listener copies
/// what it keeps.
struct Message
{
    /// Calendar seconds since 1970 times 1000 plus the monotonic clock's
    /// milliseconds modulo 1000 (neither monotonic nor exact; nothing reads it).
    int64_t timeMs;
    /// Null for records without a source (then function is null, line 0).
    const char* file;
    const char* function;
    int32_t line;
    int32_t level;
    std::string message;
    std::string channel;
};

/// Receives every record. onMessage may run on several threads at once.
class Listener
{
public:
    virtual void onMessage(const Message& message) = 0;

protected:
    // Listeners are destroyed through their own type, never through this one.
    ~Listener() = default;
};

/// Builds one record and hands it to every listener. Without listeners it
/// returns at once without rendering. Never throws. Pass outside text as the
/// argument of "%s", never as the format.
void write(const char* file, const char* function, const std::string& channel, int line, int level,
           const char* format, ...) __attribute__((format(printf, 6, 7)));

/// Registers `listener` (at most once). Not from within onMessage.
void addListener(Listener* listener);

/// Unregisters `listener`. When it returns, no delivery to the listener is in
/// progress on another thread and none will start, so the listener may be
/// destroyed. Removing the last listener frees the hub.
void removeListener(Listener* listener);

} // namespace log
} // namespace lang

/// Logs with the caller's file, qualified function and line.
#define LANG_LOG(level, channel, ...)                                                                        \
    ::lang::log::write(__FILE__, __PRETTY_FUNCTION__, (channel), __LINE__, (level), __VA_ARGS__)
#define LANG_LOG_ERROR(...) LANG_LOG(::lang::log::ERROR, std::string(), __VA_ARGS__)
#define LANG_LOG_WARNING(...) LANG_LOG(::lang::log::WARNING, std::string(), __VA_ARGS__)
#define LANG_LOG_INFO(...) LANG_LOG(::lang::log::INFO, std::string(), __VA_ARGS__)
#define LANG_LOG_DEBUG(...) LANG_LOG(::lang::log::DEBUG, std::string(), __VA_ARGS__)
