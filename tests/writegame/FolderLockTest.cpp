/*
 * Tests that FolderLock's turn file records a list of leftover names and reads it back within
 * MAX_RECORD_BYTES. Lists of 1 and 100 names come back whole, and a list of 5000 comes back as the
 * tail of the list, close to as many names as the bound holds.
 */
#include "writegame/FolderLock.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace
{

void none() {}

/// A name of a leftover beside the game folder, numbered.
std::string leftover(int number)
{
    // Adding 100000000000 gives every number twelve digits, so every name has the same length and
    // the arithmetic on the bound below holds for all of them.
    return ".game.write_game-earlier-" + std::to_string(100000000000 + number);
}

} // namespace

TEST(FolderLock, WhatTheTurnRecordsIsReadBackWithinItsBoundNewestNamesFirstToStay)
{
    test::TempFolder root;
    const std::string place = root.file("game");
    for (const int count : {1, 100, 5000})
    {
        SCOPED_TRACE(count);
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i)
            names.push_back(leftover(i));
        {
            // The game folder's path is given for both path arguments and both callbacks do
            // nothing; keepFile(true) is called so that the turn file is still there to stat after
            // the lock ends.
            writegame::FolderLock turn(place, place, none, none);
            ASSERT_TRUE(turn.record(names));
            turn.keepFile(true);
        }
        struct stat file;
        ASSERT_EQ(0, stat(root.file(".game.write_game-turn").c_str(), &file));
        EXPECT_LE(static_cast<size_t>(file.st_size), writegame::FolderLock::MAX_RECORD_BYTES);
        writegame::FolderLock turn(place, place, none, none);
        const std::vector<std::string> read = turn.recorded();
        ASSERT_FALSE(read.empty());
        ASSERT_LE(read.size(), names.size());
        // Every name recorded comes back, and the last ones are among them.
        EXPECT_EQ(std::vector<std::string>(names.end() - static_cast<long>(read.size()), names.end()), read);
        // For 5000 names, more must come back than whole lines fit in the bound less one, where
        // each line is a name plus its line break.
        if (count <= 100)
            EXPECT_EQ(names, read);
        else
            EXPECT_GT(read.size(), writegame::FolderLock::MAX_RECORD_BYTES / (names[0].size() + 1) - 1);
    }
}
