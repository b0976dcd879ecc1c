#include "writegame/SwappedFolderLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace writegame
{

namespace
{

/// Whether another process holds `fd`'s file; else it is now locked alone.
bool heldElsewhere(int fd)
{
    int result;
    do
        result = flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result != 0 && errno == EWOULDBLOCK;
}

} // namespace

SwappedFolderLock::SwappedFolderLock(const std::filesystem::path& folder)
{
    // Never through a link: a leftover's name may lead anywhere.
    fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    held = heldElsewhere(fd);
    if (held)
        return;
    // A game that may enter its folder but not read it holds its config.lua.
    // Not waiting on a pipe there.
    configFd = openat(fd, "config.lua", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (configFd >= 0)
        held = heldElsewhere(configFd);
}

SwappedFolderLock::~SwappedFolderLock()
{
    if (configFd >= 0)
        close(configFd);
    if (fd >= 0)
        close(fd);
}

} // namespace writegame
