/*
 * Tests two lookups. The first maps a path to a format id by the text after its last dot, compared
 * without regard to case and accepting second names such as jpeg and tiff. The second maps an id
 * back to its first name.
 */
#include "io/FileFormat.h"

#include <gtest/gtest.h>

TEST(FileFormat, NamedByTheTextAfterTheLastDot)
{
    // A dot only in a folder name, a trailing dot, or no dot at all gives UNKNOWN.
    struct Case
    {
        const char* name;
        const char* path;
        int id;
    } cases[] = {
        {"mixed case second name", "a/b.Jpeg", io::JPG},
        {"second name of TIF", "x.tiff", io::TIF},
        {"lower case", "music/theme.mp3", io::MP3},
        {"last of two dots", "x.tar.png", io::PNG},
        {"raw", "shot.RAW", io::RAW},
        {"no extension", "noext", io::UNKNOWN},
        {"unknown extension", "x.foo", io::UNKNOWN},
        {"dot in a folder only", "dir.old/file", io::UNKNOWN},
        {"trailing dot", "x.", io::UNKNOWN},
        {"empty", "", io::UNKNOWN},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.id, io::getFileFormat(c.path));
    }
}

TEST(FileFormat, NameIsTheFirstNameOfTheId)
{
    // Ids run from 0 to 15, and any id outside that range is named UNKNOWN.
    struct Case
    {
        const char* name;
        int id;
        const char* expected;
    } cases[] = {
        {"unknown", 0, "UNKNOWN"},
        {"bmp", 1, "BMP"},
        {"jpg before jpeg", 3, "JPG"},
        {"tif before tiff", 10, "TIF"},
        {"last id", 15, "RAW"},
        {"negative id", -1, "UNKNOWN"},
        {"id past the table", 16, "UNKNOWN"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.expected, io::getFileFormatName(c.id));
    }
}
