/*
 * Tests SingleInstance, which keeps one holder per key through a lock file in a runtime folder. It
 * also offers a Unix socket through which a later instance asks the first to raise itself. acquire
 * succeeds for the first holder and fails for others with the same key until that holder is
 * destroyed. listen registers a callback that runs asynchronously when requestRaise connects, and
 * stop removes the socket.
 */
#include "framework/sdl/SingleInstance.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{

using framework::SingleInstance;

TEST(SingleInstance, PeerCheckAcceptsOnlyTheGivenUser)
{
    int fds[2];
    // Both ends belong to this process, so the peer's credentials are the current user's.
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, fds));
    EXPECT_TRUE(SingleInstance::isPeerUser(fds[0], getuid()));
    EXPECT_FALSE(SingleInstance::isPeerUser(fds[0], getuid() + 1));
    // Picks an id other than the current user's, using 0 only when the current id is 65534.
    EXPECT_FALSE(SingleInstance::isPeerUser(fds[0], 65534 == getuid() ? 0 : 65534));
    close(fds[0]);
    close(fds[1]);
    EXPECT_FALSE(SingleInstance::isPeerUser(-1, getuid())) << "no socket";
}

TEST(SingleInstance, SecondLockHolderIsRefused)
{
    test::TempFolder runtime;
    SingleInstance first("key", runtime.getPath());
    ASSERT_TRUE(first.acquire());
    struct stat info;
    ASSERT_EQ(0, stat(first.getLockPath().c_str(), &info));
    // The lock file is created readable and writable by its owner only.
    EXPECT_EQ(0600u, info.st_mode & 0777);

    SingleInstance second("key", runtime.getPath());
    EXPECT_FALSE(second.acquire());
    // A different key uses a different lock file, so it does not conflict.
    SingleInstance other("other-key", runtime.getPath());
    EXPECT_TRUE(other.acquire());
}

TEST(SingleInstance, LockIsFreedWithItsHolder)
{
    test::TempFolder runtime;
    {
        SingleInstance first("key", runtime.getPath());
        // Leaving this scope destroys the holder, which must release the lock.
        ASSERT_TRUE(first.acquire());
    }
    SingleInstance again("key", runtime.getPath());
    EXPECT_TRUE(again.acquire());
}

TEST(SingleInstance, LinkedLockFileIsNotFollowed)
{
    test::TempFolder runtime;
    std::string target = runtime.file("elsewhere");
    // Leaves a dangling link at the lock path, pointing at a file that does not exist yet.
    ASSERT_EQ(0, symlink(target.c_str(), runtime.file("key.lock").c_str()));
    SingleInstance instance("key", runtime.getPath());
    // Nothing enforced, but nothing created through the link either.
    EXPECT_TRUE(instance.acquire());
    EXPECT_FALSE(test::exists(target));
}

TEST(SingleInstance, RaiseRequestReachesTheFirstInstance)
{
    test::TempFolder runtime;
    SingleInstance first("key", runtime.getPath());
    ASSERT_TRUE(first.acquire());
    std::atomic<int> raises{0};
    first.listen([&raises] { ++raises; });
    ASSERT_TRUE(test::exists(first.getSocketPath()));

    SingleInstance second("key", runtime.getPath());
    ASSERT_FALSE(second.acquire());
    second.requestRaise();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls for up to five seconds because the callback runs asynchronously.
    while (raises.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(1, raises.load());

    first.stop();
    EXPECT_FALSE(test::exists(first.getSocketPath()));
    // Nobody listens: asking is no failure.
    second.requestRaise();
}

TEST(SingleInstance, TooLongSocketPathMeansNoRaiseSocket)
{
    test::TempFolder runtime;
    // A 150-character key makes the socket path longer than a Unix socket address can hold. listen
    // then creates no socket, and requestRaise and stop must still be callable.
    std::string key(150, 'k');
    SingleInstance first(key, runtime.getPath());
    ASSERT_TRUE(first.acquire());
    first.listen([] {});
    EXPECT_FALSE(test::exists(first.getSocketPath()));
    first.requestRaise();
    first.stop();
}

TEST(SingleInstance, RuntimeFolderFallsBackToTmpWithTheUserId)
{
    const char* saved = getenv("XDG_RUNTIME_DIR");
    std::string previous = saved ? saved : "";
    unsetenv("XDG_RUNTIME_DIR");
    SingleInstance instance("key");
    // The environment is restored before the checks, so a failure cannot leave the variable unset.
    if (saved)
        setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
    // Without XDG_RUNTIME_DIR, both paths fall back to /tmp with the user id appended to the key.
    EXPECT_EQ("/tmp/key-" + std::to_string(getuid()) + ".lock", instance.getLockPath());
    EXPECT_EQ("/tmp/key-" + std::to_string(getuid()) + ".sock", instance.getSocketPath());
}

} // namespace
