#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"
#include "lua/CallbackSlot.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace net
{

/// A synchronous HTTP client over one libcurl easy handle. Options, header
/// lines, cookies and callbacks persist from one transfer to the next.
///
/// Only http and https are followed, for redirections too (at most 20), over
/// HTTP/1.1 with TLS verification on. The proxy comes from the environment
/// (http_proxy, https_proxy, no_proxy), which libcurl reads itself.
///
/// A callback that throws aborts the transfer; the exception is rethrown
/// unchanged to the caller of get or post once libcurl has returned, and the
/// request stays usable with its settings.
///
/// One thread at a time; different threads use different requests.
class HttpRequest : public lang::Object
{
public:
    // The callback slots are invoked with exactly these signatures; a slot
    // bound to a member of another signature is never called.
    /// bool (double downloadTotal, double downloaded, double uploadTotal,
    /// double uploaded): false aborts the transfer.
    using ProgressCallback = bool(double, double, double, double);
    /// size_t (const char* data, size_t length): the number of body bytes
    /// taken; fewer than offered aborts the transfer.
    using WriteCallback = size_t(const char*, size_t);
    /// size_t (const char* line, size_t length): one received header line
    /// without its line end; fewer bytes taken than offered aborts.
    using HeaderCallback = size_t(const char*, size_t);
    /// size_t (char* buffer, size_t capacity): the number of request-body
    /// bytes put into `buffer`, 0 at the end.
    using ReadCallback = size_t(char*, size_t);

    struct Response
    {
        /// The status of the last response; 0 when none arrived.
        long status = 0;
        /// Empty when a write callback took the body.
        std::string body;
        /// The URL last used, after redirections.
        std::string effectiveUrl;
        /// Header lines of every response of the transfer, without line ends
        /// and without the blank lines that end each block but the ones
        /// between blocks; empty when a header callback was set.
        std::vector<std::string> headers;
        /// Every cookie the request knows, in the Netscape cookie-file format.
        std::vector<std::string> cookies;
    };

    static constexpr long DEFAULT_CONNECT_TIMEOUT_MS = 30000;
    static constexpr long DEFAULT_TIMEOUT_MS = 120000;
    static constexpr int64_t DEFAULT_MAX_BODY_SIZE = 64 * 1024 * 1024;
    static constexpr long DEFAULT_LOW_SPEED_BYTES = 1;
    static constexpr long DEFAULT_LOW_SPEED_SECONDS = 60;

    /// Throws net::HttpRequestException "Creating HttpRequest failed".
    HttpRequest();
    ~HttpRequest() override;

    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    /// Transfer failures throw net::HttpRequestException with libcurl's text
    /// for the error; HTTP error statuses are responses, not failures.
    Response get(const std::string& url);
    /// `body` is sent with its length.
    Response post(const std::string& url, const std::string& body);
    /// The body is pulled through `read` (a ReadCallback) and sent chunked.
    Response post(const std::string& url, const CallbackSlot& read);

    void setConnectTimeout(long milliseconds);
    /// The whole transfer, connection included, when the body is collected
    /// into Response::body; a streamed body has the low-speed limit instead.
    void setTimeout(long milliseconds);
    /// A transfer whose body goes to a write callback fails with "Timeout
    /// was reached" once it has moved fewer than `bytesPerSecond` on average
    /// for `seconds`: a long download lives, a dead one ends.
    void setLowSpeedLimit(long bytesPerSecond, long seconds);
    /// The largest body that the collection into Response::body keeps; a
    /// larger body fails with "Maximum file size exceeded". A body taken by
    /// a write callback has no cap: the callback decides.
    void setMaxBodySize(int64_t bytes);

    /// `line` is "Name: value"; it replaces an earlier line of the same name
    /// in any letter case. A line without ":" or with a line break throws
    /// net::HttpRequestException "Malformed header {0}".
    void setHeader(const std::string& line);
    void clearHeaders();
    /// As if a server had sent "Set-Cookie: " followed by `cookie`.
    void setCookie(const std::string& cookie);
    void clearCookies();

    /// An empty slot switches progress reports off.
    void setProgressCallback(const CallbackSlot& slot);
    /// An empty slot restores the collection into Response::body.
    void setWriteCallback(const CallbackSlot& slot);
    /// An empty slot restores the collection into Response::headers.
    void setHeaderCallback(const CallbackSlot& slot);

private:
    class Impl;
    lang::Ptr<Impl> impl;
};

} // namespace net
