#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace test
{

/// A program started with posix_spawn (no fork in the threaded test
/// process), its standard error written to a file, its standard output to
/// another one or dropped. Every wait is bounded; a process still running
/// when the object goes is killed.
class ChildProcess
{
public:
    /// `environment` adds to or replaces variables of the test's own
    /// environment; a value of "<unset>" removes one.
    ChildProcess(const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment, const std::string& workingDirectory,
                 const std::string& stderrPath, const std::string& stdoutPath = std::string())
        : pid(-1), status(0), running(false)
    {
        std::vector<std::string> variables;
        for (char** e = environ; *e; ++e)
        {
            std::string entry(*e);
            std::string name = entry.substr(0, entry.find('='));
            if (!environment.count(name))
                variables.push_back(entry);
        }
        for (const auto& entry : environment)
            if (entry.second != "<unset>")
                variables.push_back(entry.first + "=" + entry.second);
        std::vector<char*> argv;
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& v : variables)
            envp.push_back(&v[0]);
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        if (stdoutPath.empty())
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        else
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutPath.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (!workingDirectory.empty())
            posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
        int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0)
            ADD_FAILURE() << "posix_spawn " << arguments[0] << ": " << strerror(error);
        else
            running = true;
    }

    ~ChildProcess()
    {
        if (running)
        {
            ::kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    /// True once the process ended within `seconds`.
    bool wait(double seconds)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (running)
        {
            int raw = 0;
            pid_t done = wait4(pid, &raw, WNOHANG, &usage);
            if (done == pid)
            {
                running = false;
                status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
                break;
            }
            if (done < 0 && errno != EINTR)
                break;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return !running;
    }

    void signal(int number)
    {
        if (running)
            ::kill(pid, number);
    }

    bool isRunning() const { return running; }
    pid_t processId() const { return pid; }
    /// The exit status, or minus the signal that ended the process.
    int exitStatus() const { return status; }
    /// The most memory the ended process held at once, in KiB.
    long maxResidentKiB() const { return usage.ru_maxrss; }

private:
    pid_t pid;
    int status;
    bool running;
    struct rusage usage = {};
};

/// Polls `condition` every 10 ms for at most `seconds`.
template <class F> bool waitFor(double seconds, F condition)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace test
