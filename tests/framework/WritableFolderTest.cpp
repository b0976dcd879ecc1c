/*
 * Tests three helpers: isFolderName, chooseWritableFolder under a temporary XDG_DATA_HOME, and
 * argumentFolder. The XdgDataHome fixture points the variable at a fresh temporary folder before
 * each test and afterwards restores the original value, or unsets it if there was none.
 */
#include "framework/sdl/ProgramPath.h"
#include "framework/sdl/WritableFolder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace
{

TEST(WritableFolder, FolderNames)
{
    struct Case
    {
        const char* name;
        bool valid;
    };
    // The rejected names are the empty name, "." and "..", and any name with a slash or backslash.
    // Other names starting with dots, such as ".hidden" and "..a", are accepted.
    const Case cases[] = {{"Publisher", true}, {"my game", true}, {".hidden", true}, {"", false},
                          {".", false},        {"..", false},     {"a/b", false},    {"a\\b", false},
                          {"/", false},        {"..a", true}};
    for (const Case& c : cases)
        EXPECT_EQ(c.valid, framework::isFolderName(c.name)) << c.name;
}

class XdgDataHome : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* saved = getenv("XDG_DATA_HOME");
        // Tracks whether the variable was set at all, so TearDown can unset it rather than leave
        // it set to an empty string.
        hadPrevious = saved != nullptr;
        previous = saved ? saved : "";
        setenv("XDG_DATA_HOME", data.getPath().c_str(), 1);
    }
    void TearDown() override
    {
        if (hadPrevious)
            setenv("XDG_DATA_HOME", previous.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }

    test::TempFolder data;
    bool hadPrevious = false;
    std::string previous;
};

TEST_F(XdgDataHome, FolderIsMadePrivateUnderTheDataFolder)
{
    std::string folder = framework::chooseWritableFolder("Pub", "Prod");
    EXPECT_EQ(data.getPath() + "/Pub/Prod", folder);
    struct stat info;
    ASSERT_EQ(0, stat(folder.c_str(), &info));
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The created folder is private to its owner.
    EXPECT_EQ(0700u, info.st_mode & 0777);
}

TEST_F(XdgDataHome, UnsafeNamesGiveTheWorkingDirectory)
{
    struct Case
    {
        const char* publisher;
        const char* product;
    };
    // An invalid publisher or product gives "." instead of a folder under the data home.
    const Case cases[] = {{"..", "prod"}, {"pub", ".."}, {".", "prod"},  {"", "prod"},
                          {"pub", ""},    {"a/../..", "b"}, {"pub", "x\\y"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.publisher) + " | " + c.product);
        EXPECT_EQ(".", framework::chooseWritableFolder(c.publisher, c.product));
    }
    // The "..", "prod" case must not have created prod beside the data folder, and nothing may
    // appear inside it.
    std::filesystem::path parent = std::filesystem::path(data.getPath()).parent_path();
    EXPECT_FALSE(test::exists((parent / "prod").string()));
    EXPECT_TRUE(std::filesystem::is_empty(data.getPath()));
}

TEST(ProgramPath, ArgumentFolder)
{
    struct Case
    {
        const char* argument;
        const char* folder;
    };
    // The folder is everything before the last slash or backslash, whichever comes later. A lone
    // root stays "/", and a name without any separator gives an empty folder.
    const Case cases[] = {
        {"config.lua", ""},
        {"game/config.lua", "game"},
        {"/home/x/game/config.lua", "/home/x/game"},
        {"C:\\games\\x\\config.lua", "C:\\games\\x"},
        {"a\\b/c.lua", "a\\b"},
        {"/config.lua", "/"},
        {"folder/", "folder"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.folder, framework::argumentFolder(c.argument)) << c.argument;
}

} // namespace
