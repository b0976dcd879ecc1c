/*
 * Tests file-backed streams and the path helpers they use. FileInputStream and FileOutputStream
 * open a folded path, report it through toString, and raise I/O errors that carry the path and
 * errno. BundleInputStream and AppDataInputStream open files under the bundle and app-data
 * folders, which are global settings saved and restored around each test. The remaining tests
 * cover joining those folders with a path, resolving a script name inside its folder or refusing
 * it, dropping the slash before a drive letter, and shortening long paths in messages.
 */
#include "io/AppDataInputStream.h"
#include "io/BundleInputStream.h"
#include "io/DataFolders.h"
#include "io/FileInputStream.h"
#include "io/FileNames.h"
#include "io/FileOutputStream.h"
#include "lang/Exception.h"

#include "IOTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

using iotest::ioErrorOf;

namespace
{

// The fixture gives each test a temporary folder and puts back the global bundle and app-data
// paths afterwards, so a test that changes them cannot affect the next one.
class FileStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedBundle = io::getBundlePath();
        savedAppData = io::getAppDataPath();
    }
    void TearDown() override
    {
        io::setBundlePath(savedBundle);
        io::setAppDataPath(savedAppData);
    }

    iotest::TempFolder folder;
    std::string savedBundle;
    std::string savedAppData;
};

// Reads until read returns 0 or less, in 7-byte pieces so that most files take several reads.
std::string readAll(io::InputStream& in)
{
    std::string text;
    char buffer[7];
    int count;
    while ((count = in.read(buffer, sizeof(buffer))) > 0)
        text.append(buffer, count);
    return text;
}

} // namespace

TEST_F(FileStreamTest, FileInputStreamReadsSkipsAndSeeks)
{
    iotest::writeFile(folder.file("data.bin"), "0123456789");
    // The path goes through sub/.., yet toString shows it folded to the plain file path.
    io::FileInputStream in(folder.file("sub/../data.bin"));
    EXPECT_EQ(folder.file("data.bin"), in.toString());
    EXPECT_EQ(10, in.available());
    char buffer[4] = {};
    EXPECT_EQ(3, in.read(buffer, 3));
    EXPECT_EQ(std::string("012"), buffer);
    EXPECT_EQ(2, in.skip(2));
    EXPECT_EQ(5, in.available());
    // Whence 2 counts from the end, so 10 - 2 = 8, which leaves "89".
    EXPECT_TRUE(in.seek(-2, 2));
    EXPECT_EQ("89", readAll(in));
    EXPECT_EQ(0, in.read(buffer, 3));
    EXPECT_TRUE(in.seek(1, 0));
    EXPECT_EQ(9, in.available());
    // Unlike the byte-array stream, a position before the start or an unknown whence is refused
    // with false instead of being clamped.
    EXPECT_FALSE(in.seek(-5, 0));
    EXPECT_FALSE(in.seek(0, 3));
}

TEST_F(FileStreamTest, FileInputStreamPastTheEndIsEmpty)
{
    iotest::writeFile(folder.file("small"), "abc");
    io::FileInputStream in(folder.file("small"));
    char buffer[4];
    // A negative read count returns 0.
    EXPECT_EQ(0, in.read(buffer, -1));
    EXPECT_EQ(0, in.skip(0));
    EXPECT_EQ(3, in.available());
    // Skipping past the end leaves available() at 0, never negative.
    in.skip(100);
    EXPECT_EQ(0, in.available());
    EXPECT_EQ(0, in.read(buffer, 4));
}

TEST_F(FileStreamTest, FileInputStreamSkipsBackWithANegativeCount)
{
    iotest::writeFile(folder.file("data.bin"), "0123456789");
    // A negative skip moves back and returns its own count. Skipping 15 on a 10-byte file still
    // returns 15, and -10 from there lands at 5, leaving "56789".
    struct Case
    {
        const char* name;
        int skips[2];
        const char* rest;
    } cases[] = {
        {"back one", {5, -1}, "456789"},        {"back to the start", {5, -5}, "0123456789"},
        {"back from the end", {10, -3}, "789"}, {"back from past the end", {15, -10}, "56789"},
        {"forward twice", {2, 3}, "56789"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        io::FileInputStream in(folder.file("data.bin"));
        for (int count : c.skips)
            EXPECT_EQ(count, in.skip(count));
        EXPECT_EQ(static_cast<int>(strlen(c.rest)), in.available());
        EXPECT_EQ(c.rest, readAll(in));
    }
}

TEST_F(FileStreamTest, FileInputStreamSkipBeforeTheStartFails)
{
    iotest::writeFile(folder.file("data.bin"), "0123456789");
    io::FileInputStream in(folder.file("data.bin"));
    // Skipping before byte 0 raises an error naming the count and the path: -1 from position 0 and
    // -4 from position 3 would both reach -1.
    EXPECT_EQ("Failed to skip -1 bytes from " + folder.file("data.bin"), ioErrorOf([&] { in.skip(-1); }));
    char buffer[3];
    EXPECT_EQ(3, in.read(buffer, 3));
    EXPECT_EQ("Failed to skip -4 bytes from " + folder.file("data.bin"), ioErrorOf([&] { in.skip(-4); }));
    // INT_MIN is refused as well.
    EXPECT_NE("<no exception>", ioErrorOf([&] { in.skip(INT_MIN); }));
    // The position stays where it was.
    EXPECT_EQ("3456789", readAll(in));
}

TEST_F(FileStreamTest, OpenFailuresNameThePathAndErrno)
{
    // The 100 + 1 + 99 characters after the folder make the path longer than 128, so the message
    // keeps only its last 124 characters behind "... ".
    std::string longFolder = folder.file(std::string(100, 'd'));
    std::string longPath = longFolder + "/" + std::string(99, 'f');
    ASSERT_GT(longPath.size(), 128u);
    struct Case
    {
        const char* name;
        std::string path;
        std::string expected;
    } cases[] = {
        {"missing file", folder.file("missing"),
         "Failed to open " + folder.file("missing") + " with errno " + std::to_string(ENOENT)},
        {"directory", folder.getPath(),
         "Failed to open " + folder.getPath() + " with errno " + std::to_string(EISDIR)},
        {"long path shows its end", longPath,
         "Failed to open ... " + longPath.substr(longPath.size() - 124) + " with errno " +
             std::to_string(ENOENT)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, ioErrorOf([&] { io::FileInputStream in(c.path); }));
    }
    // Opening for writing inside a missing folder fails with ENOENT, and the message says "for
    // writing".
    EXPECT_EQ("Failed to open " + folder.file("none/x") + " for writing with errno " + std::to_string(ENOENT),
              ioErrorOf([&] { io::FileOutputStream out(folder.file("none/x")); }));
}

TEST_F(FileStreamTest, FileOutputStreamCreatesOrTruncates)
{
    iotest::writeFile(folder.file("out.txt"), "old and longer");
    {
        // ./out.txt is folded in toString, and the old, longer content is truncated rather than
        // partly overwritten.
        io::FileOutputStream out(folder.file("./out.txt"));
        EXPECT_EQ(folder.file("out.txt"), out.toString());
        EXPECT_EQ(3, out.write("new", 3));
        EXPECT_EQ(0, out.write("x", -1));
    }
    // The file is read after the block ends, once the stream is out of scope.
    EXPECT_EQ("new", iotest::readFile(folder.file("out.txt")));
}

TEST_F(FileStreamTest, FileOutputStreamReportsAFailedWrite)
{
    // /dev/full rejects every write for lack of space, so the block of 1 << 20 = 1048576 bytes
    // fails, and the message shows that count rounded to six significant digits.
    io::FileOutputStream out("/dev/full");
    std::vector<char> block(1 << 20, 'x');
    // Message numbers take the formatter's default "%g" form.
    EXPECT_EQ("Failed to write 1.04858e+006 bytes to /dev/full",
              ioErrorOf([&] { out.write(block.data(), static_cast<int>(block.size())); }));
}

TEST_F(FileStreamTest, FolderStreamsOpenFilesOfTheirFolders)
{
    io::setBundlePath(folder.file("bundle"));
    io::setAppDataPath(folder.file("appdata"));
    iotest::writeFile(folder.file("bundle/data/x.dat"), "bundled");
    iotest::writeFile(folder.file("appdata/save.lua"), "saved");

    // A leading slash in the name still resolves under the bundle folder.
    io::BundleInputStream bundle("/data/x.dat");
    EXPECT_EQ(folder.file("bundle/data/x.dat"), bundle.toString());
    EXPECT_EQ(7, bundle.available());
    EXPECT_EQ("bundled", readAll(bundle));

    io::AppDataInputStream appData("save.lua");
    EXPECT_EQ(folder.file("appdata/save.lua"), appData.toString());
    EXPECT_EQ("saved", readAll(appData));

    // A missing file puts the joined path in the open failure.
    EXPECT_EQ("Failed to open " + folder.file("bundle/nothing") + " with errno " + std::to_string(ENOENT),
              ioErrorOf([&] { io::BundleInputStream in("nothing"); }));
}

TEST(DataFolders, FilePathsJoinTheFolderAndThePath)
{
    // This test sets the same global folders without the fixture, so it saves and restores them
    // itself.
    std::string savedBundle = io::getBundlePath();
    std::string savedAppData = io::getAppDataPath();
    // Both folder kinds join alike. A "." folder gives a path with no "./" prefix, a folder's
    // trailing slash or the name's leading slash is not doubled, and backslashes become forward
    // slashes.
    struct Case
    {
        const char* name;
        const char* folder;
        const char* path;
        const char* expected;
    } cases[] = {
        {"working folder", ".", "/data/x.png", "data/x.png"},
        {"no leading slash", ".", "data/x.png", "data/x.png"},
        {"absolute folder", "/srv/game", "/x", "/srv/game/x"},
        {"folder with slash", "/srv/game/", "x", "/srv/game/x"},
        {"backslashes", "C:\\Users\\p", "saves\\a.lua", "C:/Users/p/saves/a.lua"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        io::setBundlePath(c.folder);
        io::setAppDataPath(c.folder);
        EXPECT_EQ(c.expected, io::makeBundleFilePath(c.path));
        EXPECT_EQ(c.expected, io::makeAppDataFilePath(c.path));
    }
    io::setBundlePath(savedBundle);
    io::setAppDataPath(savedAppData);
}

TEST(DataFolders, ScriptNamesResolveInsideTheirFolderOrAreRefused)
{
    // resolveInFolder returns the name folded into a relative path, or throws lang::Exception
    // naming the caller and the name. shown holds the name as the message prints it, with a zero
    // byte written as a backslash followed by 0.
    struct Case
    {
        const char* label;
        std::string name;
        const char* resolved;        // null: refused
        const char* shown = nullptr; // the name in the refusal, when not as given
    } cases[] = {
        {"plain name", "settings.lua", "settings.lua"},
        {"folder and back in", "levels/../levels/a", "levels/a"},
        {"backslashes", "levels\\e1\\a.lua", "levels/e1/a.lua"},
        {"dots and doubled slashes", "./a//./b/", "a/b"},
        {"down and up again", "a/b/../../c", "c"},
        {"back to the folder itself", "a/..", ""},
        {"empty", "", ""},
        {"dot", ".", ""},
        {"dots inside names", "b..c/...x/.hidden", "b..c/...x/.hidden"},
        {"colon inside a name", "ab:/x", "ab:/x"},
        {"dot-dot alone", "..", nullptr},
        {"dot-dot first", "../x", nullptr},
        {"one dot-dot too many", "a/../../x", nullptr},
        {"out and back in", "levels/../../levels/a", nullptr},
        {"backslash dot-dot", "a\\..\\..\\x", nullptr},
        {"drive", "C:/Windows/x", nullptr},
        {"drive alone", "c:", nullptr},
        {"drive after folding", "a/../C:/x", nullptr},
        {"zero byte", std::string("..\0/x", 5), nullptr, "..\\0/x"},
        {"zero byte before a climb", std::string("cut\0/../../escape.lua", 21), nullptr,
         "cut\\0/../../escape.lua"},
        {"zero byte at the end", std::string("lv\0", 3), nullptr, "lv\\0"},
        // The folder is the root: a leading separator names it.
        {"rooted name", "/starLimits.lua", "starLimits.lua"},
        {"rooted folder of a name", "/scripts/starLimits.lua", "scripts/starLimits.lua"},
        {"rooted system path", "/etc/passwd", "etc/passwd"},
        {"backslash root", "\\levels\\a", "levels/a"},
        {"root alone", "/", ""},
        {"doubled root", "//etc/passwd", "etc/passwd"},
        {"rooted and folded", "/levels/../levels/./a", "levels/a"},
        {"rooted dot-dot", "/..", nullptr},
        {"rooted path above its root", "/levels/../../x", nullptr},
        {"backslash root and dot-dot", "\\..\\x", nullptr},
        {"rooted drive", "/C:/x", nullptr},
        {"backslash rooted drive", "\\c:\\x", nullptr},
        {"rooted zero byte", std::string("/a\0b", 4), nullptr, "/a\\0b"},
    };
    // A name is refused when a dot-dot climbs above the folder at any point, even if later parts
    // come back in. It is also refused when the folded name starts with a drive letter and colon,
    // or when it holds a zero byte. Leading slashes are dropped, so the folder acts as the root.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        std::string outcome;
        try
        {
            outcome = io::resolveInFolder("saveLuaFile", c.name);
        }
        catch (const lang::Exception& e)
        {
            outcome = e.what();
        }
        const std::string refusal =
            "saveLuaFile: \"" + (c.shown ? c.shown : c.name) + "\" is not a name inside its folder";
        // A null resolved means the expected outcome is the refusal message.
        EXPECT_EQ(c.resolved ? c.resolved : refusal, outcome);
    }
}

TEST(FileNames, OpenPathDropsTheSlashBeforeADriveLetterOnly)
{
    // getOpenPath drops the leading slash only when one letter and a colon follow it, then a slash
    // or the end. A longer name, a digit, or a letter and colon followed by more text all keep the
    // slash.
    struct Case
    {
        const char* name;
        const char* path;
        const char* expected;
    } cases[] = {
        {"drive letter", "/C:/games/x.dat", "C:/games/x.dat"},
        {"lower-case drive letter", "/d:/x", "d:/x"},
        {"colon in a folder name", "/ab:/x", "/ab:/x"},
        {"drive letter alone", "/C:", "C:"},
        {"letter and colon starting a name", "/a:b/c", "/a:b/c"},
        {"plain absolute path", "/tmp/x", "/tmp/x"},
        {"relative path", "C:/x", "C:/x"},
        {"digit before the colon", "/1:/x", "/1:/x"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, io::getOpenPath(c.path));
    }
}

TEST(FileNames, LongPathsAreShortenedForMessages)
{
    // A path of exactly 128 characters is kept, while 129 characters become "... " plus the last
    // 124, which is 128 in all.
    std::string exact(128, 'p');
    EXPECT_EQ(exact, io::getPathForMessage(exact));
    std::string longer = std::string(5, 'h') + std::string(124, 't');
    EXPECT_EQ("... " + std::string(124, 't'), io::getPathForMessage(longer));
}
