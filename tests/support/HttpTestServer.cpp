/*
 * Runs an HTTP/1.1 server for tests on an ephemeral loopback port. The constructor binds and
 * starts a thread that accepts one connection at a time. For each one it parses the request line,
 * the headers and, when asked, the body, stores the request under the mutex and sends the bytes
 * the script returns. Every wait polls in short steps and checks stopping. The destructor can
 * therefore set it, join the thread within a step or so, and only then close the listener.
 */
#include "HttpTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace test
{

namespace
{

std::string lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// A bounded read: false when the peer closed, failed or stayed silent for
// the whole time-out.
class Reader
{
public:
    Reader(int socket, const std::atomic<bool>& stopping) : socket(socket), stopping(stopping) {}

    // Waits at most five seconds in 50 ms polls and appends what one recv returns. An interrupted
    // poll or a quiet step just loops again. A closed or failed socket, or stopping being set,
    // ends it with false.
    bool fill()
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!stopping && std::chrono::steady_clock::now() < deadline)
        {
            pollfd p{socket, POLLIN, 0};
            int ready = poll(&p, 1, 50);
            if (ready < 0 && errno != EINTR)
                return false;
            if (ready <= 0)
                continue;
            char chunk[16384];
            ssize_t n = recv(socket, chunk, sizeof chunk, 0);
            if (n <= 0)
                return false;
            buffer.append(chunk, static_cast<size_t>(n));
            return true;
        }
        return false;
    }

    /// One line without its end ("\r\n" or "\n").
    bool line(std::string& out)
    {
        size_t end;
        // Bytes after the last newline stay buffered for the next call. If the peer closes first,
        // a final line without a newline is never returned.
        while ((end = buffer.find('\n')) == std::string::npos)
            if (!fill())
                return false;
        out = buffer.substr(0, end);
        buffer.erase(0, end + 1);
        if (!out.empty() && out.back() == '\r')
            out.pop_back();
        return true;
    }

    // Appends to out instead of replacing it, which lets readChunked gather every chunk into one
    // body.
    bool bytes(size_t count, std::string& out)
    {
        while (buffer.size() < count)
            if (!fill())
                return false;
        out.append(buffer, 0, count);
        buffer.erase(0, count);
        return true;
    }

private:
    int socket;
    const std::atomic<bool>& stopping;
    std::string buffer;
};

void sendAll(int socket, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size())
    {
        // MSG_NOSIGNAL keeps a client that has already closed from raising SIGPIPE; any failed
        // send just abandons the rest.
        ssize_t n = send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

bool readChunked(Reader& reader, std::string& body)
{
    for (;;)
    {
        std::string size;
        if (!reader.line(size))
            return false;
        // Chunk sizes are hexadecimal and strtoul stops at a ';' extension. For example, "1a;x"
        // gives 26 bytes followed by the CRLF line. An unreadable size parses as 0 and so ends the
        // body.
        unsigned long length = std::strtoul(size.c_str(), nullptr, 16);
        if (length == 0)
        {
            std::string trailer;
            // Trailer lines after the last chunk are read and dropped up to the blank line that
            // ends the message.
            while (reader.line(trailer) && !trailer.empty())
            {
            }
            return true;
        }
        std::string end;
        if (!reader.bytes(length, body) || !reader.line(end))
            return false;
    }
}

} // namespace

std::string ReceivedRequest::header(const std::string& name) const
{
    // Matches the name case-insensitively against each line's start. It returns the first match's
    // value with leading spaces removed, or "" when the header is absent or empty.
    std::string prefix = lower(name) + ":";
    for (const std::string& line : headers)
        if (lower(line.substr(0, prefix.size())) == prefix)
        {
            size_t start = line.find_first_not_of(' ', prefix.size());
            return start == std::string::npos ? "" : line.substr(start);
        }
    return "";
}

int ReceivedRequest::count(const std::string& name) const
{
    std::string prefix = lower(name) + ":";
    int n = 0;
    for (const std::string& line : headers)
        if (lower(line.substr(0, prefix.size())) == prefix)
            ++n;
    return n;
}

std::string httpReply(int status, const std::string& headers, const std::string& body)
{
    // Callers must end each of their header lines with "\r\n". Content-Length is computed from the
    // body, and the reply always asks for the connection to be closed.
    return "HTTP/1.1 " + std::to_string(status) + " Status\r\n" + headers +
           "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

HttpTestServer::HttpTestServer(Script script, bool readBodies)
    : script(std::move(script)), readBodies(readBodies), listener(-1), port(0), stopping(false)
{
    listener = socket(AF_INET, SOCK_STREAM, 0);
    if (listener < 0)
        throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose; getsockname then reads the chosen port back so url can use
    // it.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 16) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        close(listener);
        throw std::runtime_error("listening on 127.0.0.1 failed");
    }
    port = ntohs(address.sin_port);
    // The thread starts only after port is known and the socket is listening.
    thread = std::thread(&HttpTestServer::run, this);
}

HttpTestServer::~HttpTestServer()
{
    stopping = true;
    thread.join();
    close(listener);
}

std::string HttpTestServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

std::vector<ReceivedRequest> HttpTestServer::requests() const
{
    std::lock_guard<std::mutex> guard(mutex);
    return received;
}

int HttpTestServer::closedPort()
{
    // Takes a loopback port from the kernel and releases it at once, so this process no longer
    // listens on it when it returns.
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
}

void HttpTestServer::run()
{
    // Connections are served strictly one after another, so a slow reply or stall delays the next
    // accept.
    while (!stopping)
    {
        pollfd p{listener, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        int connection = accept(listener, nullptr, nullptr);
        if (connection < 0)
            continue;
        serve(connection);
        close(connection);
    }
}

void HttpTestServer::serve(int connection)
{
    Reader reader(connection, stopping);
    ReceivedRequest request;
    std::string line;
    if (!reader.line(line))
        return;
    // For "GET /a HTTP/1.1", method is "GET" and target is "/a"; a line without a space leaves
    // method as the whole line and target empty.
    size_t first = line.find(' ');
    size_t second = line.find(' ', first + 1);
    request.method = line.substr(0, first);
    request.target = first == std::string::npos ? "" : line.substr(first + 1, second - first - 1);
    while (reader.line(line) && !line.empty())
        request.headers.push_back(line);

    if (readBodies)
    {
        // The interim 100 reply goes out before the body is read, since a client that asked for it
        // may hold the body back until then.
        if (lower(request.header("Expect")) == "100-continue")
            sendAll(connection, "HTTP/1.1 100 Continue\r\n\r\n");
        if (lower(request.header("Transfer-Encoding")) == "chunked")
            readChunked(reader, request.body);
        else if (!request.header("Content-Length").empty())
            reader.bytes(std::strtoul(request.header("Content-Length").c_str(), nullptr, 10), request.body);
    }
    {
        std::lock_guard<std::mutex> guard(mutex);
        // The request is recorded before the script runs, so tests can see it even when the reply
        // never reaches the client.
        received.push_back(request);
    }
    ScriptedReply reply = script(request);
    sendAll(connection, reply.bytes);
    // Holds the connection open for up to stallMs. A peek returning zero or an error means the
    // client has closed, which ends the stall early.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(reply.stallMs);
    while (!stopping && std::chrono::steady_clock::now() < deadline)
    {
        pollfd p{connection, POLLIN, 0};
        char byte;
        if (poll(&p, 1, 10) > 0 && recv(connection, &byte, 1, MSG_PEEK) <= 0)
            break;
    }
    // The request was read whole, so closing sends no reset that could cost
    // the client the end of the reply.
    shutdown(connection, SHUT_WR);
}

} // namespace test
