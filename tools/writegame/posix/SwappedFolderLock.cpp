#include "writegame/SwappedFolderLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace writegame
{

SwappedFolderLock::SwappedFolderLock(const std::filesystem::path& folder)
{
    // Never through a link: a leftover's name may lead anywhere.
    fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    int result;
    do
        result = flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    held = result != 0 && errno == EWOULDBLOCK;
}

SwappedFolderLock::~SwappedFolderLock()
{
    if (fd >= 0)
        close(fd);
}

} // namespace writegame
