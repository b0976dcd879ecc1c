/*
 * Tests net::HttpRequest and net::HttpFileInputStream against a local HttpTestServer. For each
 * request, the server sends back scripted raw reply bytes and records what it received, so a test
 * can check both what the client returned and what reached the wire. Failures are compared by
 * exception message, which failureOf extracts. The fixture clears proxy variables first so
 * requests go straight to the loopback server. Cases cover redirects, header and cookie handling,
 * request bodies from strings or read callbacks, the write, header and progress callbacks, error
 * texts, body caps, timeouts, an environment proxy and concurrent streams.
 */
#include "net/HttpFileInputStream.h"
#include "net/HttpRequest.h"
#include "net/HttpRequestException.h"
#include "support/HttpTestServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{

using test::HttpTestServer;
using test::ReceivedRequest;
using test::ScriptedReply;

// Wraps hand-built bytes with every other ScriptedReply field left at its default. Tests use it
// for replies test::httpReply cannot produce, such as bare line feeds or a body shorter than its
// Content-Length.
ScriptedReply reply(const std::string& bytes)
{
    ScriptedReply r;
    r.bytes = bytes;
    return r;
}

// Extra header lines must each end in CRLF, as every caller passes them, because they are placed
// into the reply as given.
ScriptedReply ok(const std::string& body, const std::string& headers = "")
{
    return reply(test::httpReply(200, headers, body));
}

// No request may leave the machine: proxies from the environment go, except
// where a test sets one itself.
struct HttpRequestTest : ::testing::Test
{
    // Both lower- and upper-case spellings and no_proxy are cleared, so a proxy set in the
    // runner's environment cannot reroute requests meant for the loopback server.
    void SetUp() override
    {
        for (const char* name :
             {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
            unsetenv(name);
    }
    // Only http_proxy needs resetting, because ProxyFromTheEnvironmentIsUsed is the one test that
    // sets a proxy variable.
    void TearDown() override { unsetenv("http_proxy"); }

    /// The message of the net::HttpRequestException that `action` throws.
    static std::string failureOf(const std::function<void()>& action)
    {
        // Only HttpRequestException is caught; any other exception escapes and fails the test, so
        // a result of "no error" means action returned normally.
        try
        {
            action();
        }
        catch (const net::HttpRequestException& e)
        {
            return e.what();
        }
        return "no error";
    }
};

TEST_F(HttpRequestTest, RedirectGivesFinalUrlStatusAndBothHeaderBlocks)
{
    HttpTestServer server(
        [](const ReceivedRequest& r)
        {
            if (r.target == "/old")
                return reply(test::httpReply(302, "Location: /new\r\n", ""));
            return ok("moved here", "X-Final: yes\r\n");
        });
    net::HttpRequest request;
    // The client follows the 302 itself: status and body come from the last hop, and effectiveUrl
    // is the absolute URL that the relative Location resolved to.
    net::HttpRequest::Response response = request.get(server.url("/old"));
    EXPECT_EQ(200, response.status);
    EXPECT_EQ("moved here", response.body);
    EXPECT_EQ(server.url("/new"), response.effectiveUrl);
    // Headers from every hop are kept in order, status lines included, with line endings stripped
    // and the blank separator lines left out. The reason phrase and the Content-Length and
    // Connection lines are as test::httpReply writes them.
    std::vector<std::string> expected = {
        "HTTP/1.1 302 Status", "Location: /new",       "Content-Length: 0", "Connection: close",
        "HTTP/1.1 200 Status", "X-Final: yes",         "Content-Length: 10", "Connection: close",
    };
    EXPECT_EQ(expected, response.headers);
}

TEST_F(HttpRequestTest, ErrorStatusIsAResponseReadThroughTheStream)
{
    // A 404 raises no exception here: the stream exposes the status and its body can be read like
    // any other.
    HttpTestServer server([](const ReceivedRequest&) { return reply(test::httpReply(404, "", "not here")); });
    net::HttpFileInputStream stream(server.url("/missing"));
    EXPECT_EQ(404, stream.getStatusCode());
    EXPECT_EQ(server.url("/missing"), stream.toString());
    // available counts the unread body bytes: 8 for "not here".
    EXPECT_EQ(8, stream.available());
    char buffer[16] = {};
    // read returns the 8 bytes present even though 16 were asked for; the zero-filled buffer keeps
    // the text terminated.
    EXPECT_EQ(8, stream.read(buffer, sizeof buffer));
    EXPECT_EQ("not here", std::string(buffer));
    // After seeking to offset 4, 4 of the 8 bytes remain; skip(2) then leaves 2.
    EXPECT_TRUE(stream.seek(4, 0));
    EXPECT_EQ(4, stream.available());
    EXPECT_EQ(2, stream.skip(2));
    EXPECT_EQ(2, stream.available());
}

TEST_F(HttpRequestTest, HeaderOfTheSameNameReplacesTheEarlierOne)
{
    HttpTestServer server([](const ReceivedRequest&) { return ok(""); });
    net::HttpRequest request;
    // Header names compare without regard to case, so "ACCEPT" replaces "Accept" instead of adding
    // a second line, and the later value is the one sent.
    request.setHeader("Accept: text/plain");
    request.setHeader("ACCEPT: application/json");
    request.setHeader("X-Other: 1");
    request.get(server.url("/"));
    ASSERT_EQ(1u, server.requests().size());
    ReceivedRequest received = server.requests()[0];
    // count confirms the header appears exactly once in the received request.
    EXPECT_EQ(1, received.count("accept"));
    EXPECT_EQ("application/json", received.header("Accept"));
    EXPECT_EQ("1", received.header("X-Other"));

    // clearHeaders drops every custom header, so X-Other is absent and header() reports "" for it.
    request.clearHeaders();
    request.get(server.url("/"));
    EXPECT_EQ("", server.requests()[1].header("X-Other"));
}

TEST_F(HttpRequestTest, MalformedHeaderLinesAreRefused)
{
    HttpTestServer server([](const ReceivedRequest&) { return ok(""); });
    net::HttpRequest request;
    // CR, LF or CRLF inside or at the end of a line would let one call add extra header lines; a
    // line with no colon has no name.
    const char* lines[] = {
        "X-A: 1\r\nX-Injected: 2", "X-A: 1\nX-Injected: 2", "X-A: 1\rX-Injected: 2", "no colon", "X-A: 1\r\n",
    };
    for (const char* line : lines)
    {
        SCOPED_TRACE(line);
        // The message is "Malformed header " followed by the line exactly as given.
        EXPECT_EQ("Malformed header " + std::string(line), failureOf([&] { request.setHeader(line); }));
    }
    // A refused line leaves nothing behind: neither the part before the break nor the injected
    // part is sent.
    request.get(server.url("/"));
    ReceivedRequest received = server.requests()[0];
    EXPECT_EQ(0, received.count("X-Injected"));
    EXPECT_EQ(0, received.count("X-A"));
}

TEST_F(HttpRequestTest, CookiesComeBackAndCanBeSetAndCleared)
{
    HttpTestServer server(
        [](const ReceivedRequest& r)
        {
            // Path=/ makes the cookie apply to every later path on this host.
            if (r.target == "/login")
                return ok("", "Set-Cookie: session=abc; Path=/\r\n");
            return ok("");
        });
    net::HttpRequest request;
    net::HttpRequest::Response first = request.get(server.url("/login"));
    net::HttpRequest::Response second = request.get(server.url("/next"));
    // The cookie from the first response goes back on the next request as name=value.
    EXPECT_EQ("session=abc", server.requests()[1].header("Cookie"));
    ASSERT_EQ(1u, second.cookies.size());
    // Response cookies come as tab-separated records; only the name-tab-value part is checked.
    EXPECT_NE(std::string::npos, second.cookies[0].find("session\tabc")) << second.cookies[0];
    // The list reflects the request's whole stored set, so it is the same after /login and after
    // /next.
    EXPECT_EQ(first.cookies, second.cookies);

    // After clearCookies, only the cookie given to setCookie is sent; the session cookie is gone.
    request.clearCookies();
    request.setCookie("pref=1");
    request.get(server.url("/pref"));
    EXPECT_EQ("pref=1", server.requests()[2].header("Cookie"));

    request.clearCookies();
    net::HttpRequest::Response cleared = request.get(server.url("/after"));
    // Once cleared, the response lists no cookies and the request carries no Cookie header at all.
    EXPECT_TRUE(cleared.cookies.empty());
    EXPECT_EQ(0, server.requests()[3].count("Cookie"));
}

// Feeds a string to a read callback in pieces of at most capacity bytes, returning 0 once
// everything has been given, which ends the body.
class Upload
{
public:
    explicit Upload(std::string data) : data(std::move(data)) {}
    size_t read(char* buffer, size_t capacity)
    {
        // offset never passes data.size(), so the subtraction cannot wrap. For example, 100000
        // bytes with a capacity of 16384 would give six full reads, then 1696, then 0.
        size_t n = std::min(capacity, data.size() - offset);
        data.copy(buffer, n, offset);
        offset += n;
        return n;
    }

private:
    std::string data;
    size_t offset = 0;
};

TEST_F(HttpRequestTest, PostDeliversTextAndReadCallbackBodies)
{
    // The reply reports how many body bytes arrived, so a body can be checked without echoing it
    // back.
    HttpTestServer server([](const ReceivedRequest& r) { return ok("got " + std::to_string(r.body.size())); });
    net::HttpRequest request;
    EXPECT_EQ("got 9", request.post(server.url("/text"), std::string("name=text")).body);

    // Large enough to need many read calls. The odd first byte means a shifted, reordered or
    // repeated chunk would no longer compare equal.
    std::string long_body(100000, 'x');
    long_body[0] = 'a';
    Upload upload(long_body);
    net::HttpRequest::Response response = request.post(server.url("/read"), CallbackSlot(&upload, &Upload::read));
    EXPECT_EQ("got 100000", response.body);

    std::vector<ReceivedRequest> received = server.requests();
    ASSERT_EQ(2u, received.size());
    EXPECT_EQ("POST", received[0].method);
    EXPECT_EQ("name=text", received[0].body);
    EXPECT_EQ("POST", received[1].method);
    EXPECT_EQ(long_body, received[1].body);

    // A GET after the posts sends no body.
    request.get(server.url("/get"));
    EXPECT_EQ("GET", server.requests()[2].method);
    // An empty body shows the earlier POST body is not carried into the GET.
    EXPECT_EQ("", server.requests()[2].body);
}

// Records each line the header callback is given and returns its full length, which accepts it.
struct HeaderLines
{
    std::vector<std::string> lines;
    size_t take(const char* line, size_t length)
    {
        lines.emplace_back(line, length);
        return length;
    }
};

TEST_F(HttpRequestTest, BareLineFeedsKeepValuesIntact)
{
    HttpTestServer server([](const ReceivedRequest&)
                          { return reply("HTTP/1.1 200 OK\nX-Value: abc\nContent-Length: 2\n\nhi"); });
    net::HttpRequest request;
    net::HttpRequest::Response response = request.get(server.url("/"));
    // Values come out as "abc", with nothing from the line end left on them.
    std::vector<std::string> expected = {"HTTP/1.1 200 OK", "X-Value: abc", "Content-Length: 2"};
    EXPECT_EQ(expected, response.headers);
    EXPECT_EQ("hi", response.body);

    HeaderLines slot;
    // Once a header callback is set, it receives the lines and response.headers stays empty.
    request.setHeaderCallback(CallbackSlot(&slot, &HeaderLines::take));
    response = request.get(server.url("/"));
    // The callback also gets the empty line that closes the header block, with line endings
    // removed like the others, so it sees one more entry than response.headers did.
    expected.push_back("");
    EXPECT_EQ(expected, slot.lines);
    EXPECT_TRUE(response.headers.empty());
}

// write keeps everything; refuse accepts nothing; stop returns false from the progress callback.
// Tests use the last two to trigger the two ways a callback aborts a transfer.
struct Collector
{
    std::string data;
    size_t write(const char* bytes, size_t length)
    {
        data.append(bytes, length);
        return length;
    }
    size_t refuse(const char*, size_t) { return 0; }
    bool stop(double, double, double, double) { return false; }
};

TEST_F(HttpRequestTest, WriteCallbackTakesTheBody)
{
    HttpTestServer server([](const ReceivedRequest&) { return ok("streamed"); });
    net::HttpRequest request;
    Collector collector;
    // With a write callback, the body goes only to the callback and response.body stays empty.
    request.setWriteCallback(CallbackSlot(&collector, &Collector::write));
    net::HttpRequest::Response response = request.get(server.url("/"));
    EXPECT_EQ("streamed", collector.data);
    EXPECT_EQ("", response.body);

    // An empty CallbackSlot removes the callback, so bodies are collected in memory again.
    request.setWriteCallback(CallbackSlot());
    EXPECT_EQ("streamed", request.get(server.url("/")).body);
}

TEST_F(HttpRequestTest, FailuresCarryTheLibraryText)
{
    HttpTestServer server(
        [](const ReceivedRequest& r)
        {
            const std::string& t = r.target;
            // Content-Length promises 100 bytes but the connection closes after 9.
            if (t == "/partial")
                return reply("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly some");
            if (t == "/stall")
            {
                // Far past the bound below: only the request's own timeout
                // ends it in time. The server stops stalling once the
                // client has gone.
                ScriptedReply stall = reply("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nsl");
                stall.stallMs = 120000;
                return stall;
            }
            if (t == "/to-file")
                return reply(test::httpReply(302, "Location: file:///etc/hostname\r\n", ""));
            // /r/N redirects to /r/N-1 until /r/0 answers, so /r/21 takes 21 redirects and /r/20
            // takes 20.
            if (t.compare(0, 3, "/r/") == 0)
            {
                int left = std::atoi(t.c_str() + 3);
                if (left > 0)
                    return reply(test::httpReply(302, "Location: /r/" + std::to_string(left - 1) + "\r\n", ""));
                return ok("arrived");
            }
            // 100 bytes against the 50-byte cap. /big-unknown has no Content-Length, so the cap
            // must be hit while reading rather than from the header.
            if (t == "/big")
                return ok(std::string(100, 'b'));
            if (t == "/big-unknown")
                return reply("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(100, 'b'));
            return ok("small");
        });

    struct Case
    {
        const char* name;
        std::string url;
        std::function<void(net::HttpRequest&)> prepare;
        const char* message;
    };
    Collector collector;
    auto none = [](net::HttpRequest&) {};
    auto cap = [](net::HttpRequest& r) { r.setMaxBodySize(50); };
    // Non-HTTP schemes fail both when asked for directly and when reached through a redirect. A
    // DNS label over 63 bytes cannot resolve, and .invalid is a reserved name that never does.
    const Case cases[] = {
        {"closed port", "http://127.0.0.1:" + std::to_string(HttpTestServer::closedPort()) + "/", none,
         "Couldn't connect to server"},
        {"close mid-body", server.url("/partial"), none, "Transferred a partial file"},
        {"stall past total timeout", server.url("/stall"), [](net::HttpRequest& r) { r.setTimeout(500); },
         "Timeout was reached"},
        {"progress returns false", server.url("/"),
         [&](net::HttpRequest& r) { r.setProgressCallback(CallbackSlot(&collector, &Collector::stop)); },
         "Operation was aborted by an application callback"},
        {"file URL", "file:///etc/hostname", none, "Unsupported protocol"},
        {"redirect to file", server.url("/to-file"), none, "Unsupported protocol"},
        {"21 redirects", server.url("/r/21"), none, "Number of redirects hit maximum amount"},
        {"body over the cap", server.url("/big"), cap, "Maximum file size exceeded"},
        {"body over the cap, unknown length", server.url("/big-unknown"), cap, "Maximum file size exceeded"},
        {"write callback takes less", server.url("/"),
         [&](net::HttpRequest& r) { r.setWriteCallback(CallbackSlot(&collector, &Collector::refuse)); },
         "Failed writing received data to disk/application"},
        {"label over 63 bytes", "http://" + std::string(64, 'a') + ".invalid/", none,
         "Couldn't resolve host name"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh request per case keeps one case's settings out of the next.
        net::HttpRequest request;
        c.prepare(request);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(c.message, failureOf([&] { request.get(c.url); }));
        // A backstop far above any of these on a busy machine, far below the stall.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    }

    net::HttpRequest request;
    // Twenty redirects are still followed, so the limit lies between 20 and 21.
    EXPECT_EQ("arrived", request.get(server.url("/r/20")).body);
}

// A type of its own, so the test can tell its exception apart from any the client throws.
struct CallbackFailure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Each slot throws on its first call only, so the same slots carry the next
// transfer.
struct Thrower
{
    // Cleared by the first call, so every later call through the same slot succeeds.
    bool armed = true;
    std::string data;
    void fail(const char* where)
    {
        if (armed)
        {
            armed = false;
            throw CallbackFailure(where);
        }
    }
    size_t write(const char* bytes, size_t length)
    {
        fail("write");
        data.append(bytes, length);
        return length;
    }
    size_t header(const char*, size_t length)
    {
        fail("header");
        return length;
    }
    bool progress(double, double, double, double)
    {
        fail("progress");
        return true;
    }
    // Returns 0 after the first call, so the retried POST sends an empty body.
    size_t read(char*, size_t)
    {
        fail("read");
        return 0;
    }
};

TEST_F(HttpRequestTest, ThrowingCallbackReachesTheCallerAndTheRequestGoesOn)
{
    HttpTestServer server([](const ReceivedRequest&) { return ok("fine"); });
    struct Case
    {
        const char* name;
        std::function<void(net::HttpRequest&, Thrower&)> prepare;
        bool post;
    };
    // The read case needs no setup: its callback goes to post directly.
    const Case cases[] = {
        {"write",
         [](net::HttpRequest& r, Thrower& t) { r.setWriteCallback(CallbackSlot(&t, &Thrower::write)); },
         false},
        {"header",
         [](net::HttpRequest& r, Thrower& t) { r.setHeaderCallback(CallbackSlot(&t, &Thrower::header)); },
         false},
        {"progress",
         [](net::HttpRequest& r, Thrower& t) { r.setProgressCallback(CallbackSlot(&t, &Thrower::progress)); },
         false},
        {"read", [](net::HttpRequest&, Thrower&) {}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Thrower thrower;
        net::HttpRequest request;
        request.setHeader("X-Kept: yes");
        c.prepare(request, thrower);
        auto transfer = [&](const std::string& path)
        {
            // Both transfers share one request and one thrower, so the second shows the request
            // still works after an exception has passed through it.
            return c.post ? request.post(server.url(path), CallbackSlot(&thrower, &Thrower::read))
                          : request.get(server.url(path));
        };
        std::string caught = "nothing";
        try
        {
            transfer("/throws");
        }
        catch (const CallbackFailure& e)
        {
            // The message names the slot that threw, so an exception from any other slot would not
            // match.
            caught = e.what();
        }
        catch (const std::exception& e)
        {
            caught = std::string("another exception: ") + e.what();
        }
        EXPECT_EQ(c.name, caught);

        const std::string again = std::string("/again-") + c.name;
        net::HttpRequest::Response response = transfer(again);
        EXPECT_EQ(200, response.status);
        // The body lands in response.body, or in thrower.data in the write case; either way the
        // two together read "fine".
        EXPECT_EQ("fine", response.body + thrower.data);
        int sent = 0;
        // The custom header survived the thrown transfer, and the retry was sent exactly once.
        for (const ReceivedRequest& r : server.requests())
            if (r.target == again)
            {
                ++sent;
                EXPECT_EQ("yes", r.header("X-Kept"));
            }
        EXPECT_EQ(1, sent);
    }
}

TEST_F(HttpRequestTest, StreamedBodiesHaveNoCapOrTotalTimeoutButEndWhenStalled)
{
    // 100000 bytes, far over the 1000-byte cap set below.
    const std::string big(100000, 's');
    HttpTestServer server(
        [&](const ReceivedRequest& r)
        {
            if (r.target == "/big")
                return ok(big);
            if (r.target == "/big-unknown")
                return reply("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + big);
            // Some bytes, a second of silence, then the end of the body.
            if (r.target == "/slow")
            {
                // Four bytes, then one second of silence: longer than the 300 ms total timeout,
                // shorter than the time the low-speed check needs.
                ScriptedReply slow = reply("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nslow");
                slow.stallMs = 1000;
                return slow;
            }
            // Every other path sends 2 of 100 promised bytes and then stalls for 15 s.
            ScriptedReply stall = reply("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nsl");
            stall.stallMs = 15000;
            return stall;
        });
    net::HttpRequest request;
    request.setMaxBodySize(1000);
    request.setTimeout(300);
    request.setLowSpeedLimit(1, 2);
    Collector collector;
    request.setWriteCallback(CallbackSlot(&collector, &Collector::write));
    for (const char* path : {"/big", "/big-unknown"})
    {
        SCOPED_TRACE(path);
        collector.data.clear();
        EXPECT_EQ(200, request.get(server.url(path)).status);
        EXPECT_EQ(big, collector.data);
    }
    collector.data.clear();
    // The one-second pause would exceed 300 ms, yet the transfer completes, so the total timeout
    // is off while a write callback is set.
    request.get(server.url("/slow"));
    EXPECT_EQ("slow", collector.data);

    auto start = std::chrono::steady_clock::now();
    // The stall is ended by the low-speed check, not the 300 ms timeout; the library reports it
    // with the same timeout text.
    EXPECT_EQ("Timeout was reached", failureOf([&] { request.get(server.url("/stall")); }));
    auto took = std::chrono::steady_clock::now() - start;
    // The library averages the speed over a few seconds before its window.
    EXPECT_GE(took, std::chrono::milliseconds(1500));
    EXPECT_LT(took, std::chrono::seconds(10));

    // Collected in memory, the same request keeps its cap and time-out.
    request.setWriteCallback(CallbackSlot());
    EXPECT_EQ("Maximum file size exceeded", failureOf([&] { request.get(server.url("/big")); }));
    EXPECT_EQ("Maximum file size exceeded", failureOf([&] { request.get(server.url("/big-unknown")); }));
    // Collected in memory, /slow's second of silence now exceeds the 300 ms timeout.
    EXPECT_EQ("Timeout was reached", failureOf([&] { request.get(server.url("/slow")); }));
}

TEST_F(HttpRequestTest, ProxyFromTheEnvironmentIsUsed)
{
    // The target port has nothing listening, so "via proxy" can only have come from the proxy.
    HttpTestServer proxy([](const ReceivedRequest&) { return ok("via proxy"); });
    int target = HttpTestServer::closedPort();
    setenv("http_proxy", proxy.url("").c_str(), 1);
    net::HttpRequest request;
    std::string url = "http://127.0.0.1:" + std::to_string(target) + "/page";
    EXPECT_EQ("via proxy", request.get(url).body);
    ASSERT_EQ(1u, proxy.requests().size());
    // Through an HTTP proxy the request line carries the absolute URL, so the full URL is what the
    // proxy records as the target.
    EXPECT_EQ(url, proxy.requests()[0].target);
}

TEST_F(HttpRequestTest, ServerClosingDuringAnUploadIsAnError)
{
    HttpTestServer server([](const ReceivedRequest&) { return ScriptedReply(); }, false);
    std::string body(1024 * 1024, 'u');
    net::HttpRequest request;
    // Both body sources must fail; only that some error is raised is checked, not its text.
    EXPECT_NE("no error", failureOf([&] { request.post(server.url("/upload"), body); }));
    Upload upload(body);
    EXPECT_NE("no error",
              failureOf([&] { request.post(server.url("/upload"), CallbackSlot(&upload, &Upload::read)); }));
}

TEST_F(HttpRequestTest, ThreadsDownloadAtOnce)
{
    HttpTestServer server([](const ReceivedRequest& r) { return ok("body of " + r.target); });
    // Each thread writes only its own element and all threads are joined before reading, so no
    // lock is needed.
    std::vector<std::string> bodies(4);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back(
            [&, i]
            {
                try
                {
                    net::HttpFileInputStream stream(server.url("/" + std::to_string(i)));
                    char buffer[64] = {};
                    // One byte is held back so the zero-filled buffer stays terminated.
                    stream.read(buffer, sizeof buffer - 1);
                    bodies[i] = buffer;
                }
                catch (const std::exception& e)
                {
                    // The exception text goes into the slot, so a failure shows in the comparison
                    // that follows.
                    bodies[i] = e.what();
                }
            });
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ("body of /" + std::to_string(i), bodies[i]);
}

} // namespace
