#include "framework/posix/GameFolderHold.h"
#include "io/IOException.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{

using framework::GameFolderHold;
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
        GameFolderHold hold(game, game + "/config.lua");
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
    GameFolderHold hold(game, game + "/config.lua");
    write.join();
    EXPECT_EQ("", hold.notHeldBecause());
    EXPECT_TRUE(same(".", game));
    EXPECT_TRUE(fs::exists("new.txt"));
    EXPECT_FALSE(freeForAWrite(game));
    EXPECT_TRUE(freeForAWrite(swappedOut));
}

TEST_F(GameFolderHoldTest, AFolderThatCannotBeOpenedIsAnErrorNamingTheArgument)
{
    const std::string argument = root.file("missing/config.lua");
    try
    {
        GameFolderHold hold(root.file("missing"), argument);
        ADD_FAILURE() << "opened";
    }
    catch (const io::IOException& e)
    {
        EXPECT_EQ("Failed to open " + argument + " with errno " + std::to_string(ENOENT), e.what());
    }
}

} // namespace
