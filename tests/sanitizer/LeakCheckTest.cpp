#include "support/ChildProcess.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

#if defined(__SANITIZE_ADDRESS__)
struct ProbeRun
{
    int status;
    std::string out;
    std::string err;
};

ProbeRun runProbe(long blocks)
{
    test::TempFolder folder;
    const char* asan = std::getenv("ASAN_OPTIONS");
    test::ChildProcess child({DYNAMIC_TLS_PROBE, std::to_string(blocks)},
                             {{"ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=1"}},
                             folder.getPath(), folder.file("stderr.txt"), folder.file("stdout.txt"));
    EXPECT_TRUE(child.wait(120));
    return ProbeRun{child.exitStatus(), test::readFile(folder.file("stdout.txt")),
                    test::readFile(folder.file("stderr.txt"))};
}

long offsetOf(const std::string& out)
{
    const std::string prefix = "offset ";
    return out.compare(0, prefix.size(), prefix) == 0 ? std::strtol(out.c_str() + prefix.size(), nullptr, 10) : -1;
}

// A dynamic TLS block that starts 16 bytes into a page: the leak check at
// exit still runs, finds the block leaked on purpose and nothing that only
// the TLS block holds.
TEST(LeakCheck, DynamicTlsBlockAtAnyOffsetInItsPage)
{
    const ProbeRun first = runProbe(0);
    const long start = offsetOf(first.out);
    ASSERT_GE(start, 0) << first.out << first.err;
    // Blocks of the TLS block's size follow each other 32 bytes apart.
    ASSERT_EQ(16, start % 32) << first.out;
    const long blocks = ((4096 + 16 - start) % 4096) / 32;
    const ProbeRun run = runProbe(blocks);
    ASSERT_EQ(16, offsetOf(run.out)) << run.out << run.err;
    EXPECT_EQ(std::string::npos, run.err.find("LeakSanitizer has encountered a fatal error")) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("Direct leak of 333 byte(s) in 1 object(s)")) << run.err;
    EXPECT_EQ(std::string::npos, run.err.find("777 byte(s)")) << run.err;
    EXPECT_NE(0, run.status);
}
#endif

} // namespace
