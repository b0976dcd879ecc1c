#include "framework/posix/GameFolderHold.h"
#include "io/IOException.h"
#include "support/TempFolder.h"
#include "support/UnprivilegedProgram.h"
#include "writegame/SwappedFolderLock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{

using framework::GameFolderHold;
using writegame::SwappedFolderLock;
namespace fs = std::filesystem;

/// Each test changes the working directory; it is given back afterwards.
class GameFolderHoldTest : public ::testing::Test
{
protected:
    GameFolderHoldTest()
        : game(root.file("game")), swappedOut(root.file(".game.write_game-swap-1-0123456789ab")),
          start(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        fs::create_directory(game);
    }

    ~GameFolderHoldTest() override
    {
        EXPECT_EQ(0, ::fchdir(start));
        ::close(start);
    }

    /// Whether `path` and `other` name one folder.
    static bool same(const std::string& path, const std::string& other)
    {
        struct stat a;
        struct stat b;
        return ::stat(path.c_str(), &a) == 0 && ::stat(other.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
               a.st_ino == b.st_ino;
    }

    /// Whether a write could take `folder` alone, as it does before it removes one.
    static bool freeForAWrite(const std::string& folder)
    {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        EXPECT_LE(0, fd) << folder;
        const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        return taken;
    }

    /// What a write does: the new folder at the place, the earlier one beside it.
    void swap()
    {
        fs::rename(game, swappedOut);
        fs::create_directory(game);
        test::writeFile(game + "/new.txt", "the new folder");
    }

    test::TempFolder root;
    std::string game;
    std::string swappedOut;
    int start;
};

TEST_F(GameFolderHoldTest, WorksInTheFolderItHoldsWhateverIsSwappedInAtItsPath)
{
    {
        GameFolderHold hold(game);
        EXPECT_EQ("", hold.notHeldBecause());
        EXPECT_TRUE(same(".", game));
        EXPECT_FALSE(freeForAWrite(game));
        swap();
        EXPECT_TRUE(same(".", swappedOut));
        EXPECT_FALSE(freeForAWrite(swappedOut));
        EXPECT_TRUE(freeForAWrite(game));
    }
    EXPECT_TRUE(freeForAWrite(swappedOut));
}

TEST_F(GameFolderHoldTest, TakesTheFolderSwappedInWhileAWriteHeldTheOneItOpened)
{
    // A write holds alone the folder it swapped out while it judges it.
    const int judging = ::open(game.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_LE(0, judging);
    ASSERT_EQ(0, ::flock(judging, LOCK_EX));
    std::thread write(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            swap();
            ::close(judging);
        });
    GameFolderHold hold(game);
    write.join();
    EXPECT_EQ("", hold.notHeldBecause());
    EXPECT_TRUE(same(".", game));
    EXPECT_TRUE(fs::exists("new.txt"));
    EXPECT_FALSE(freeForAWrite(game));
    EXPECT_TRUE(freeForAWrite(swappedOut));
}

/// What a hold of `folder` comes to for a user who is not root (root reads
/// and enters any folder): as root, it is taken in a child that runs as
/// another user. "held", "unheld: <why>" or "error: <what>", then the
/// working directory the hold gave; `whileHeld` runs, as the test's own
/// user, while the hold lasts.
std::string holdAsUser(
    const std::string& folder, const std::function<void()>& whileHeld = [] {})
{
    auto take = [&](const std::function<void(const std::string&)>& report)
    {
        try
        {
            GameFolderHold hold(folder);
            char here[4096];
            const std::string where = ::getcwd(here, sizeof(here)) ? here : "?";
            report((hold.notHeldBecause().empty() ? "held" : "unheld: " + hold.notHeldBecause()) + " in " +
                   where);
        }
        catch (const io::IOException& e)
        {
            report(std::string("error: ") + e.what());
        }
    };
    std::string result;
    if (::geteuid() != 0)
    {
        take(
            [&](const std::string& outcome)
            {
                result = outcome;
                whileHeld();
            });
        return result;
    }
    // The child reports, then holds on until the parent closes `go`.
    int report[2];
    int go[2];
    if (::pipe(report) != 0 || ::pipe(go) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::close(report[0]);
        ::close(go[1]);
        const gid_t group = test::UnprivilegedProgram::USER;
        const uid_t user = test::UnprivilegedProgram::USER;
        auto send = [&](const std::string& outcome)
        {
            const std::string line = outcome + "\n";
            if (::write(report[1], line.data(), line.size()) != static_cast<ssize_t>(line.size()))
                ::_exit(1);
            char byte;
            while (::read(go[0], &byte, 1) > 0)
            {
            }
        };
        if (::setgroups(0, nullptr) == 0 && ::setresgid(group, group, group) == 0 &&
            ::setresuid(user, user, user) == 0)
            take(send);
        else
            send("cannot become another user");
        ::_exit(0);
    }
    ::close(report[1]);
    ::close(go[0]);
    char byte;
    while (::read(report[0], &byte, 1) > 0 && byte != '\n')
        result += byte;
    if (child > 0)
        whileHeld();
    ::close(go[1]);
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return result;
}

TEST_F(GameFolderHoldTest, AFolderThatMayBeEnteredButNotReadIsHeldByItsConfigOrWorkedInUnheld)
{
    // Others (and, as it is not root, the test's own user) may enter the
    // folders but not list the game folder.
    test::writeFile(game + "/config.lua", "width = 640");
    fs::permissions(root.getPath(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const fs::perms enterOnly =
        fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    fs::permissions(game, enterOnly);
    // A write judging the folder after a swap sees it held, as the owner
    // who may read it.
    bool held = false;
    EXPECT_EQ("held in " + game,
              holdAsUser(game,
                         [&]
                         {
                             fs::permissions(game, fs::perms::owner_all | fs::perms::others_exec);
                             held = SwappedFolderLock(game).heldByGame();
                             fs::permissions(game, enterOnly);
                         }));
    EXPECT_TRUE(held);
    fs::permissions(game, fs::perms::owner_all);
    EXPECT_FALSE(SwappedFolderLock(game).heldByGame());

    // Nor its config.lua: it runs there all the same.
    fs::permissions(game + "/config.lua", fs::perms::owner_write);
    fs::permissions(game, enterOnly);
    EXPECT_EQ("unheld: it cannot be read, nor its config.lua in " + game, holdAsUser(game));
    fs::permissions(game, fs::perms::owner_all);
}

TEST_F(GameFolderHoldTest, AFolderThatCannotBeEnteredIsAnErrorNamingIt)
{
    fs::permissions(root.getPath(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(game, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    const std::string missing = root.file("missing");
    const struct
    {
        std::string folder;
        int error;
    } cases[] = {{game, EACCES}, {missing, ENOENT}, {root.file("game/inside"), EACCES}};
    for (const auto& c : cases)
        EXPECT_EQ("error: Failed to enter the game folder " + c.folder + " with errno " +
                      std::to_string(c.error),
                  holdAsUser(c.folder));
    fs::permissions(game, fs::perms::owner_all);
}

} // namespace
