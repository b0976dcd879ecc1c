#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace framework
{

/// Keeps a second copy of the program from running: an exclusive lock on a
/// file in the user's runtime folder, held for the process's life (the
/// kernel frees it when the process ends, also on a crash), and a local
/// socket beside it on which later copies ask the first one to raise its
/// window. Both are named after a key (the hash of the program path).
///
/// Rejected: a named lock any process could create first; the lock lives in
/// the per-user runtime folder with mode 0600 and the socket serves only
/// peers of the same user.
class SingleInstance
{
public:
    /// `key` names the files; `runtimeFolder` "" means $XDG_RUNTIME_DIR, or
    /// /tmp with the user id in the names when that is unset.
    SingleInstance(const std::string& key, const std::string& runtimeFolder = std::string());
    /// Stops the listening thread; the lock goes with the process.
    ~SingleInstance();

    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    /// True when this process now holds the lock (also when the lock file
    /// cannot be made at all: then nothing is enforced). False when another
    /// process holds it.
    bool acquire();
    /// Listens for raise requests; `onRaise` runs on the listening thread for
    /// each accepted request. Without a usable socket path nothing listens,
    /// which is no failure.
    void listen(std::function<void()> onRaise);
    /// Asks the first instance to raise its window: connects and sends one
    /// byte. Failures are ignored.
    void requestRaise();
    /// Ends the listening thread.
    void stop();

    std::string getLockPath() const { return lockPath; }
    std::string getSocketPath() const { return socketPath; }

    /// True when the peer of the connected local socket `fd` runs as `uid`.
    static bool isPeerUser(int fd, uid_t uid);

private:
    void serve();

    std::string lockPath;
    std::string socketPath;
    int lockFd;
    int listenFd;
    int wakePipe[2];
    std::function<void()> onRaise;
    std::thread thread;
};

} // namespace framework
