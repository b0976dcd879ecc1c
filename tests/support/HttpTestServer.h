#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test
{

/// One request as the server received it.
struct ReceivedRequest
{
    std::string method;
    std::string target;
    /// Header lines without line ends.
    std::vector<std::string> headers;
    /// The body, chunked transfer decoded.
    std::string body;
    /// The value of the first header of `name` (any letter case), or "".
    std::string header(const std::string& name) const;
    /// The number of header lines of `name`.
    int count(const std::string& name) const;
};

/// What the server does with one connection.
struct ScriptedReply
{
    /// Raw bytes sent as they are (bare line feeds, cut bodies).
    std::string bytes;
    /// Milliseconds to wait after sending, before closing; the wait ends
    /// early when the client goes.
    int stallMs = 0;
};

/// A complete HTTP/1.1 reply with a Content-Length and "Connection: close".
/// `headers` are full lines, each ended with "\r\n".
std::string httpReply(int status, const std::string& headers, const std::string& body);

/// An HTTP server on 127.0.0.1 with an ephemeral port, on its own thread. It
/// serves one connection at a time, one request per connection, with the
/// reply its script gives; every wait is bounded and the destructor stops
/// it.
class HttpTestServer
{
public:
    using Script = std::function<ScriptedReply(const ReceivedRequest&)>;

    /// With `readBodies` false the server replies after the request head and
    /// closes on the unread body, which resets the connection under the
    /// client's upload.
    explicit HttpTestServer(Script script, bool readBodies = true);
    ~HttpTestServer();

    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    int getPort() const { return port; }
    /// "http://127.0.0.1:<port>" followed by `path`.
    std::string url(const std::string& path) const;
    /// Every request received so far.
    std::vector<ReceivedRequest> requests() const;

    /// A port on 127.0.0.1 that nothing listens on (bound once, then
    /// closed).
    static int closedPort();

private:
    Script script;
    bool readBodies;
    int listener;
    int port;
    std::atomic<bool> stopping;
    mutable std::mutex mutex;
    std::vector<ReceivedRequest> received;
    std::thread thread;

    void run();
    void serve(int connection);
};

} // namespace test
