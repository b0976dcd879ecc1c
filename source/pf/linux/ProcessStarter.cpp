/*
 * Wraps posix_spawn with fixed file actions and attributes, and reaps children on detached
 * threads. start builds the actions and attributes, spawns, then destroys both whatever happened.
 * Each caller either waits for the returned pid itself or passes it to reapLater.
 */
#include "pf/linux/ProcessStarter.h"

#include <cerrno>
#include <csignal>
#include <exception>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pf
{

pid_t ProcessStarter::start(const std::string& program, const std::vector<std::string>& arguments,
                            bool searchPath)
{
    posix_spawn_file_actions_t actions;
    // Failure here returns -1 before anything needs destroying.
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0)
    {
        // The file actions are already initialised at this point, so they must be destroyed.
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    // The child may outlive us: it gets none of our window, GL, audio or
    // socket descriptors.
    sigset_t empty;
    sigemptyset(&empty);
    sigset_t defaults;
    sigemptyset(&defaults);
    // Only SIGPIPE is reset to its default; any other signal the parent ignores stays ignored in
    // the child.
    sigaddset(&defaults, SIGPIPE);
    // The && chain stops at the first failing step and leaves ready false, so nothing is spawned.
    // Closing from descriptor 3 keeps only stdin, stdout and stderr.
    bool ready = posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0 &&
                 posix_spawnattr_setsigmask(&attributes, &empty) == 0 &&
                 posix_spawnattr_setsigdefault(&attributes, &defaults) == 0 &&
                 posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    pid_t pid = -1;
    if (ready)
    {
        std::vector<char*> argv;
        // argv points into `arguments`, which outlives the spawn call; the caller supplies
        // argv[0].
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        // glibc reports a failed exec as the result.
        int error = searchPath
                        ? posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ)
                        : posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
        // pid is not relied on after a failure, so -1 is returned explicitly.
        if (error != 0)
            pid = -1;
    }
    // Both objects are destroyed on success and failure alike.
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void ProcessStarter::reapLater(pid_t pid)
{
    try
    {
        // The thread is detached, so nothing joins it; it ends when waitpid returns.
        std::thread(
            [pid]
            {
                int status = 0;
                // Only EINTR retries. Any other error, such as ECHILD for a pid already reaped,
                // ends the thread at once.
                while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
                {
                }
            })
            .detach();
    }
    catch (const std::exception&)
    {
        // No thread: the child is left to be reaped when the program ends.
    }
}

} // namespace pf
