#include "framework/posix/GameFolderHold.h"

#include "io/FileSystem.h"
#include "io/IOException.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

namespace framework
{

namespace
{

/// Opens of the path until it names the folder that was locked: each one
/// follows a write that swapped a new folder in meanwhile.
const int OPENS = 100;
/// Between two tries for the lock, and how many: a write holds a folder
/// alone only while it judges one swapped out, far below a minute.
const long WAIT_NANOSECONDS = 10 * 1000 * 1000;
const int LOCK_TRIES = 6000;

/// "" once `fd` is held shared; otherwise why it is not.
std::string lockShared(int fd)
{
    for (int tries = 0;;)
    {
        if (flock(fd, LOCK_SH | LOCK_NB) == 0)
            return std::string();
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return std::strerror(errno);
        if (++tries >= LOCK_TRIES)
            return "another process holds it alone";
        const timespec pause = {0, WAIT_NANOSECONDS};
        nanosleep(&pause, nullptr);
    }
}

[[noreturn]] void failToEnter(const std::string& path, int error)
{
    throw io::IOException(lang::Format("Failed to enter the game folder {0} with errno {1}", path, error));
}

} // namespace

GameFolderHold::GameFolderHold(const std::string& folder)
{
    const std::string path = folder.empty() ? "." : folder;
    for (int opens = 1;; ++opens)
    {
        fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0)
            unheld = lockShared(fd);
        else if (errno == EACCES)
        {
            // A folder that may be entered but not read cannot be locked:
            // its config.lua, which write_game looks at too, is held instead.
            fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0)
                break;
            configFd = openat(fd, "config.lua", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            unheld = configFd >= 0 ? lockShared(configFd) : "it cannot be read, nor its config.lua";
        }
        else
            break;
        // A write may have swapped another folder in before the lock was
        // taken: the one at the path is the game's.
        if (opens >= OPENS || io::namesOpenFile(path, fd, true))
            break;
        release();
    }
    if (fd < 0)
        failToEnter(path, errno);
    if (fchdir(fd) != 0)
    {
        const int error = errno;
        release();
        failToEnter(path, error);
    }
}

void GameFolderHold::release()
{
    if (configFd >= 0)
        close(configFd);
    if (fd >= 0)
        close(fd);
    configFd = -1;
    fd = -1;
}

GameFolderHold::~GameFolderHold()
{
    release();
}

} // namespace framework
