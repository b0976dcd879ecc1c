/*
 * Wraps one libcurl easy handle that every call of an HttpRequest reuses, so cookies, headers and
 * settings carry over between requests. get and the two post forms set the method, then perform
 * builds the header list and picks buffering or caller callbacks for body, headers and upload. It
 * then applies the size and time limits and runs the transfer. The static callbacks find the Impl
 * through libcurl's user pointer and fill the Response of the running transfer. No exception
 * crosses libcurl: the first one is stored and rethrown after curl_easy_perform returns, and other
 * failures become HttpRequestException with libcurl's error text.
 */
#include "net/HttpRequest.h"

#include "lang/String.h"
#include "net/HttpRequestException.h"

#include <curl/curl.h>

#include <exception>
#include <map>
#include <memory>
#include <mutex>

namespace net
{

namespace
{

// curl_global_init runs once per process, under std::call_once, before the first handle is
// created.
void initialiseLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Wraps libcurl's description of the code in the exception type that every failure here throws.
HttpRequestException failure(CURLcode code)
{
    return HttpRequestException(lang::Format("{0}", curl_easy_strerror(code)));
}

// Lets a unique_ptr free a whole header or cookie list with curl_slist_free_all.
struct FreeList
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

using List = std::unique_ptr<curl_slist, FreeList>;

// A header line without its line end: "\r\n" or a bare "\n" (some servers
// end lines so; a fixed cut of two bytes would eat a character).
size_t lineLength(const char* line, size_t length)
{
    // "Host: a\r\n" of 9 bytes gives 7, "Host: a\n" also gives 7, and the blank line "\r\n" gives
    // 0, which marks the end of a header block.
    if (length > 0 && line[length - 1] == '\n')
        --length;
    if (length > 0 && line[length - 1] == '\r')
        --length;
    return length;
}

} // namespace

class HttpRequest::Impl : public lang::Object
{
public:
    // The handle is created in the constructor and released by curl_easy_cleanup in the
    // destructor.
    CURL* curl;
    /// Lower-cased name to the whole line.
    std::map<std::string, std::string> headers;
    // An empty slot means the collecting callback is used for write and header, and no callback at
    // all for read and progress.
    CallbackSlot progress;
    CallbackSlot write;
    CallbackSlot header;
    CallbackSlot read;
    int64_t maxBodySize = DEFAULT_MAX_BODY_SIZE;
    long timeoutMs = DEFAULT_TIMEOUT_MS;
    long lowSpeedBytes = DEFAULT_LOW_SPEED_BYTES;
    long lowSpeedSeconds = DEFAULT_LOW_SPEED_SECONDS;

    // State of the running transfer.
    Response* response = nullptr;
    // Set by collectBody when the cap is hit, so perform reports the size rather than libcurl's
    // write error.
    bool bodyTooLarge = false;
    /// What a callback threw; rethrown once libcurl has returned, since an
    /// exception unwinding through its frames leaves the handle broken.
    std::exception_ptr callbackError;

    Impl() : curl(nullptr)
    {
        initialiseLibrary();
        curl = curl_easy_init();
        if (!curl)
            throw HttpRequestException(lang::Format("Creating HttpRequest failed"));
        // No signals from worker threads (name resolution time-outs); sockets
        // are written with MSG_NOSIGNAL, so a peer that closes cannot raise
        // SIGPIPE either.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        // At most 20 redirects are followed in a row; past that the transfer fails with libcurl's
        // too-many-redirects code.
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 20L);
        // URLs come from scripts and redirections from servers.
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        // HTTP/2 would lower-case header names and change the status line.
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        // Both the peer certificate and the host name are verified; 2 is the value that requires
        // the name to match.
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        // The cookie engine in memory, without any file.
        curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
        // Set once for the handle; setConnectTimeout overwrites it directly, unlike the total
        // time-out that perform applies per transfer.
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, DEFAULT_CONNECT_TIMEOUT_MS);
        // Progress calls stay off until setProgressCallback installs a callback.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
    }

    ~Impl() override { curl_easy_cleanup(curl); }

    /// Runs one callback's work; an exception is kept and `abort`, the
    /// value that makes libcurl stop, returned in its place.
    template <class R, class Work> static R guarded(void* user, R abort, Work work)
    {
        Impl* self = static_cast<Impl*>(user);
        // After a first failure every later callback returns the abort value at once, so only the
        // first exception is kept and no caller code runs again.
        if (self->callbackError)
            return abort;
        try
        {
            return work(*self);
        }
        catch (...)
        {
            self->callbackError = std::current_exception();
            return abort;
        }
    }

    static size_t collectBody(char* data, size_t size, size_t count, void* user)
    {
        // size times count is the chunk's byte length; returning any other count tells libcurl to
        // stop with a write error.
        size_t length = size * count;
        return guarded<size_t>(user, 0,
                               [&](Impl& self) -> size_t
                               {
                                   std::string& body = self.response->body;
                                   // MAXFILESIZE refuses an announced length only; a body of unknown
                                   // length is counted here.
                                   if (static_cast<uint64_t>(body.size()) + length >
                                       static_cast<uint64_t>(self.maxBodySize))
                                   {
                                       // With a cap of 100, after 90 bytes a chunk of 20 gives 110
                                       // > 100, so the flag is set and 0 returned. libcurl stops,
                                       // and perform throws the file-size error in place of the
                                       // write error.
                                       self.bodyTooLarge = true;
                                       return 0;
                                   }
                                   body.append(data, length);
                                   return length;
                               });
    }

    static size_t callWrite(char* data, size_t size, size_t count, void* user)
    {
        // The callback's count goes straight back, so taking fewer bytes than offered ends the
        // transfer.
        return guarded<size_t>(
            user, 0,
            [&](Impl& self) { return self.write.invoke<size_t, const char*, size_t>(data, size * count); });
    }

    static size_t collectHeader(char* data, size_t size, size_t count, void* user)
    {
        size_t length = size * count;
        return guarded<size_t>(user, 0,
                               [&](Impl& self)
                               {
                                   // Lines of every response in the transfer land in one list.
                                   // After a 301 block ending in "", the next status line replaces
                                   // that blank, so the 301 lines are followed directly by the 200
                                   // lines; perform removes the last blank.
                                   std::vector<std::string>& lines = self.response->headers;
                                   // The blank line that ended the previous block goes when another
                                   // block follows.
                                   if (!lines.empty() && lines.back().empty())
                                       lines.pop_back();
                                   lines.emplace_back(data, lineLength(data, length));
                                   return length;
                               });
    }

    static size_t callHeader(char* data, size_t size, size_t count, void* user)
    {
        size_t length = size * count;
        return guarded<size_t>(user, 0,
                               [&](Impl& self)
                               {
                                   size_t content = lineLength(data, length);
                                   size_t taken =
                                       self.header.invoke<size_t, const char*, size_t>(data, content);
                                   // The callback sees the line without its end. When it takes all
                                   // of it, the full length, line end included, is reported and
                                   // libcurl goes on; a shorter count is passed back and stops the
                                   // transfer.
                                   return taken == content ? length : taken;
                               });
    }

    static size_t callRead(char* buffer, size_t size, size_t count, void* user)
    {
        // CURL_READFUNC_ABORT is used, not 0, because 0 would end the upload as though it were
        // complete.
        return guarded<size_t>(user, CURL_READFUNC_ABORT,
                               [&](Impl& self)
                               { return self.read.invoke<size_t, char*, size_t>(buffer, size * count); });
    }

    static int callProgress(void* user, curl_off_t downloadTotal, curl_off_t downloaded,
                            curl_off_t uploadTotal, curl_off_t uploaded)
    {
        // Any non-zero return aborts the transfer, so a callback answering false stops it, and so
        // does an exception.
        return guarded<int>(user, 1,
                            [&](Impl& self)
                            {
                                bool goOn = self.progress.invoke<bool, double, double, double, double>(
                                    static_cast<double>(downloadTotal), static_cast<double>(downloaded),
                                    static_cast<double>(uploadTotal), static_cast<double>(uploaded));
                                return goOn ? 0 : 1;
                            });
    }

    Response perform(const std::string& url)
    {
        Response result;
        // libcurl copies string options, so the URL need not outlive this call.
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());

        List list;
        // The map is sorted by lower-cased name, so the headers go out in that order, one line per
        // name.
        for (const auto& entry : headers)
        {
            curl_slist* grown = curl_slist_append(list.get(), entry.second.c_str());
            if (!grown)
                throw failure(CURLE_OUT_OF_MEMORY);
            // curl_slist_append returns the list's head, which is the pointer list already holds
            // once the list is non-empty. Releasing first keeps reset from freeing the list it is
            // about to take. On failure the old list stays owned and is freed as the throw
            // unwinds.
            list.release();
            list.reset(grown);
        }
        // libcurl keeps only the pointer, so the list must live until the transfer returns; it is
        // detached below before it is freed.
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list.get());

        if (write.isEmpty())
        {
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Impl::collectBody);
        }
        else
        {
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Impl::callWrite);
        }
        // Every callback receives this Impl as its user pointer.
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION,
                         header.isEmpty() ? &Impl::collectHeader : &Impl::callHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
        if (read.isEmpty())
        {
            // Reset here so a reader installed by an earlier post stays out of this transfer.
            curl_easy_setopt(curl, CURLOPT_READFUNCTION, nullptr);
            curl_easy_setopt(curl, CURLOPT_READDATA, nullptr);
        }
        else
        {
            curl_easy_setopt(curl, CURLOPT_READFUNCTION, &Impl::callRead);
            curl_easy_setopt(curl, CURLOPT_READDATA, this);
        }
        // The cap and the total time-out guard memory and a caller waiting for
        // the whole body; a streamed body is the callback's to bound, and only
        // a transfer that has stopped moving ends.
        const bool streamed = !write.isEmpty();
        // A value of 0 turns each of these libcurl limits off. A streamed transfer runs with no
        // cap and no total time-out; a buffered one runs with no low-speed limit.
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(streamed ? 0 : maxBodySize));
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, streamed ? 0L : timeoutMs);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, streamed ? lowSpeedBytes : 0L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, streamed ? lowSpeedSeconds : 0L);

        // The callbacks write into this local Response, reachable only while curl_easy_perform
        // runs; the pointer is cleared straight after.
        response = &result;
        // Flags left by an earlier transfer are reset so they cannot fail this one.
        bodyTooLarge = false;
        callbackError = nullptr;
        CURLcode code = curl_easy_perform(curl);
        response = nullptr;
        // The header list is detached from the handle before it is freed, so the handle never
        // keeps a freed pointer.
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
        list.reset();

        // A callback's own exception is reported first, then the body cap, then libcurl's code. In
        // the first two cases that code only says the transfer was aborted.
        if (callbackError)
        {
            std::exception_ptr error = callbackError;
            // Cleared before rethrowing so the next transfer starts clean even though this one
            // leaves by exception.
            callbackError = nullptr;
            std::rethrow_exception(error);
        }
        if (bodyTooLarge)
            throw failure(CURLE_FILESIZE_EXCEEDED);
        if (code != CURLE_OK)
            throw failure(code);

        // Reached only when the transfer succeeded; a 404 or 500 is still returned here with its
        // status.
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
        char* effective = nullptr;
        if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
            result.effectiveUrl = effective;
        curl_slist* cookies = nullptr;
        // libcurl allocates the cookie list for the caller, so it is owned here and freed once its
        // lines are copied.
        if (curl_easy_getinfo(curl, CURLINFO_COOKIELIST, &cookies) == CURLE_OK)
        {
            List owned(cookies);
            for (curl_slist* c = cookies; c; c = c->next)
                result.cookies.push_back(c->data);
        }
        // Drops the blank line that ended the last header block.
        if (!result.headers.empty() && result.headers.back().empty())
            result.headers.pop_back();
        return result;
    }
};

HttpRequest::HttpRequest() : impl(new Impl()) {}

HttpRequest::~HttpRequest() {}

HttpRequest::Response HttpRequest::get(const std::string& url)
{
    CURL* curl = impl->curl;
    curl_easy_setopt(curl, CURLOPT_POST, 0L);
    // A reader left by a streamed post is cleared, and HTTPGET switches the handle's method back
    // to GET.
    impl->read.clear();
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    return impl->perform(url);
}

HttpRequest::Response HttpRequest::post(const std::string& url, const std::string& body)
{
    CURL* curl = impl->curl;
    curl_easy_setopt(curl, CURLOPT_POST, 0L);
    impl->read.clear();
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // The size is set before the data, so libcurl takes the body by length rather than up to a
    // zero byte, and binary bodies go out whole.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    // The text is the caller's and used during the call only.
    struct Forget
    {
        CURL* curl;
        // Runs when post returns or throws, because libcurl keeps only the pointer into body.
        ~Forget() { curl_easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr); }
    } forget{curl};
    return impl->perform(url);
}

HttpRequest::Response HttpRequest::post(const std::string& url, const CallbackSlot& read)
{
    CURL* curl = impl->curl;
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // Cleared so the body comes from the read callback and not from an earlier text post's buffer.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);
    // A size left from a text post would cut this body: -1 sends it chunked.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(-1));
    impl->read.assign(read);
    return impl->perform(url);
}

void HttpRequest::setConnectTimeout(long milliseconds)
{
    // Applied to the handle at once and kept for every later transfer.
    curl_easy_setopt(impl->curl, CURLOPT_CONNECTTIMEOUT_MS, milliseconds);
}

void HttpRequest::setTimeout(long milliseconds)
{
    // Stored and applied by perform only to buffered transfers; 0 means no limit.
    impl->timeoutMs = milliseconds;
}

void HttpRequest::setLowSpeedLimit(long bytesPerSecond, long seconds)
{
    // Applied only to streamed transfers: libcurl ends a transfer that stays below bytesPerSecond
    // for that many seconds in a row.
    impl->lowSpeedBytes = bytesPerSecond;
    impl->lowSpeedSeconds = seconds;
}

void HttpRequest::setMaxBodySize(int64_t bytes)
{
    // A negative value becomes 0, which makes any buffered body of one byte or more fail with the
    // file-size error.
    impl->maxBodySize = bytes < 0 ? 0 : bytes;
}

void HttpRequest::setHeader(const std::string& line)
{
    size_t colon = line.find(':');
    // A line break inside the line would add header lines of its own.
    if (colon == std::string::npos || line.find_first_of("\r\n") != std::string::npos)
        throw HttpRequestException(lang::Format("Malformed header {0}", line));
    // Lines are keyed by the lower-cased name before the colon. "Accept: a" then "accept: b"
    // leaves only the second line, while "Accept : a" is kept under "accept ", a key of its own.
    impl->headers[lang::toLowerCase(line.substr(0, colon))] = line;
}

void HttpRequest::clearHeaders()
{
    impl->headers.clear();
}

void HttpRequest::setCookie(const std::string& cookie)
{
    // The "Set-Cookie: " prefix makes libcurl parse the text as a header line into its in-memory
    // cookie store.
    std::string line = "Set-Cookie: " + cookie;
    curl_easy_setopt(impl->curl, CURLOPT_COOKIELIST, line.c_str());
}

void HttpRequest::clearCookies()
{
    // "ALL" erases every cookie the handle holds, whether it was set here or received.
    curl_easy_setopt(impl->curl, CURLOPT_COOKIELIST, "ALL");
}

void HttpRequest::setProgressCallback(const CallbackSlot& slot)
{
    CURL* curl = impl->curl;
    impl->progress.assign(slot);
    if (slot.isEmpty())
    {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, nullptr);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, nullptr);
        return;
    }
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Impl::callProgress);
    // The callback reaches this Impl through that pointer, the same one the other callbacks get.
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, impl.get());
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
}

void HttpRequest::setWriteCallback(const CallbackSlot& slot)
{
    // Takes effect at the next transfer, where perform chooses between this callback and
    // collecting the body.
    impl->write.assign(slot);
}

void HttpRequest::setHeaderCallback(const CallbackSlot& slot)
{
    // Read at the next transfer; while the slot is empty, header lines are collected into the
    // response.
    impl->header.assign(slot);
}

} // namespace net
