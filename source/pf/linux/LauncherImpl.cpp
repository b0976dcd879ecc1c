#include "pf/LauncherImpl.h"

#include <cerrno>
#include <csignal>
#include <exception>
#include <thread>

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pf
{

namespace
{

/// Waits for the child on a thread of its own: the handler may run as long
/// as the browser it starts, and an unreaped child stays a zombie.
void reapLater(pid_t pid)
{
    try
    {
        std::thread(
            [pid]
            {
                int status = 0;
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

} // namespace

bool Launcher::LauncherImpl::spawn(const std::string& program, const std::string& text)
{
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0)
    {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    // The child gets no descriptor of ours beyond the standard three, an
    // empty signal mask and the default SIGPIPE action.
    sigset_t empty;
    sigemptyset(&empty);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    bool ready = posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0 &&
                 posix_spawnattr_setsigmask(&attributes, &empty) == 0 &&
                 posix_spawnattr_setsigdefault(&attributes, &defaults) == 0 &&
                 posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    pid_t pid = -1;
    if (ready)
    {
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(text.c_str()), nullptr};
        ready = posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv, environ) == 0;
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (!ready)
        return false;
    reapLater(pid);
    return true;
}

} // namespace pf
