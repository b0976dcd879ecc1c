/*
 * Turns the platform calls that finish a write into throwing steps: an atomic swap of two paths
 * through renameat2's exchange, a move that only takes a free name, a sync, and the process id.
 */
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
    // Read straight after the failed move: a taken target is a normal outcome for the caller, any
    // other error throws.
    if (errno == EEXIST)
        return false;
    fail(to, "moving in", errno);
}

void AtomicRename::sync(const std::string& path)
{
    if (!io::syncPath(path))
        fail(path, "sync", errno);
}

long AtomicRename::processId()
{
    return static_cast<long>(getpid());
}

} // namespace writegame
