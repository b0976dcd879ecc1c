#pragma once

#include <csignal>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test
{

/// Runs `body` in a child process whose files may grow to `limit` bytes at
/// most, as on a full disk, so that the test runner keeps no limit. Returns
/// the text that the body returned, or "<child failed>".
inline std::string withFileSizeLimit(rlim_t limit, const std::function<std::string()>& body)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "<no pipe>";
    pid_t child = fork();
    if (child == 0)
    {
        close(fds[0]);
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit rl = {limit, limit};
        setrlimit(RLIMIT_FSIZE, &rl);
        std::string result = body();
        ssize_t written = ::write(fds[1], result.data(), result.size());
        _exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
    }
    close(fds[1]);
    std::string result;
    char buffer[256];
    ssize_t count;
    while ((count = read(fds[0], buffer, sizeof(buffer))) > 0)
        result.append(buffer, static_cast<size_t>(count));
    close(fds[0]);
    int status = -1;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "<child failed>";
    return result;
}

} // namespace test
