// The display that the test run provides (Xvfb when there is none) keeps
// every connection while others come and go. Programs of the window tests
// start and end in parallel; an X server that resets when its last client
// leaves closes the connections it accepted but had not yet answered, and a
// program connecting then fails with "x11 not available".
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{

TEST(TestRunDisplay, KeepsConnectionsWhileOthersComeAndGo)
{
    // scripts/test always gives one; run by hand without, there is none to test.
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    const int threads = 16;
    const int connectionsPerThread = 50;
    std::atomic<int> lost{0};
    std::atomic<int> lastError{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(
            [&]
            {
                // A thread stops at its first lost connection: one is a failure.
                for (int i = 0; i < connectionsPerThread; ++i)
                {
                    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
                    const int error = xcb_connection_has_error(connection);
                    xcb_disconnect(connection);
                    if (error != 0)
                    {
                        lastError = error;
                        ++lost;
                        return;
                    }
                }
            });
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(0, lost.load()) << "threads that lost a connection; xcb error " << lastError.load();
}

} // namespace
