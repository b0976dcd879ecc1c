#include "writegame/SourceFile.h"

#include "lang/Exception.h"
#include "lang/Log.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace writegame
{

namespace
{

/// The pause between two opens of a leased file: short beside a lease
/// holder's answer, and a stop between them ends the write at once.
const std::chrono::milliseconds LEASE_RETRY(25);

[[noreturn]] void fail(const std::string& path, int error)
{
    throw lang::Exception(lang::Format("{0}: cannot be read ({1})", path, std::strerror(error)));
}

[[noreturn]] void notRegular(const std::string& path)
{
    throw lang::Exception(lang::Format("{0}: not a regular file; the game's sources are files", path));
}

} // namespace

SourceFile::SourceFile(const std::string& path, const std::function<void()>& betweenTries)
    : path(path), fd(-1), bytes(0)
{
    bool told = false;
    while (true)
    {
        // O_NONBLOCK: a pipe put in a source's place opens at once instead
        // of waiting for a writer. A leased file then refuses the open at
        // once too, but the refusal asks the holder to give the lease up.
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0)
            break;
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error != EWOULDBLOCK)
            fail(path, error);
        // Only a lease keeps a regular file shut.
        struct stat info;
        if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
            notRegular(path);
        if (!told)
            LANG_LOG_WARNING("%s: waits for another program to give up its lease on the file\n",
                             path.c_str());
        told = true;
        betweenTries();
        std::this_thread::sleep_for(LEASE_RETRY);
    }
    struct stat info;
    if (fstat(fd, &info) != 0)
    {
        const int error = errno;
        close(fd);
        fail(path, error);
    }
    if (!S_ISREG(info.st_mode))
    {
        close(fd);
        notRegular(path);
    }
    bytes = static_cast<uint64_t>(info.st_size);
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

SourceFile::~SourceFile()
{
    close(fd);
}

size_t SourceFile::read(char* into, size_t count)
{
    while (true)
    {
        const ssize_t done = ::read(fd, into, count);
        if (done >= 0)
            return static_cast<size_t>(done);
        if (errno != EINTR)
            fail(path, errno);
    }
}

} // namespace writegame
