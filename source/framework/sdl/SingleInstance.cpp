/*
 * Guards against a second copy of the program for the same user with a flock on a lock file and a
 * Unix-domain stream socket. The constructor only derives both paths. acquire takes the lock, and
 * the holder then calls listen, which binds the socket and starts a thread in serve that waits on
 * both the socket and a wake pipe. Later copies call requestRaise to connect, and serve runs the
 * callback for each connection from the same user. stop writes to the pipe to end the thread,
 * closes the descriptors and removes the socket file while the lock is held.
 */
#include "framework/sdl/SingleInstance.h"

#include "framework/sdl/HostLog.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace framework
{

namespace
{

bool fitsSocketAddress(const std::string& path)
{
    sockaddr_un address;
    // sun_path must also hold the terminating zero, so the path has to be strictly shorter than
    // the array. A longer path would be cut and would name a different file.
    return !path.empty() && path.size() < sizeof address.sun_path;
}

sockaddr_un socketAddress(const std::string& path)
{
    sockaddr_un address;
    // Zero-filling supplies the terminator after the copied bytes, so callers check
    // fitsSocketAddress first.
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    return address;
}

} // namespace

SingleInstance::SingleInstance(const std::string& key, const std::string& runtimeFolder)
    : lockFd(-1), listenFd(-1), wakePipe{-1, -1}
{
    std::string folder = runtimeFolder;
    if (folder.empty())
    {
        const char* runtime = getenv("XDG_RUNTIME_DIR");
        folder = runtime && *runtime ? runtime : "";
    }
    if (!folder.empty())
    {
        lockPath = folder + "/" + key + ".lock";
        socketPath = folder + "/" + key + ".sock";
    }
    else
    {
        // The user id keeps users who share /tmp apart. For example, key "k" for uid 1000 gives
        // /tmp/k-1000.lock.
        std::string suffix = "-" + std::to_string(getuid());
        lockPath = "/tmp/" + key + suffix + ".lock";
        socketPath = "/tmp/" + key + suffix + ".sock";
    }
}

SingleInstance::~SingleInstance()
{
    stop();
    if (lockFd >= 0)
        close(lockFd);
}

bool SingleInstance::acquire()
{
    // O_NOFOLLOW refuses a symbolic link placed at the path. The mode 0600 applies only when the
    // file is created.
    lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lockFd < 0)
    {
        HOST_LOG("Single-instance lock unavailable: %s", strerror(errno));
        return true;
    }
    struct stat info;
    if (fstat(lockFd, &info) != 0 || info.st_uid != getuid() || !S_ISREG(info.st_mode))
    {
        // Someone else's file: neither trust nor lock it.
        HOST_LOG("Single-instance lock %s is not ours", lockPath.c_str());
        close(lockFd);
        lockFd = -1;
        return true;
    }
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting. lockFd stays
    // open on success because closing it would release the lock.
    if (flock(lockFd, LOCK_EX | LOCK_NB) == 0)
        return true;
    bool held = errno == EWOULDBLOCK;
    close(lockFd);
    lockFd = -1;
    // Any flock failure other than a held lock means nothing is enforced, and the program runs.
    return !held;
}

void SingleInstance::listen(std::function<void()> callback)
{
    // A second listen while the thread is running does nothing.
    if (!fitsSocketAddress(socketPath) || thread.joinable())
        return;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    // We hold the lock, so a socket file left by a crashed first instance is stale.
    unlink(socketPath.c_str());
    sockaddr_un address = socketAddress(socketPath);
    // umask 0077 makes bind create the socket file owner-only. The old mask is restored at once
    // because umask is process-wide.
    mode_t previous = umask(0077);
    int bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    umask(previous);
    if (bound != 0 || ::listen(fd, 4) != 0 || pipe2(wakePipe, O_CLOEXEC) != 0)
    {
        HOST_LOG("Raise socket unavailable: %s", strerror(errno));
        close(fd);
        return;
    }
    listenFd = fd;
    onRaise = std::move(callback);
    // The thread captures this, so stop, which the destructor also runs, must join it before the
    // members are destroyed.
    thread = std::thread([this] { serve(); });
}

void SingleInstance::serve()
{
    for (;;)
    {
        pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
        // No timeout: only a connection, a poll error or the wake byte ends the wait.
        int ready = poll(fds, 2, -1);
        if (ready < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        // Any event on the pipe, including a hang-up, ends the thread.
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        int peer = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0)
            continue;
        // The connection is closed without reading any data. The callback runs on this listening
        // thread, not on the thread that called listen.
        if (isPeerUser(peer, getuid()) && onRaise)
            onRaise();
        close(peer);
    }
}

void SingleInstance::stop()
{
    if (thread.joinable())
    {
        char wake = 1;
        ssize_t ignored = write(wakePipe[1], &wake, 1);
        (void)ignored;
        thread.join();
    }
    for (int* fd : {&listenFd, &wakePipe[0], &wakePipe[1]})
    {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
    // Only the lock holder removes the socket file, so a copy that lost the lock leaves the first
    // copy's socket in place.
    if (lockFd >= 0 && fitsSocketAddress(socketPath))
        unlink(socketPath.c_str());
}

void SingleInstance::requestRaise()
{
    if (!fitsSocketAddress(socketPath))
        return;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    sockaddr_un address = socketAddress(socketPath);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
    {
        char byte = 1;
        // MSG_NOSIGNAL keeps a vanished peer from raising SIGPIPE in this process. serve never
        // reads the byte.
        ssize_t ignored = send(fd, &byte, 1, MSG_NOSIGNAL);
        (void)ignored;
    }
    close(fd);
}

bool SingleInstance::isPeerUser(int fd, uid_t uid)
{
    ucred credentials;
    socklen_t size = sizeof credentials;
    // SO_PEERCRED gives the credentials of the connecting process, and a short or failed read
    // counts as a different user.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return false;
    return credentials.uid == uid;
}

} // namespace framework
