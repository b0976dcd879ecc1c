/*
 * Checks how PathName splits a path into drive, directory, base name and extension, and how it
 * normalises separators and dot segments. Most tests are tables: each row is built, either from
 * one string or from a base and relative part, and every accessor is compared, with SCOPED_TRACE
 * naming the failing row. Further tests cover parent and file name, joining two PathNames, copies
 * outliving their source, `set` reading text from its own buffer, and the buffer limit with its
 * exception message.
 */
#include "io/PathName.h"

#include "IOTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using io::PathName;

namespace
{

// One table row. `full` is the expected text from both getFullPath and toString, and the remaining
// fields are the expected parts.
struct SplitCase
{
    const char* name;
    const char* base;
    const char* relative; // null: the one-part form
    const char* full;
    const char* drive;
    const char* directory;
    const char* basename;
    const char* extension;
};

// A null `relative` selects the one-argument constructor, so a row can test either form; an empty
// but non-null `relative` still goes through the joining constructor.
PathName build(const SplitCase& c)
{
    return c.relative ? PathName(c.base, c.relative) : PathName(c.base);
}

} // namespace

TEST(PathName, SplitsAndNormalisesPaths)
{
    // Rows pin edge cases: a leading ".." turns off folding for the whole path, a trailing ".." is
    // kept and splits as base "." with extension ".", extra ".." in a relative path pile up as
    // "../x", and the last dot picks the extension ("x.tar" + ".gz").
    const SplitCase cases[] = {
        {"windows path", "C:\\games\\data\\x.lua", nullptr, "C:/games/data/x.lua", "C:", "/games/data/", "x",
         ".lua"},
        {"dot joined with rooted relative", ".", "/data/x.png", "data/x.png", "", "data/", "x", ".png"},
        {"dot segment", "a/./b", nullptr, "a/b", "", "a/", "b", ""},
        {"dot-dot segment", "a/b/../c", nullptr, "a/c", "", "a/", "c", ""},
        {"leading dot", "./x", nullptr, "x", "", "", "x", ""},
        {"leading dot-dot stops folding", "../a/./b/../c", nullptr, "../a/./b/../c", "", "../a/./b/../", "c",
         ""},
        {"trailing dot-dot stays", "a/..", nullptr, "a/..", "", "a/", ".", "."},
        {"two dot-dots", "a/b/c/../../d", nullptr, "a/d", "", "a/", "d", ""},
        {"rooted dot-dot", "/a/../b", nullptr, "/b", "", "/", "b", ""},
        {"dot-dot past the first segment", "a/../../x", nullptr, "../x", "", "../", "x", ""},
        {"dots inside a name stay", "x/a/b..c/d", nullptr, "x/a/b..c/d", "", "x/a/b..c/", "d", ""},
        {"name ending in a dot stays", "dir./x", nullptr, "dir./x", "", "dir./", "x", ""},
        {"dot-dot after a drive", "C:/a/../b", nullptr, "C:/b", "C:", "/", "b", ""},
        {"join adds one slash", "base", "file.txt", "base/file.txt", "", "base/", "file", ".txt"},
        {"join keeps the base's slash", "base/", "file", "base/file", "", "base/", "file", ""},
        {"join with backslashes", "base\\", "\\file", "base/file", "", "base/", "file", ""},
        {"empty base keeps the root", "", "/abs", "/abs", "", "/", "abs", ""},
        {"empty relative", "base", "", "base/", "", "base/", "", ""},
        {"no extension", "noext", nullptr, "noext", "", "", "noext", ""},
        {"hidden file", ".hidden", nullptr, ".hidden", "", "", "", ".hidden"},
        {"dot in the folder only", "dir.old/file", nullptr, "dir.old/file", "", "dir.old/", "file", ""},
        {"last dot splits", "dir/x.tar.gz", nullptr, "dir/x.tar.gz", "", "dir/", "x.tar", ".gz"},
        {"colon inside the path", "a/b:c/d", nullptr, "a/b:c/d", "a/b:", "c/", "d", ""},
        {"empty", "", nullptr, "", "", "", "", ""},
    };
    // Each field is compared with EXPECT_STREQ, so an accessor returning null would fail rather
    // than match "".
    for (const SplitCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        PathName p = build(c);
        EXPECT_STREQ(c.full, p.getFullPath());
        EXPECT_EQ(c.full, p.toString());
        EXPECT_STREQ(c.drive, p.getDrive());
        EXPECT_STREQ(c.directory, p.getDirectory());
        EXPECT_STREQ(c.basename, p.getBasename());
        EXPECT_STREQ(c.extension, p.getExtension());
    }
}

// Unlike relative paths, a rooted path clamps surplus ".." at its root, whether that is "/", a
// drive such as "C:/", or the "/C:/" form of a file URI path. "ab:" is not a drive, so "ab:/../x"
// folds like a relative path to "x".
TEST(PathName, DotDotNeverClimbsAboveTheRoot)
{
    struct Case
    {
        const char* name;
        const char* path;
        const char* expected;
    } cases[] = {
        {"dot-dot right after the root", "/../etc/passwd", "/etc/passwd"},
        {"one dot-dot too many", "/data/../../etc/passwd", "/etc/passwd"},
        {"several too many", "/a/b/../../../c", "/c"},
        {"only dot-dots", "/../../../x", "/x"},
        {"dot before dot-dot", "/./../x", "/x"},
        {"backslashes", "\\..\\..\\x", "/x"},
        {"drive root", "C:/../x", "C:/x"},
        {"drive root after a folder", "C:/a/../../x", "C:/x"},
        {"drive root of a file URI path", "/C:/../x", "/C:/x"},
        {"dot-dot to the root itself", "/a/../", "/"},
        {"dot-dot alone at the root", "/..", "/"},
        {"dot-dots alone at the root", "/../..", "/"},
        {"dot before a lone dot-dot", "/./..", "/"},
        {"folder and dot-dots back to the root", "/a/../..", "/"},
        {"backslash root and dot-dot", "\\..", "/"},
        {"dot-dot alone at a drive root", "C:/..", "C:/"},
        {"dot-dot alone at the drive root of a file URI path", "/C:/..", "/C:/"},
        {"relative dot-dot alone stays", "..", ".."},
        {"relative path may start with dot-dots", "a/../../x", "../x"},
        {"relative name ending in a colon is no drive", "ab:/../x", "x"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, PathName(c.path).toString());
    }
}

// getParent drops the last segment and its slash: "a/b/" gives parent "a" with an empty file name,
// and "/x" gives "" rather than "/".
TEST(PathName, ParentAndFileName)
{
    struct Case
    {
        const char* name;
        const char* path;
        const char* parent;
        const char* fileName;
    } cases[] = {
        {"folder with slash", "a/b/", "a", ""},
        {"file in folder", "a/b", "a", "b"},
        {"bare name", "x", "", "x"},
        {"rooted name", "/x", "", "x"},
        {"deep path", "/data/levels/e1/l1.lua", "/data/levels/e1", "l1.lua"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PathName p(c.path);
        EXPECT_EQ(c.parent, p.getParent().toString());
        EXPECT_EQ(c.fileName, p.getFileName());
    }
}

TEST(PathName, JoinsPathNames)
{
    // Both separators and the "./" at the start of the relative part are normalised when the two
    // PathNames are joined.
    PathName joined(PathName("data\\sheets"), PathName("./menu.dat"));
    EXPECT_EQ("data/sheets/menu.dat", joined.toString());
}

TEST(PathName, CopyKeepsItsParts)
{
    // Deleting the original before the checks shows the copy's part strings do not point into the
    // original's storage.
    PathName* original = new PathName("C:/games/x.lua");
    PathName copy(*original);
    delete original;
    EXPECT_STREQ("C:/games/x.lua", copy.getFullPath());
    EXPECT_STREQ("C:", copy.getDrive());
    EXPECT_STREQ("/games/", copy.getDirectory());
    EXPECT_STREQ("x", copy.getBasename());
    EXPECT_STREQ(".lua", copy.getExtension());
}

TEST(PathName, SetAcceptsItsOwnText)
{
    PathName p("a/b");
    // Both arguments point into p's own buffer; the result "a/b/b" shows they are read before p is
    // overwritten.
    p.set(p.getFullPath(), p.getBasename());
    EXPECT_EQ("a/b/b", p.toString());
    EXPECT_STREQ("a/b/", p.getDirectory());
}

TEST(PathName, LongestPathThatFitsTheBuffer)
{
    // 1 shared empty byte + 250 for the full path + 249 for the base name.
    std::string longest(248, 'x');
    // A 248-character name is the longest that fits; one character more overflows and the exact
    // byte count and original text appear in the message.
    EXPECT_EQ(longest, PathName(longest).toString());

    std::string tooLong(249, 'x');
    EXPECT_EQ("Path name buffer overflow, 502 bytes. Initial path name was \"" + tooLong + "\".",
              iotest::ioErrorOf([&] { PathName p(tooLong); }));
}

TEST(PathName, OverflowOfTheJoinedTextNamesItAsGiven)
{
    std::string base(300, 'b');
    std::string relative(300, 'r');
    // The message quotes the joined text as base + "/" + relative, not a normalised form.
    EXPECT_EQ("Path name buffer overflow, 603 bytes. Initial path name was \"" + base + "/" + relative +
                  "\".",
              iotest::ioErrorOf([&] { PathName p(base, relative); }));
}

TEST(PathName, FailedSetLeavesAnEmptyPath)
{
    PathName p("a/b.c");
    // A 600-character path overflows inside `set`; the checks below then require every part to be
    // empty rather than left over from "a/b.c".
    EXPECT_NE("<no exception>", iotest::ioErrorOf([&] { p.set(std::string(600, 'z').c_str(), nullptr); }));
    EXPECT_STREQ("", p.getFullPath());
    EXPECT_STREQ("", p.getDirectory());
    EXPECT_STREQ("", p.getBasename());
    EXPECT_STREQ("", p.getExtension());
}
