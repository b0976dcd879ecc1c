/*
 * Runs the updater as a direct child by its folder-based path. check polls the child to a verdict
 * or hands it to a reaper thread; start hands it over at once.
 */
#include "pf/Updater.h"

#include "pf/linux/ProcessStarter.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include <sys/wait.h>

namespace pf
{

Updater::CheckResult Updater::check(const std::atomic<bool>* cancelled)
{
    std::string program = path();
    if (program.empty())
        return NO_RESULT;
    // PATH is not searched, because program is already the path built from the configured folder.
    pid_t pid = ProcessStarter::start(program, {"updater", "/justcheck"}, false);
    if (pid < 0)
        return NO_RESULT;
    // The limit is read once. With 10000 ms the deadline falls ten seconds after the spawn; with a
    // negative limit, a child still running at the first poll is given up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(getTimeLimitMillis());
    for (;;)
    {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        // When WIFEXITED is false the child ended by a signal, which counts as no update.
        if (done == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? UPDATE_AVAILABLE : NO_UPDATE;
        // done is 0 while the child runs, and -1 with EINTR is simply polled again.
        if (done < 0 && errno != EINTR)
            return NO_RESULT;
        if (std::chrono::steady_clock::now() >= deadline || (cancelled && *cancelled))
        {
            // Left running, never killed: it may be installing.
            ProcessStarter::reapLater(pid);
            return NO_RESULT;
        }
        // Polling every 5 ms keeps the deadline and the cancel flag checked without a blocking
        // wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool Updater::start()
{
    std::string program = path();
    if (program.empty())
        return false;
    pid_t pid = ProcessStarter::start(program, {"updater", "/checknow"}, false);
    if (pid < 0)
        return false;
    ProcessStarter::reapLater(pid);
    return true;
}

} // namespace pf
