/*
 * Checks level availability with one blocking HTTP GET. run builds a LevelCheck on its own stack,
 * starts a thread on work and joins it, so the object outlives the thread. work fills the shared
 * result under the mutex, and parseResponse and percentEncode are helpers that touch no shared
 * state.
 */
#include "LevelCheck.h"

#include "io/ByteArrayInputStream.h"
#include "lang/Func.h"
#include "lang/Mutex.h"
#include "lang/MutexLock.h"
#include "lang/Ptr.h"
#include "lang/Thread.h"
#include "lua/CallbackSlot.h"
#include "net/HttpFileInputStream.h"
#include "net/HttpRequest.h"

#include <climits>
#include <cstdlib>
#include <vector>

LevelCheck::LevelCheck(const std::string& url, long timeoutMs, Result& result, lang::Mutex& mutex,
                       const std::atomic<bool>& cancelled)
    : url(url), timeoutMs(timeoutMs), result(result), mutex(mutex), cancelled(cancelled)
{
}

void LevelCheck::run(const std::string& url, long timeoutMs, Result& result, lang::Mutex& mutex,
                     const std::atomic<bool>& cancelled)
{
    LevelCheck check(url, timeoutMs, result, mutex, cancelled);
    lang::Ptr<lang::Thread> thread(new lang::Thread(lang::Func(&LevelCheck::work, &check), true));
    thread->join();
}

void LevelCheck::work()
{
    // The lock is held for the whole transfer, so readers of result wait until it ends. timeToNext
    // and status are reset first; today keeps its old value unless the answer names one.
    lang::MutexLock lock(mutex);
    result.timeToNext = -1;
    result.status = 0;
    try
    {
        if (cancelled)
        {
            result.status = -1;
            return;
        }
        net::HttpRequest request;
        request.setTimeout(timeoutMs);
        // Each progress report polls cancelled, and a false return aborts the transfer.
        request.setProgressCallback(CallbackSlot(this, &LevelCheck::progress));
        net::HttpFileInputStream in(url, request);
        // An error page is no answer.
        if (in.getStatusCode() < 200 || in.getStatusCode() > 299)
        {
            result.status = -1;
            return;
        }
        io::ByteArrayInputStream bytes(in);
        const char* data = reinterpret_cast<const char*>(bytes.data());
        // A body with no data is read as empty text, which parses to nothing.
        std::string body = data != nullptr ? std::string(data, static_cast<size_t>(bytes.available())) : "";
        parseResponse(body, result.today, result.timeToNext);
        result.status = 1;
    }
    catch (...)
    {
        // Nothing may leave the thread.
        result.status = -1;
    }
}

bool LevelCheck::progress(double, double, double, double)
{
    return !cancelled;
}

void LevelCheck::parseResponse(const std::string& body, std::string& today, int& timeToNext)
{
    std::vector<std::string> tokens;
    if (!body.empty())
    {
        size_t start = 0;
        for (;;)
        {
            size_t comma = body.find(',', start);
            tokens.push_back(body.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    // Every token is tried as a name, with the next token as its value. Example:
    // "today,42,seconds-to-next,3600" sets today to "42" and timeToNext to 3600; a name in the
    // last token is ignored.
    for (size_t i = 0; i + 1 < tokens.size(); ++i)
    {
        if (tokens[i] == "today")
        {
            today = tokens[i + 1];
        }
        else if (tokens[i] == "seconds-to-next")
        {
            // Text that is not a number gives 0.
            long value = std::strtol(tokens[i + 1].c_str(), nullptr, 10);
            if (value > INT_MAX)
                value = INT_MAX;
            else if (value < INT_MIN)
                value = INT_MIN;
            timeToNext = static_cast<int>(value);
        }
    }
}

std::string LevelCheck::percentEncode(const std::string& text)
{
    static const char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text)
    {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~';
        if (plain)
        {
            out += static_cast<char>(c);
        }
        else
        {
            out += '%';
            // The high and low four bits pick the two hex digits; a space, 0x20, becomes "%20".
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}
