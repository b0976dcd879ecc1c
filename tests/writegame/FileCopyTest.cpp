/*
 * Tests writegame::FileCopy: look() reports a source's size, and copy() writes it to a new file in
 * PIECE_BYTES pieces and returns the size and SHA-1 of what it wrote. Both call a supplied
 * callback before each piece and once more at the end, and an exception thrown from it ends the
 * operation. faultOf() turns a thrown lang::Exception into its message so refusals can be compared
 * as text. Non-regular, missing and already existing paths are named in the message, and a file
 * under a lease is waited for with a single warning while the callback may still stop the wait.
 */
#include "writegame/FileCopy.h"

#include "lang/Exception.h"
#include "lang/Log.h"
#include "support/CapturingLogListener.h"
#include "support/FileLease.h"
#include "support/TempFolder.h"
#include "util/SHA1.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

using writegame::FileCopy;

namespace
{

/// The message of `run`'s fault, or "" when it has none.
std::string faultOf(const std::function<void()>& run)
{
    try
    {
        // Exceptions of any other type are not caught here and fail the test.
        run();
    }
    catch (const lang::Exception& e)
    {
        return e.what();
    }
    return std::string();
}

TEST(FileCopy, CopiesEveryPieceAsItIsAndHashesWhatItWrote)
{
    test::TempFolder folder;
    const size_t piece = FileCopy::PIECE_BYTES;
    // Sizes around one piece: empty, one byte, one short of a piece, exactly one piece, and two
    // and a half pieces, so the last piece is partial.
    for (size_t size : {size_t(0), size_t(1), piece - 1, piece, 2 * piece + piece / 2})
    {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        // The i / 4093 term steps the pattern every 4093 bytes, so the bytes do not simply repeat
        // every 256 and a piece put in the wrong place would show.
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 7 + i / 4093) & 0xFF);
        test::writeFile(folder.file("from"), bytes);
        // look() takes the same kind of callback as copy(); an empty lambda lets it run to the
        // end.
        EXPECT_EQ(size, FileCopy::look(folder.file("from"), [] {}));
        int calls = 0;
        const writegame::FolderRecord::File copied =
            FileCopy::copy(folder.file("from"), folder.file("to"), [&] { ++calls; });
        EXPECT_EQ(bytes, test::readFile(folder.file("to")));
        EXPECT_EQ(size, copied.size);
        EXPECT_EQ(util::sha1(bytes), copied.sha1);
        // Before every piece, and once more to find the end.
        EXPECT_EQ(static_cast<int>((size + piece - 1) / piece) + 1, calls);
        // Removed before the next size, because copy() refuses a target that already exists, as a
        // later test shows.
        std::remove(folder.file("to").c_str());
    }
}

TEST(FileCopy, WhatIsCalledBetweenPiecesStopsTheCopy)
{
    test::TempFolder folder;
    // Four pieces, so when the second call throws there is still more to copy.
    test::writeFile(folder.file("from"), std::string(4 * FileCopy::PIECE_BYTES, 'x'));
    int calls = 0;
    EXPECT_EQ("stopped", faultOf(
                             [&]
                             {
                                 FileCopy::copy(folder.file("from"), folder.file("to"),
                                                [&]
                                                {
                                                    // The first call comes before piece one and the
                                                    // second, which throws, before piece two, so exactly
                                                    // one piece reaches the target.
                                                    if (++calls == 2)
                                                        throw lang::Exception(lang::Format("stopped"));
                                                });
                             }));
    // The target is not removed when the callback stops the copy: it stays on disk with exactly
    // one piece.
    EXPECT_EQ(FileCopy::PIECE_BYTES, test::readFile(folder.file("to")).size());
}

TEST(FileCopy, ASourceThatIsNoFileOrCannotBeReadIsNamed)
{
    test::TempFolder folder;
    const std::string pipe = folder.file("pipe");
    // A FIFO is not a regular file; both look() and copy() must refuse it with the same message
    // rather than block on it.
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
    const std::string missing = folder.file("missing.wav");
    auto noop = [] {};
    EXPECT_EQ(pipe + ": not a regular file; the game's sources are files",
              faultOf([&] { FileCopy::look(pipe, noop); }));
    EXPECT_EQ(pipe + ": not a regular file; the game's sources are files",
              faultOf([&] { FileCopy::copy(pipe, folder.file("to"), noop); }));
    // A missing source is reported with the strerror text of the failed open.
    EXPECT_EQ(missing + ": cannot be read (No such file or directory)",
              faultOf([&] { FileCopy::look(missing, noop); }));
    // The refused copy from the pipe created no target file.
    EXPECT_FALSE(test::exists(folder.file("to")));
    // Never over a file that is there.
    test::writeFile(folder.file("from"), "new");
    test::writeFile(folder.file("to"), "old");
    // An existing target fails with EEXIST's text ("File exists") and keeps its old bytes.
    EXPECT_EQ(folder.file("to") + ": cannot be written (File exists)",
              faultOf([&] { FileCopy::copy(folder.file("from"), folder.file("to"), noop); }));
    EXPECT_EQ("old", test::readFile(folder.file("to")));
}

TEST(FileCopy, AFileUnderALeaseIsWaitedForAndWhatIsCalledMeanwhileMayStopIt)
{
    test::TempFolder folder;
    const std::string from = folder.file("from");
    const std::string bytes(FileCopy::PIECE_BYTES + 5, 'L');
    test::writeFile(from, bytes);
    {
        // A trial lease, dropped at the end of this block, shows whether the filesystem grants
        // leases at all; if it does not, the test is skipped.
        const test::FileLease trial(from);
        if (trial.fault() != 0)
            GTEST_SKIP() << "no lease is taken on a file of " << folder.getPath() << ": "
                         << std::strerror(trial.fault());
    }
    struct Case
    {
        const char* name;
        bool copy;
        /// Else the lease is given up at the third call.
        bool stopped;
    };
    const Case cases[] = {
        {"looked at", false, false},
        {"copied", true, false},
        {"looked at, stopped", false, true},
        {"copied, stopped", true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh lease for each case, given up at the callback's third call unless the case
        // throws there first.
        test::FileLease lease(from);
        ASSERT_EQ(0, lease.fault()) << std::strerror(lease.fault());
        test::CapturingLogListener log;
        int calls = 0;
        auto meanwhile = [&]
        {
            // The first two calls come while the lease is still held, so they show that the wait
            // keeps calling back; the third call ends the wait one way or the other.
            if (++calls < 3)
                return;
            if (c.stopped)
                throw lang::Exception(lang::Format("stopped"));
            lease.giveUp();
        };
        uint64_t size = 0;
        writegame::FolderRecord::File copied;
        const std::string fault = faultOf(
            [&]
            {
                if (c.copy)
                    copied = FileCopy::copy(from, folder.file("to"), meanwhile);
                else
                    size = FileCopy::look(from, meanwhile);
            });
        // Said once, however long it waits.
        std::vector<std::string> said;
        // Only WARNING records of the root channel are collected; exactly one must appear, however
        // many times the wait called back.
        for (const test::CapturedRecord& r : log.on(std::string(), lang::log::WARNING))
            said.push_back(r.message);
        EXPECT_EQ(
            std::vector<std::string>{from + ": waits for another program to give up its lease on the file\n"},
            said);
        if (c.stopped)
        {
            EXPECT_EQ("stopped", fault);
            // Exactly three calls: the throw at the third ends the wait before any byte is copied,
            // so no target file exists.
            EXPECT_EQ(3, calls);
            EXPECT_FALSE(test::exists(folder.file("to")));
            continue;
        }
        EXPECT_EQ("", fault);
        if (c.copy)
        {
            // EXPECT_TRUE rather than EXPECT_EQ, so a mismatch does not print both strings of
            // PIECE_BYTES + 5 bytes.
            EXPECT_TRUE(bytes == test::readFile(folder.file("to")));
            EXPECT_EQ(util::sha1(bytes), copied.sha1);
            std::remove(folder.file("to").c_str());
        }
        else
            EXPECT_EQ(bytes.size(), size);
    }
}

} // namespace
