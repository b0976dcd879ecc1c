#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace test
{

/// A write lease of this process on a file, as a file server takes one for
/// its client: every other open of the file asks it to be given up, and an
/// open without O_NONBLOCK waits until it is (or the kernel breaks it after
/// /proc/sys/fs/lease-break-time). The SIGIO that tells of such an open,
/// which would end the process, is ignored while the lease is held.
class FileLease
{
public:
    /// The file must be this process's, with no descriptor open on it.
    explicit FileLease(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        ignoring = ::sigaction(SIGIO, &ignore, &saved) == 0;
        error = fd < 0 ? errno : ::fcntl(fd, F_SETLEASE, F_WRLCK) != 0 ? errno : 0;
        if (error != 0)
            giveUp();
    }

    ~FileLease() { giveUp(); }

    FileLease(const FileLease&) = delete;
    FileLease& operator=(const FileLease&) = delete;

    /// 0 when the lease was taken, else the system's fault.
    int fault() const { return error; }

    void giveUp()
    {
        if (fd >= 0)
        {
            if (error == 0)
            {
                EXPECT_EQ(0, ::fcntl(fd, F_SETLEASE, F_UNLCK)) << std::strerror(errno);
            }
            ::close(fd);
            fd = -1;
        }
        if (ignoring)
            ::sigaction(SIGIO, &saved, nullptr);
        ignoring = false;
    }

private:
    int fd;
    int error;
    bool ignoring = false;
    struct sigaction saved = {};
};

} // namespace test
