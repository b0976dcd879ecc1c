/*
 * Tests io::AppDataOutputStream, which saves a file in the app-data folder by writing to a
 * temporary beside it and replacing the target only on close or destruction. The fixture points
 * the app-data path at a TempFolder holding save.lua with OLD content and restores the previous
 * path in TearDown. temporaries() lists the .tmp files so that each test can check none are left
 * behind. withFileSizeLimit runs a body under a small file-size limit so that the write, flush or
 * move fails with EFBIG, and ErrorLog catches what a destructor logs instead of throwing. Further
 * tests cover parsing temporary names and deciding whether a writer process has ended.
 */
#include "io/AppDataOutputStream.h"

#include "io/DataFolders.h"
#include "io/ReplacingFileOutputStream.h"
#include "lang/Log.h"

#include "IOTestSupport.h"

#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using iotest::exists;
using iotest::ioErrorOf;
using iotest::readFile;
using iotest::writeFile;

namespace
{

/// Collects the ERROR records logged while it exists.
class ErrorLog : public lang::log::Listener
{
public:
    // Listens only while the object exists, so a test hears only the messages logged inside its
    // own scope.
    ErrorLog() { lang::log::addListener(this); }
    ~ErrorLog() { lang::log::removeListener(this); }

    // Only ERROR records are kept, so other levels cannot change the count the destruction test
    // checks.
    void onMessage(const lang::log::Message& message) override
    {
        if (message.level == lang::log::ERROR)
            errors.push_back(message.message);
    }

    std::vector<std::string> errors;
};

using test::withFileSizeLimit;

const int EFBIG_ERRNO = EFBIG;

class AppDataOutputStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The global app-data path is saved so that TearDown can hand the next test the path it
        // had.
        saved = io::getAppDataPath();
        io::setAppDataPath(folder.getPath());
        save = folder.file("save.lua");
        // Every test starts with OLD in save.lua, so a failed save can be seen to keep it.
        writeFile(save, OLD);
    }
    void TearDown() override { io::setAppDataPath(saved); }

    /// The temporaries beside the save file.
    std::vector<std::string> temporaries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.getPath()))
        {
            std::string name = entry.path().filename().string();
            // The check is a case-sensitive suffix test, and a name that is exactly ".tmp" is not
            // counted.
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0)
                names.push_back(name);
        }
        return names;
    }

    std::string saveFailure(const char* step, int error) const
    {
        // The shape of every save failure: the path, the step that failed, the errno, and a note
        // that the old file stays.
        return "Failed to save " + save + ": " + step + " failed with errno " + std::to_string(error) +
               "; the previous file is kept";
    }

    const std::string OLD = "old settings";
    iotest::TempFolder folder;
    std::string saved;
    std::string save;
};

} // namespace

TEST_F(AppDataOutputStreamTest, ReplacesTheFileWhenTheStreamGoes)
{
    {
        // A leading slash names the same file as "save.lua"; toString gives the whole joined path.
        lang::Ptr<io::OutputStream> out(new io::AppDataOutputStream("/save.lua"));
        EXPECT_EQ(save, out->toString());
        EXPECT_EQ(4, out->write("new ", 4));
        EXPECT_EQ(8, out->write("settings", 8));
        // Readers see the old content until the close.
        EXPECT_EQ(OLD, readFile(save));
        // One temporary exists while the stream is open.
        EXPECT_EQ(1u, temporaries().size());
    }
    EXPECT_EQ("new settings", readFile(save));
    EXPECT_TRUE(temporaries().empty());
}

TEST_F(AppDataOutputStreamTest, CloseReplacesTheFileAtOnce)
{
    io::AppDataOutputStream out("save.lua");
    EXPECT_EQ(3, out.write("new", 3));
    out.close();
    EXPECT_EQ("new", readFile(save));
    EXPECT_TRUE(temporaries().empty());
    // A second close does nothing; a write after the close cannot reach the file.
    out.close();
    // After the close the stream has no file, so a write throws this IOException.
    EXPECT_EQ("Failed to write 1 bytes to " + save, ioErrorOf([&] { out.write("x", 1); }));
    EXPECT_EQ("new", readFile(save));
}

TEST_F(AppDataOutputStreamTest, CreatesAFileThatDidNotExist)
{
    {
        io::AppDataOutputStream out("fresh.lua");
        out.write("x", 1);
    }
    EXPECT_EQ("x", readFile(folder.file("fresh.lua")));
    EXPECT_TRUE(temporaries().empty());
}

TEST_F(AppDataOutputStreamTest, OpenFailureShowsTheWholeFinalPath)
{
    // The folder "missing" does not exist, giving ENOENT. The 150-character name checks that the
    // message carries the whole joined path.
    std::string name = "missing/" + std::string(150, 'n') + ".lua";
    EXPECT_EQ("Failed to open " + folder.file(name) + " for writing, with errno " + std::to_string(ENOENT),
              ioErrorOf([&] { io::AppDataOutputStream out(name); }));
}

TEST_F(AppDataOutputStreamTest, TheTemporaryIsClosedOnExec)
{
    io::AppDataOutputStream out("save.lua");
    ASSERT_EQ(1u, temporaries().size());
    const std::string tmp = folder.file(temporaries()[0]);
    int found = 0;
    // Each entry under /proc/self/fd links to an open file. Exactly one of them must point at the
    // temporary and carry FD_CLOEXEC.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error).string() != tmp)
            continue;
        ++found;
        int flags = fcntl(std::stoi(entry.path().filename().string()), F_GETFD);
        EXPECT_NE(0, flags & FD_CLOEXEC);
    }
    EXPECT_EQ(1, found);
}

// Small writes stay in the C runtime's buffer: the limit hits them only
// when the close flushes it.
TEST_F(AppDataOutputStreamTest, CloseReportsAFailedSave)
{
    // With a 10-byte limit, all 46 bytes are still buffered when write returns, so the failure
    // first appears in the flush that close does.
    std::string result = withFileSizeLimit(10,
                                           [&]
                                           {
                                               io::AppDataOutputStream out("save.lua");
                                               std::string text(46, 'n');
                                               if (out.write(text.data(), 46) != 46)
                                                   return std::string("<short write>");
                                               return ioErrorOf([&] { out.close(); });
                                           });
    EXPECT_EQ(saveFailure("flush", EFBIG_ERRNO), result);
    EXPECT_EQ(OLD, readFile(save));
    EXPECT_TRUE(temporaries().empty());
}

// The destructor reports the same failure as close would, as exactly one ERROR record.
TEST_F(AppDataOutputStreamTest, DestructionLogsAFailedSave)
{
    std::string result =
        withFileSizeLimit(10,
                          [&]
                          {
                              ErrorLog log;
                              {
                                  io::AppDataOutputStream out("save.lua");
                                  out.write("new settings that do not fit", 28);
                              }
                              return log.errors.size() == 1
                                         ? log.errors[0]
                                         : "<" + std::to_string(log.errors.size()) + " errors>";
                          });
    EXPECT_EQ(saveFailure("flush", EFBIG_ERRNO), result);
    EXPECT_EQ(OLD, readFile(save));
    EXPECT_TRUE(temporaries().empty());
}

TEST_F(AppDataOutputStreamTest, FailedWriteKeepsTheOldFile)
{
    // The 1 MiB write fails at once under the 4096-byte limit. close then reports the earlier
    // "write" step rather than a later success.
    std::string result =
        withFileSizeLimit(4096,
                          [&]
                          {
                              io::AppDataOutputStream out("save.lua");
                              std::vector<char> block(1 << 20, 'x');
                              std::string write =
                                  ioErrorOf([&] { out.write(block.data(), static_cast<int>(block.size())); });
                              // Later writes that succeed do not make the file whole again.
                              out.write("y", 1);
                              return write + "\n" + ioErrorOf([&] { out.close(); });
                          });
    // Message numbers take the formatter's default "%g" form.
    EXPECT_EQ("Failed to write 1.04858e+006 bytes to " + save + "\n" + saveFailure("write", EFBIG_ERRNO),
              result);
    EXPECT_EQ(OLD, readFile(save));
    EXPECT_TRUE(temporaries().empty());
}

// 100 writes of 1000 bytes pass the 4096 limit at some write that the test does not fix. ioErrorOf
// gives "<no exception>" when nothing is thrown, so this only checks that something was thrown.
// The stream is destroyed during the unwinding.
TEST_F(AppDataOutputStreamTest, WriteCutByTheFileSizeLimitKeepsTheOldFile)
{
    std::string result =
        withFileSizeLimit(4096,
                          [&]
                          {
                              return ioErrorOf(
                                  [&]
                                  {
                                      io::AppDataOutputStream out("save.lua");
                                      std::vector<char> block(1000, 'z');
                                      for (int i = 0; i < 100; ++i)
                                          out.write(block.data(), static_cast<int>(block.size()));
                                  });
                          });
    EXPECT_NE("<no exception>", result);
    EXPECT_EQ(OLD, readFile(save));
    EXPECT_TRUE(temporaries().empty());
}

TEST_F(AppDataOutputStreamTest, FailedMoveIsReportedAndRemovesTheTemporary)
{
    // A folder that is not empty cannot be replaced by a file.
    std::string blocked = folder.file("blocked");
    // save.lua is not involved here. "blocked" becomes a folder holding a file, so the final move
    // onto it fails and the folder's content survives.
    writeFile(blocked + "/inside", "kept");
    io::AppDataOutputStream out("blocked");
    out.write("complete", 8);
    std::string error = ioErrorOf([&] { out.close(); });
    EXPECT_EQ(0u, error.find("Failed to save " + blocked + ": move failed with errno ")) << error;
    EXPECT_TRUE(temporaries().empty());
    EXPECT_EQ("kept", readFile(blocked + "/inside"));
}

// Two saves of one file are interleaved in four orders. The one finished last must win with its
// whole content. Writing "AA" over twenty Bs in place would have left "AA" followed by Bs, which
// the checks would catch.
TEST_F(AppDataOutputStreamTest, TwoSavesOfOneFileAtOnceLeaveOneWhole)
{
    const std::string first = "AA";
    const std::string second(20, 'B');
    struct Case
    {
        const char* name;
        bool firstClosesFirst;
        bool explicitClose;
    } cases[] = {
        {"first closes first", true, true},
        {"second closes first", false, true},
        {"first goes first", true, false},
        {"second goes first", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        writeFile(save, OLD);
        io::AppDataOutputStream* a = new io::AppDataOutputStream("save.lua");
        a->write(first.data(), static_cast<int>(first.size()));
        io::AppDataOutputStream* b = new io::AppDataOutputStream("save.lua");
        b->write(second.data(), static_cast<int>(second.size()));
        EXPECT_EQ(2u, temporaries().size());
        io::AppDataOutputStream* earlier = c.firstClosesFirst ? a : b;
        io::AppDataOutputStream* later = c.firstClosesFirst ? b : a;
        // Without an explicit close, deleting the stream alone completes the save.
        auto finish = [&](io::AppDataOutputStream* out)
        {
            if (c.explicitClose)
                out->close();
            delete out;
        };
        finish(earlier);
        EXPECT_EQ(c.firstClosesFirst ? first : second, readFile(save));
        finish(later);
        EXPECT_EQ(c.firstClosesFirst ? second : first, readFile(save));
        EXPECT_TRUE(temporaries().empty());
    }
}

TEST_F(AppDataOutputStreamTest, AFailedSaveRemovesOnlyItsOwnTemporary)
{
    // A temporary-looking file that no save made; the failing save must leave it alone.
    writeFile(save + ".tmp", "someone else's");
    // Under the 10-byte limit, pending's 2 bytes fit and failing's 46 do not. failing's cleanup
    // must remove only its own temporary, after which pending closes normally and "AA" is saved.
    std::string result = withFileSizeLimit(10,
                                           [&]
                                           {
                                               io::AppDataOutputStream pending("save.lua");
                                               pending.write("AA", 2);
                                               io::AppDataOutputStream failing("save.lua");
                                               std::string text(46, 'B');
                                               failing.write(text.data(), 46);
                                               std::string failure = ioErrorOf([&] { failing.close(); });
                                               return failure + "\n" + ioErrorOf([&] { pending.close(); });
                                           });
    EXPECT_EQ(saveFailure("flush", EFBIG_ERRNO) + "\n<no exception>", result);
    EXPECT_EQ("AA", readFile(save));
    EXPECT_EQ("someone else's", readFile(save + ".tmp"));
    EXPECT_EQ(std::vector<std::string>{"save.lua.tmp"}, temporaries());
}

// temporaryWriter returns the process id carried by a name that ends in the mark, a decimal id and
// six letters or digits, then ".tmp"; for any other name it returns 0. The id must be positive,
// have no leading zero and fit in 2147483647. When the mark appears twice, the last one counts
// (31).
TEST(AppDataOutputStreamNames, TemporaryNamesAreOnlyThoseASaveMakes)
{
    struct Case
    {
        const char* name;
        long writer; // 0: not a save's temporary
    };
    const Case cases[] = {
        {"settings.lua.tarvolo-4242-Ab3dE9.tmp", 4242},
        {"x.tarvolo-1-000000.tmp", 1},
        {"a.b.tarvolo-2147483647-zzzzzz.tmp", 2147483647},
        {"levels.tarvolo-7-x.lua.tarvolo-31-AAAAAA.tmp", 31},
        // Files of the user's that only look like temporaries.
        {"world1.backup.tmp", 0},
        {"notes.202412.tmp", 0},
        {"intro.part01.tmp", 0},
        {"settings.lua.Ab3dE9.tmp", 0},
        {"notes.tmp", 0},
        {"", 0},
        // The mark bent in one place.
        {".tarvolo-12-ABCDEF.tmp", 0},
        {"atarvolo-12-ABCDEF.tmp", 0},
        {"a.Tarvolo-12-ABCDEF.tmp", 0},
        {"a.tarvolo12-ABCDEF.tmp", 0},
        {"a.tarvolo--ABCDEF.tmp", 0},
        {"a.tarvolo--12-ABCDEF.tmp", 0},
        {"a.tarvolo-0-ABCDEF.tmp", 0},
        {"a.tarvolo-012-ABCDEF.tmp", 0},
        {"a.tarvolo-1x2-ABCDEF.tmp", 0},
        {"a.tarvolo-2147483648-ABCDEF.tmp", 0},
        {"a.tarvolo-99999999999-ABCDEF.tmp", 0},
        {"a.tarvolo-12-ABCDE.tmp", 0},
        {"a.tarvolo-12-ABCDEFG.tmp", 0},
        {"a.tarvolo-12-ABC_EF.tmp", 0},
        {"a.tarvolo-12-ABC\xc3\xa9"
         "F.tmp",
         0},
        {"a.tarvolo-12.ABCDEF.tmp", 0},
        {"a.tarvolo-12-ABCDEF.TMP", 0},
        {"a.tarvolo-12-ABCDEF.tmp.old", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(io::AppDataOutputStream::temporaryWriter(c.name), c.writer);
        // isTemporaryName holds exactly when a writer id was found.
        EXPECT_EQ(io::AppDataOutputStream::isTemporaryName(c.name), c.writer != 0);
    }
}

TEST_F(AppDataOutputStreamTest, EveryTemporaryNameIsOneThatTheCleanUpKnows)
{
    // Saves still open, each with a random temporary name, of both streams.
    std::vector<std::unique_ptr<io::AppDataOutputStream>> open;
    // 25 open saves of each stream kind give 50 distinct random names. Every one must parse back
    // to this process's id, so the cleanup can recognise it.
    std::vector<std::unique_ptr<io::ReplacingFileOutputStream>> replacing;
    for (int i = 0; i < 25; ++i)
    {
        open.emplace_back(new io::AppDataOutputStream("cfg.lua"));
        replacing.emplace_back(new io::ReplacingFileOutputStream(folder.file("level.lua")));
    }
    const std::vector<std::string> names = temporaries();
    ASSERT_EQ(names.size(), 50u);
    for (const std::string& name : names)
        EXPECT_EQ(io::AppDataOutputStream::temporaryWriter(name), getpid()) << name;
}

TEST(AppDataOutputStreamWriters, AWriterThatEndedHasEndedBeforeItIsReaped)
{
    // The calling process is running, so it has not ended.
    EXPECT_FALSE(io::AppDataOutputStream::writerHasEnded(getpid()));
    // Names that a reading up to the first ')' takes for another state.
    for (const char* name : {"writer", "w) R 1 (x", "w) Z (x"})
    {
        // prctl gives the child a name that, read naively up to the first ')', would look like a
        // state letter R or Z.
        SCOPED_TRACE(name);
        // The child tells it has its name through `ready`, then runs until `gate` closes.
        int gate[2];
        int ready[2];
        ASSERT_EQ(0, pipe(gate));
        ASSERT_EQ(0, pipe(ready));
        const pid_t child = fork();
        ASSERT_LE(0, child);
        if (child == 0)
        {
            // The child closes both ends of ready once its name is set, which the parent sees as
            // end-of-file. It then blocks reading gate until the parent closes gate[1], retrying
            // on EINTR.
            prctl(PR_SET_NAME, name);
            close(gate[1]);
            close(ready[0]);
            close(ready[1]);
            char byte;
            while (read(gate[0], &byte, 1) < 0 && errno == EINTR)
            {
            }
            _exit(0);
        }
        close(gate[0]);
        close(ready[1]);
        char byte;
        // Waiting for end-of-file on ready makes sure the child has its name before the first
        // check.
        while (read(ready[0], &byte, 1) < 0 && errno == EINTR)
        {
        }
        close(ready[0]);
        EXPECT_FALSE(io::AppDataOutputStream::writerHasEnded(child));
        close(gate[1]);
        // Ended, not reaped: a zombie.
        siginfo_t info;
        // WNOWAIT leaves the ended child unreaped, a zombie, so writerHasEnded must return true
        // for a process that still has an entry.
        ASSERT_EQ(0, waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT));
        EXPECT_TRUE(io::AppDataOutputStream::writerHasEnded(child));
        // Reaps the child so that the next name starts clean.
        ASSERT_EQ(child, waitpid(child, nullptr, 0));
    }
}
