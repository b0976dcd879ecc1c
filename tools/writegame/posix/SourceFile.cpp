#include "writegame/SourceFile.h"

#include "lang/Exception.h"
#include "lang/Log.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

namespace writegame
{

namespace
{

/// While an open waits for a lease to be given up: the pause between two
/// looks for a stop that came just before the open began, and so did not
/// end it.
const long WAKE_MICROSECONDS = 100 * 1000;

[[noreturn]] void fail(const std::string& path, int error)
{
    throw lang::Exception(lang::Format("{0}: cannot be read ({1})", path, std::strerror(error)));
}

[[noreturn]] void notRegular(const std::string& path)
{
    throw lang::Exception(lang::Format("{0}: not a regular file; the game's sources are files", path));
}

void wake(int) {}

/// Ends a waiting open with EINTR every WAKE_MICROSECONDS while it lasts.
struct WakeUps
{
    WakeUps()
    {
        // Left in place after: a tick already sent may come later, and
        // would end the process by default.
        static const bool installed = []
        {
            struct sigaction action = {};
            action.sa_handler = wake;
            sigemptyset(&action.sa_mask);
            return sigaction(SIGALRM, &action, nullptr) == 0;
        }();
        const itimerval every = {{0, WAKE_MICROSECONDS}, {0, WAKE_MICROSECONDS}};
        armed = installed && setitimer(ITIMER_REAL, &every, nullptr) == 0;
    }
    ~WakeUps()
    {
        const itimerval off = {};
        if (armed)
            setitimer(ITIMER_REAL, &off, nullptr);
    }
    bool armed = false;
};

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
        int error = errno;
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
        // Then as any reader opens it: the waiting open keeps the holder
        // from taking the lease back once it gave it up, and a signal ends
        // it. A pipe put in its place meanwhile waits only until the next
        // tick, and is refused by the open above.
        {
            const WakeUps ticks;
            if (!ticks.armed)
            {
                // Without ticks no open may wait: tried again after a pause.
                const timespec pause = {0, WAKE_MICROSECONDS * 1000};
                nanosleep(&pause, nullptr);
                continue;
            }
            fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            error = errno;
        }
        if (fd >= 0)
            break;
        if (error != EINTR && error != EWOULDBLOCK)
            fail(path, error);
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
