#include "writegame/AtomicRename.h"

#include "io/FileSystem.h"
#include "lang/Exception.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace writegame
{

namespace
{

[[noreturn]] void fail(const std::string& path, const char* step, int error)
{
    throw lang::Exception(lang::Format("{0}: {1} failed ({2})", path, step, std::strerror(error)));
}

} // namespace

void AtomicRename::exchange(const std::string& a, const std::string& b)
{
    if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) != 0)
        fail(b, "swapping in the written folder", errno);
}

bool AtomicRename::moveIfAbsent(const std::string& from, const std::string& to)
{
    if (io::moveFileIfFree(from, to))
        return true;
    if (errno == EEXIST)
        return false;
    fail(to, "moving in", errno);
}

void AtomicRename::sync(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        fail(path, "opening to sync", errno);
    // A folder's sync may be refused where the file system has none to do.
    const int error = fsync(fd) != 0 && errno != EINVAL ? errno : 0;
    close(fd);
    if (error != 0)
        fail(path, "sync", error);
}

} // namespace writegame
