#pragma once

#include <atomic>
#include <string>

namespace lang
{
class Mutex;
}

/// The level-availability check: a GET of the level server's address on a
/// worker thread that the caller waits for, and the reading of its
/// comma-separated answer.
class LevelCheck
{
public:
    struct Result
    {
        std::string today;
        /// Seconds until the next level; -1 until an answer gives it.
        int timeToNext = -1;
        /// 1 answered, -1 failed, 0 before a check.
        int status = 0;
    };

    /// Runs the request on a new thread and returns when it ended; `result`
    /// is written under `mutex`. Throws lang::Exception when no thread could
    /// be started. `timeoutMs` bounds the whole transfer; once `cancelled`
    /// is set the transfer aborts (status -1), and none starts.
    static void run(const std::string& url, long timeoutMs, Result& result, lang::Mutex& mutex,
                    const std::atomic<bool>& cancelled);

    /// Reads "today" and "seconds-to-next" pairs from the comma-separated
    /// `body`; what it does not name stays. A number is saturated to int.
    static void parseResponse(const std::string& body, std::string& today, int& timeToNext);

    /// Every byte outside A-Z, a-z, 0-9 and "-._~" as %XX.
    static std::string percentEncode(const std::string& text);

private:
    LevelCheck(const std::string& url, long timeoutMs, Result& result, lang::Mutex& mutex,
               const std::atomic<bool>& cancelled);
    void work();
    bool progress(double downloadTotal, double downloaded, double uploadTotal, double uploaded);

    std::string url;
    long timeoutMs;
    Result& result;
    lang::Mutex& mutex;
    const std::atomic<bool>& cancelled;
};
