#include "io/AppDataOutputStream.h"

#include "io/DataFolders.h"
#include "lang/Log.h"

#include "IOTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using iotest::exists;
using iotest::readFile;
using iotest::writeFile;

namespace
{

/// Collects the ERROR records logged while it exists.
class ErrorLog : public lang::log::Listener
{
public:
    ErrorLog() { lang::log::addListener(this); }
    ~ErrorLog() { lang::log::removeListener(this); }

    void onMessage(const lang::log::Message& message) override
    {
        if (message.level == lang::log::ERROR)
            errors.push_back(message.message);
    }

    std::vector<std::string> errors;
};

class AppDataOutputStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = io::getAppDataPath();
        io::setAppDataPath(folder.getPath());
        save = folder.file("save.lua");
        tmp = save + ".tmp";
        writeFile(save, OLD);
    }
    void TearDown() override { io::setAppDataPath(saved); }

    const std::string OLD = "old settings";
    iotest::TempFolder folder;
    std::string saved;
    std::string save;
    std::string tmp;
};

} // namespace

TEST_F(AppDataOutputStreamTest, ReplacesTheFileWhenTheStreamGoes)
{
    {
        lang::Ptr<io::OutputStream> out(new io::AppDataOutputStream("/save.lua"));
        EXPECT_EQ(save, out->toString());
        EXPECT_EQ(4, out->write("new ", 4));
        EXPECT_EQ(8, out->write("settings", 8));
        // Readers see the old content until the close.
        EXPECT_EQ(OLD, readFile(save));
        EXPECT_TRUE(exists(tmp));
    }
    EXPECT_EQ("new settings", readFile(save));
    EXPECT_FALSE(exists(tmp));
}

TEST_F(AppDataOutputStreamTest, CreatesAFileThatDidNotExist)
{
    {
        io::AppDataOutputStream out("fresh.lua");
        out.write("x", 1);
    }
    EXPECT_EQ("x", readFile(folder.file("fresh.lua")));
    EXPECT_FALSE(exists(folder.file("fresh.lua.tmp")));
}

TEST_F(AppDataOutputStreamTest, OpenFailureShowsTheWholeFinalPath)
{
    std::string name = "missing/" + std::string(150, 'n') + ".lua";
    EXPECT_EQ("Failed to open " + folder.file(name) + " for writing, with errno " + std::to_string(ENOENT),
              iotest::ioErrorOf([&] { io::AppDataOutputStream out(name); }));
}

// /dev/full accepts the open and fails every write that reaches it, as a
// full disk does; the ".tmp" is a link to it.
TEST_F(AppDataOutputStreamTest, FailedFlushKeepsTheOldFile)
{
    ASSERT_EQ(0, symlink("/dev/full", tmp.c_str()));
    ErrorLog log;
    {
        io::AppDataOutputStream out("save.lua");
        // Small enough to stay in the C runtime's buffer until the close.
        EXPECT_EQ(3, out.write("new", 3));
    }
    EXPECT_EQ(OLD, readFile(save));
    EXPECT_FALSE(exists(tmp));
    EXPECT_TRUE(exists("/dev/full"));
    ASSERT_EQ(1u, log.errors.size());
    EXPECT_NE(std::string::npos, log.errors[0].find(save));
}

TEST_F(AppDataOutputStreamTest, FailedWriteKeepsTheOldFile)
{
    ASSERT_EQ(0, symlink("/dev/full", tmp.c_str()));
    {
        io::AppDataOutputStream out("save.lua");
        std::vector<char> block(1 << 20, 'x');
        // Message numbers take the formatter's default "%g" form.
        EXPECT_EQ("Failed to write 1.04858e+006 bytes to " + save,
                  iotest::ioErrorOf([&] { out.write(block.data(), static_cast<int>(block.size())); }));
        // Later writes that succeed do not make the file whole again.
        out.write("y", 1);
    }
    EXPECT_EQ(OLD, readFile(save));
    EXPECT_FALSE(exists(tmp));
}

// A file-size limit makes the write fail part-way through a real file; the
// child process carries the limit so that the test runner keeps none.
TEST_F(AppDataOutputStreamTest, WriteCutByTheFileSizeLimitKeepsTheOldFile)
{
    pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0)
    {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        int status = 1;
        try
        {
            io::AppDataOutputStream out("save.lua");
            std::vector<char> block(1000, 'z');
            for (int i = 0; i < 100; ++i)
                out.write(block.data(), static_cast<int>(block.size()));
        }
        catch (const io::IOException&)
        {
            status = 0;
        }
        _exit(status);
    }
    int status = -1;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "the write did not fail";
    EXPECT_EQ(OLD, readFile(save));
    EXPECT_FALSE(exists(tmp));
}

TEST_F(AppDataOutputStreamTest, FailedMoveLeavesTheTemporaryFile)
{
    // A folder that is not empty cannot be replaced by a file.
    std::string blocked = folder.file("blocked");
    writeFile(blocked + "/inside", "kept");
    ErrorLog log;
    {
        io::AppDataOutputStream out("blocked");
        out.write("complete", 8);
    }
    EXPECT_EQ("complete", readFile(blocked + ".tmp"));
    EXPECT_EQ("kept", readFile(blocked + "/inside"));
    EXPECT_EQ(1u, log.errors.size());
}
