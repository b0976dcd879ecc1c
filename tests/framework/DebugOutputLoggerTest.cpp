/*
 * Checks DebugOutputLogger on two levels: the text formatLine builds for single log records, and
 * that a live logger sends each lang::log record to standard error. The output is captured by
 * pointing descriptor 2 at a temporary file, and StandardErrorCapture restores the descriptor
 * before the captured text is read back.
 */
#include "framework/DebugOutputLogger.h"

#include "lang/Exception.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{

using framework::DebugOutputLogger;

// Sets a function name only when file is non-null, so a null file gives the location-free record
// used for bare printed output.
lang::log::Message record(const char* file, int line, int level, const std::string& channel,
                          const std::string& text)
{
    lang::log::Message m;
    m.timeMs = 0;
    m.file = file;
    m.function = file ? "ns::f" : nullptr;
    m.line = line;
    m.level = level;
    m.message = text;
    m.channel = channel;
    return m;
}

TEST(DebugOutputLogger, FormatsTheThreeLineForms)
{
    struct Case
    {
        const char* name;
        lang::log::Message message;
        const char* expected;
    };
    const Case cases[] = {
        {"no file: the bare message", record(nullptr, 0, lang::log::INFO, "", "from print"), "from print"},
        {"no file ignores channel", record(nullptr, 0, lang::log::INFO, "lua", "x\n"), "x\n"},
        {"empty channel", record("src/a.cpp", 12, lang::log::ERROR, "", "failed"),
         "src/a.cpp(12): [ERROR]: failed\n"},
        {"channel", record("src/a.cpp", 12, lang::log::WARNING, "Throwable", "made"),
         "src/a.cpp(12): [WARNING] (Throwable): made\n"},
        {"own newline doubled", record("a", 1, lang::log::INFO, "", "line\n"), "a(1): [INFO]: line\n\n"},
        {"unknown level", record("a", 1, 7, "", "m"), "a(1): [UNKNOWN]: m\n"},
        {"negative level", record("a", 1, -1, "c", "m"), "a(1): [UNKNOWN] (c): m\n"},
        {"line as a number", record("a", 1234567, lang::log::INFO, "", "m"), "a(1.23457e+006): [INFO]: m\n"},
        {"braces are not parsed", record("{0}", 3, lang::log::INFO, "{1}", "{2}\\"),
         "{0}(3): [INFO] ({1}): {2}\\\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, DebugOutputLogger::formatLine(c.message));
    }
}

// Sends standard error to a temporary file for its lifetime.
class StandardErrorCapture
{
public:
    // mkstemp fills in the X's and opens the file; stderr is flushed before dup2 so text already
    // buffered goes to the real stream, and the original descriptor is kept in saved.
    StandardErrorCapture()
    {
        char name[] = "/tmp/debugoutputXXXXXX";
        int fd = mkstemp(name);
        path = name;
        fflush(stderr);
        saved = dup(STDERR_FILENO);
        dup2(fd, STDERR_FILENO);
        close(fd);
    }
    ~StandardErrorCapture()
    {
        restore();
        unlink(path.c_str());
    }
    std::string finish()
    {
        // Restoring flushes stderr into the file, so everything written so far is there before it
        // is read.
        restore();
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    // A saved of -1 marks the stream as already restored, so finish followed by the destructor
    // restores only once.
    void restore()
    {
        if (saved < 0)
            return;
        fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
        saved = -1;
    }
    std::string path;
    int saved;
};

TEST(DebugOutputLogger, WritesEachRecordToStandardErrorWhileItLives)
{
    StandardErrorCapture capture;
    // Written before the logger exists, so it must not show up; the same holds for the write after
    // the logger's scope.
    lang::log::write("before.cpp", "f", "", 1, lang::log::INFO, "%s", "dropped");
    {
        DebugOutputLogger logger;
        lang::log::write("src/x.cpp", "f", "", 5, lang::log::INFO, "n=%d", 3);
        lang::log::write("src/x.cpp", "f", "io", 6, lang::log::ERROR, "%s", "bad");
        lang::log::write(nullptr, nullptr, "", 0, lang::log::INFO, "%s", "raw");
        // Constructing an exception logs its creation, expected as a WARNING on the Throwable
        // channel, located in Throwable.cpp and ending the captured output.
        lang::Exception e(lang::Format("oops"));
    }
    lang::log::write("after.cpp", "f", "", 1, lang::log::INFO, "%s", "dropped");
    const std::string text = capture.finish();
    const std::string exceptionLine = "(Throwable): Created Throwable( \"oops\" )\n";
    // The three records written through the logger open the text in order, the null-file one
    // printed bare with no newline added.
    EXPECT_EQ(0u, text.find("src/x.cpp(5): [INFO]: n=3\nsrc/x.cpp(6): [ERROR] (io): bad\nraw")) << text;
    EXPECT_EQ(text.size() - exceptionLine.size(), text.find(exceptionLine)) << text;
    EXPECT_NE(std::string::npos, text.find("Throwable.cpp("));
    EXPECT_NE(std::string::npos, text.find("): [WARNING] (Throwable)"));
    EXPECT_EQ(std::string::npos, text.find("dropped"));
}

} // namespace
