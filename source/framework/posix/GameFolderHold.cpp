#include "framework/posix/GameFolderHold.h"

#include "io/IOException.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

bool namesFolder(const std::string& path, int fd)
{
    struct stat opened;
    struct stat current;
    return fstat(fd, &opened) == 0 && stat(path.c_str(), &current) == 0 && opened.st_dev == current.st_dev &&
           opened.st_ino == current.st_ino;
}

} // namespace

GameFolderHold::GameFolderHold(const std::string& folder, const std::string& argument)
{
    const std::string path = folder.empty() ? "." : folder;
    for (int opens = 1;; ++opens)
    {
        fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            throw io::IOException(lang::Format("Failed to open {0} with errno {1}", argument, errno));
        unheld = lockShared(fd);
        // A write may have swapped another folder in before the lock was
        // taken: the one at the path is the game's.
        if (opens >= OPENS || namesFolder(path, fd))
            break;
        close(fd);
        fd = -1;
    }
    if (fchdir(fd) != 0)
    {
        const int error = errno;
        close(fd);
        fd = -1;
        throw io::IOException(lang::Format("Failed to open {0} with errno {1}", argument, error));
    }
}

GameFolderHold::~GameFolderHold()
{
    if (fd >= 0)
        close(fd);
}

} // namespace framework
