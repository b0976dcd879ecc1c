/*
 * Tests the replacing file output stream and the free file-system helpers. Writes go to a separate
 * file in the same folder until an explicit close swaps it in over the target; releasing the
 * stream without closing leaves the old file and removes the extra one. The file-system tests pin
 * return values: createDirectory makes only one level, moveFileIfFree never overwrites, and
 * removeFile counts a missing file as success.
 */
#include "io/ReplacingFileOutputStream.h"

#include "io/FileSystem.h"

#include "IOTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using iotest::readFile;
using iotest::TempFolder;
using iotest::writeFile;

namespace
{

// Names of the folder's entries; directory_iterator gives no order, so callers compare only counts
// or a single name.
std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(ReplacingFileOutputStreamTest, TheFileIsReplacedOnlyByAnExplicitClose)
{
    TempFolder folder;
    const std::string path = folder.file("level.lua");
    writeFile(path, "old");
    {
        lang::Ptr<io::ReplacingFileOutputStream> out(new io::ReplacingFileOutputStream(path));
        EXPECT_EQ(3, out->write("new", 3));
        EXPECT_EQ("old", readFile(path));
        // Before close the target still reads "old" and a second entry, the pending file, sits
        // beside it.
        EXPECT_EQ(2u, filesIn(folder.getPath()).size());
        out->close();
        // A second close must not throw.
        out->close();
        EXPECT_EQ("new", readFile(path));
        // Writing after close throws.
        EXPECT_THROW(out->write("x", 1), io::IOException);
    }
    EXPECT_EQ("new", readFile(path));

    {
        lang::Ptr<io::ReplacingFileOutputStream> out(new io::ReplacingFileOutputStream(path));
        // The stream goes out of scope without close, so "never" must not reach the file and no
        // extra file may remain.
        out->write("never", 5);
    }
    EXPECT_EQ("new", readFile(path));
    EXPECT_EQ(std::vector<std::string>{"level.lua"}, filesIn(folder.getPath()));
}

TEST(ReplacingFileOutputStreamTest, AFolderThatCannotHoldTheTemporaryThrows)
{
    TempFolder folder;
    // The constructor throws at once when the parent folder is missing.
    EXPECT_THROW(io::ReplacingFileOutputStream(folder.file("missing/level.lua")), io::IOException);
}

TEST(FileSystemTest, FoldersAreMadeOneLevelAndPathsTestedAsWritten)
{
    TempFolder folder;
    struct Case
    {
        std::string path;
        bool made;
    };
    // Creating "a" twice returns true then false; "b/c" fails because "b" does not exist, and the
    // empty path fails.
    const Case cases[] = {
        {folder.file("a"), true}, {folder.file("a"), false}, {folder.file("b/c"), false}, {"", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.made, io::createDirectory(c.path));
    }
    EXPECT_TRUE(io::pathExists(folder.file("a")));
    EXPECT_FALSE(io::pathExists(folder.file("b")));
    EXPECT_FALSE(io::pathExists(""));
}

TEST(FileSystemTest, MovingIfFreeNeverReplacesAndRemovingAMissingFileSucceeds)
{
    TempFolder folder;
    writeFile(folder.file("a"), "a");
    writeFile(folder.file("b"), "b");
    // The destination exists, so the move is refused and both files keep their contents.
    EXPECT_FALSE(io::moveFileIfFree(folder.file("a"), folder.file("b")));
    EXPECT_EQ("a", readFile(folder.file("a")));
    EXPECT_EQ("b", readFile(folder.file("b")));
    EXPECT_FALSE(io::moveFileIfFree(folder.file("missing"), folder.file("c")));
    EXPECT_TRUE(io::moveFileIfFree(folder.file("a"), folder.file("c")));
    EXPECT_FALSE(io::pathExists(folder.file("a")));
    EXPECT_EQ("a", readFile(folder.file("c")));

    EXPECT_TRUE(io::removeFile(folder.file("c")));
    EXPECT_FALSE(io::pathExists(folder.file("c")));
    // Removing an already removed file still returns true, while the empty path returns false.
    EXPECT_TRUE(io::removeFile(folder.file("c")));
    EXPECT_FALSE(io::removeFile(""));
}

} // namespace
