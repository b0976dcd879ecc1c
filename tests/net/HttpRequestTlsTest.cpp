/*
 * Checks that an HTTPS request to a server with a self-signed certificate fails with the
 * certificate error. Child runs openssl twice, first to make a key and certificate, then as a TLS
 * server, with standard output on a pipe. The test reads the chosen port from the server's ACCEPT
 * line and then connects with net::HttpRequest. Each Child's destructor terminates and reaps
 * whatever is still running.
 */
#include "net/HttpRequest.h"
#include "net/HttpRequestException.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

// The children get the test's environment unchanged.
extern char** environ;

namespace
{

// A child program with its standard output on a pipe; the destructor ends
// it.
class Child
{
public:
    explicit Child(const std::vector<std::string>& arguments)
    {
        int pipeEnds[2];
        // If pipe fails, pid and output both stay -1, so started() is false and the destructor has
        // nothing to close.
        if (pipe(pipeEnds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output becomes the pipe's write end. Standard input comes from
        // /dev/null so the child never waits on input. The read end is closed in the child so end
        // of file can arrive.
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        std::vector<char*> argv;
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // posix_spawnp searches PATH for argv[0].
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent must close its copy of the write end, or read would never see end of file.
        close(pipeEnds[1]);
        output = pipeEnds[0];
    }

    ~Child()
    {
        // finished is set once wait has reaped the child, so an already-reaped pid is not
        // signalled again.
        if (pid > 0 && !finished)
        {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (output >= 0)
            close(output);
    }

    bool started() const { return pid > 0; }

    /// The exit status, or -1 when it did not end within `seconds`.
    int wait(int seconds)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline)
        {
            int status = 0;
            // WNOHANG keeps the loop polling in 10 ms steps until the deadline.
            if (waitpid(pid, &status, WNOHANG) == pid)
            {
                finished = true;
                // Death by signal returns -1, the same as running out of time.
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    /// The first output line that starts with `prefix`, "" when none came
    /// within `seconds`.
    std::string lineStartingWith(const std::string& prefix, int seconds)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        std::string text;
        while (std::chrono::steady_clock::now() < deadline)
        {
            size_t start = 0;
            // Only complete lines are examined, rescanned from the start on each pass; a partial
            // last line waits for more data.
            for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
                if (text.compare(start, prefix.size(), prefix) == 0)
                    return text.substr(start, end - start);
            pollfd p{output, POLLIN, 0};
            // The 50 ms poll lets the deadline be checked regularly even when no output comes.
            if (poll(&p, 1, 50) <= 0)
                continue;
            char chunk[512];
            ssize_t n = read(output, chunk, sizeof chunk);
            // End of file or a read error means the child closed its output, so no matching line
            // can arrive.
            if (n <= 0)
                return "";
            text.append(chunk, static_cast<size_t>(n));
        }
        return "";
    }

private:
    pid_t pid = -1;
    int output = -1;
    bool finished = false;
};

TEST(HttpRequestTls, SelfSignedCertificateIsRefused)
{
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        unsetenv(name);
    test::TempFolder folder;
    std::string key = folder.file("key.pem");
    std::string certificate = folder.file("cert.pem");
    Child request({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                   "-nodes", "-keyout", key, "-out", certificate, "-days", "1", "-subj", "/CN=127.0.0.1"});
    ASSERT_TRUE(request.started());
    ASSERT_EQ(0, request.wait(20));

    // Port 0 lets the system choose a free port, which s_server prints in its ACCEPT line.
    Child server({"openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", certificate, "-key", key, "-www"});
    ASSERT_TRUE(server.started());
    std::string accept = server.lineStartingWith("ACCEPT 127.0.0.1:", 10);
    ASSERT_FALSE(accept.empty());
    std::string port = accept.substr(accept.rfind(':') + 1);

    net::HttpRequest http;
    // Only a backstop: the refusal comes once the client has checked the
    // certificate against the system's list, which a busy machine under the
    // sanitizers takes seconds to load.
    http.setTimeout(120000);
    std::string message = "no error";
    try
    {
        http.get("https://127.0.0.1:" + port + "/");
    }
    catch (const net::HttpRequestException& e)
    {
        message = e.what();
    }
    EXPECT_EQ("SSL peer certificate or SSH remote key was not OK", message);
}

} // namespace
