/*
 * Tests for lang::log, where write formats a printf-style message and hands a Message with file,
 * function, channel, line, level and time to every registered Listener. CapturingLogListener
 * receives records from its construction on and is removed by its destructor; other listeners
 * record call order, remove themselves or throw. The tests cover rendering only when someone
 * listens, field passing, the macro, long messages and level names. They also cover duplicate and
 * missing registrations, delivery order, removal during delivery, listener exceptions, and many
 * threads logging while listeners come and go.
 */
#include "lang/Log.h"

#include "support/CapturingLogListener.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <ctime>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

namespace log = lang::log;

void logLine(const char* text)
{
    // The text goes through %s, so it is never read as a format.
    log::write("file.cpp", "ns::function", "", 7, log::INFO, "%s", text);
}

TEST(Log, WithoutListenersNothingIsDeliveredOrRendered)
{
    // Rendering this would read through an invalid pointer and crash.
    log::write("file.cpp", "f", "", 1, log::INFO, "%s", reinterpret_cast<const char*>(1));
    // Created after the write, the listener sees nothing, and reaching this line shows the bad
    // pointer was never rendered.
    test::CapturingLogListener listener;
    EXPECT_TRUE(listener.take().empty());
}

TEST(Log, RecordCarriesTheCallersFields)
{
    test::CapturingLogListener listener;
    // time() counts whole seconds, so the window runs from the start of the current second to the
    // end of the second after the call.
    const int64_t before = static_cast<int64_t>(time(nullptr)) * 1000;
    log::write("src/a.cpp", "a::b", "net", 42, log::ERROR, "%d-%s-%.2f", 5, "x", 0.5);
    const int64_t after = (static_cast<int64_t>(time(nullptr)) + 1) * 1000;
    const auto records = listener.take();
    ASSERT_EQ(1u, records.size());
    const test::CapturedRecord& r = records[0];
    EXPECT_EQ("src/a.cpp", r.file);
    EXPECT_EQ("a::b", r.function);
    EXPECT_EQ("net", r.channel);
    EXPECT_EQ(42, r.line);
    EXPECT_EQ(log::ERROR, r.level);
    // The message follows the printf rules, so %.2f of 0.5 gives 0.50.
    EXPECT_EQ("5-x-0.50", r.message);
    EXPECT_GE(r.timeMs, before);
    EXPECT_LT(r.timeMs, after);
}

TEST(Log, RecordWithoutSourceKeepsNullFile)
{
    test::CapturingLogListener listener;
    // Null file and function, as for text with no source location, which hasFile then reports.
    log::write(nullptr, nullptr, "", 0, log::INFO, "%s", "printed by a script");
    const auto records = listener.take();
    ASSERT_EQ(1u, records.size());
    EXPECT_FALSE(records[0].hasFile);
    EXPECT_EQ("printed by a script", records[0].message);
}

TEST(Log, MacroPassesFileFunctionAndLine)
{
    test::CapturingLogListener listener;
    // The macro sits on the next line, so its recorded line must be this one plus one.
    const int line = __LINE__ + 1;
    LANG_LOG_WARNING("value %d", 3);
    const auto records = listener.take();
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(__FILE__, records[0].file);
    // The recorded function name's wording depends on the compiler, so only the gtest body name is
    // looked for.
    EXPECT_NE(std::string::npos, records[0].function.find("TestBody"));
    EXPECT_EQ(line, records[0].line);
    EXPECT_EQ(log::WARNING, records[0].level);
    EXPECT_EQ("", records[0].channel);
    EXPECT_EQ("value 3", records[0].message);
}

TEST(Log, LongMessagesArriveWhole)
{
    test::CapturingLogListener listener;
    for (size_t length : {511u, 512u, 5000u, 70000u})
    {
        SCOPED_TRACE(length);
        const std::string head(length, 'h');
        const std::string tail(length / 2, 't');
        // Arguments after a long one catch a va_list reused across attempts.
        log::write("f", "g", "", 1, log::INFO, "%s|%d|%s|%.1f", head.c_str(), 12345, tail.c_str(), 2.5);
        const auto records = listener.take();
        ASSERT_EQ(1u, records.size());
        // Each length arrives whole, and the values after the long head still come out right.
        EXPECT_EQ(head + "|12345|" + tail + "|2.5", records[0].message);
    }
}

TEST(Log, LevelNames)
{
    struct Case
    {
        int level;
        const char* name;
    };
    // Only 0 to 5 have names, and anything else, negatives included, is UNKNOWN.
    const Case cases[] = {
        {0, "AUDIT"},   {1, "ERROR"},   {2, "WARNING"}, {3, "INFO"},     {4, "DEBUG"},
        {5, "VERBOSE"}, {6, "UNKNOWN"}, {7, "UNKNOWN"}, {-1, "UNKNOWN"}, {INT_MIN, "UNKNOWN"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.level);
        EXPECT_STREQ(c.name, log::getLevelName(c.level));
    }
}

TEST(Log, AddingTwiceDeliversOnceAndOneRemovalEndsIt)
{
    test::CapturingLogListener listener;
    // The constructor has already registered the listener, so this second add must not double
    // delivery.
    log::addListener(&listener);
    logLine("one");
    EXPECT_EQ(1u, listener.take().size());
    log::removeListener(&listener);
    logLine("two");
    EXPECT_TRUE(listener.take().empty());
    log::addListener(&listener); // for the destructor's removal
}

// Appends its own address to a shared list for every record.
class OrderProbe : public log::Listener
{
public:
    std::vector<const void*>* seen = nullptr;
    // Each delivery appends this probe's address once to the shared list.
    void onMessage(const log::Message&) override { seen->push_back(this); }
};

TEST(Log, ListenersAreCalledInAscendingAddressOrder)
{
    std::vector<const void*> seen;
    // Array elements have ascending addresses, with probes[0] lowest.
    OrderProbe probes[3];
    for (OrderProbe& p : probes)
        p.seen = &seen;
    // Registration order differs from address order on purpose.
    log::addListener(&probes[2]);
    log::addListener(&probes[0]);
    log::addListener(&probes[1]);
    logLine("x");
    // The probes are removed before they go out of scope, so the log keeps none of their
    // addresses.
    for (OrderProbe& p : probes)
        log::removeListener(&p);
    const std::vector<const void*> expected = {&probes[0], &probes[1], &probes[2]};
    EXPECT_EQ(expected, seen);
}

TEST(Log, RemovingTheLastListenerThenAddingAgainWorks)
{
    // Each round's listener is the only one, so its destruction removes the last listener and the
    // next round adds one again.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        test::CapturingLogListener listener;
        logLine(std::string(3000, 'r').c_str());
        const auto records = listener.take();
        ASSERT_EQ(1u, records.size());
        // The 3000-character message arrives whole in every round.
        EXPECT_EQ(3000u, records[0].message.size());
    }
    // Removals of what is not registered, with and without a hub, do nothing.
    test::CapturingLogListener other;
    {
        test::CapturingLogListener stranger;
        log::removeListener(&stranger);
        log::removeListener(&stranger);
    }
    // The constructor has already registered other, so two removals leave it unregistered, and the
    // add puts it back for its destructor to remove.
    log::removeListener(&other);
    log::removeListener(&other);
    log::addListener(&other);
}

// Removes itself on its first record.
class OneShot : public log::Listener
{
public:
    int calls = 0;
    void onMessage(const log::Message&) override
    {
        ++calls;
        // Removes itself from inside onMessage while this record is still being delivered.
        log::removeListener(this);
    }
};

TEST(Log, ListenerMayRemoveItselfDuringDelivery)
{
    test::CapturingLogListener witness;
    OneShot oneShot;
    log::addListener(&oneShot);
    logLine("first");
    logLine("second");
    // Only one call arrived, so the removal took effect before the second record.
    EXPECT_EQ(1, oneShot.calls);
    // The witness still gets both records, so the removal did not disturb delivery to others.
    EXPECT_EQ(2u, witness.take().size());
}

class Throwing : public log::Listener
{
public:
    void onMessage(const log::Message&) override { throw std::runtime_error("listener failed"); }
};

TEST(Log, ThrowingListenerDoesNotReachTheCallerOrOtherListeners)
{
    Throwing throwing;
    test::CapturingLogListener witness;
    log::addListener(&throwing);
    // The exception is caught inside write, and the witness still receives the record.
    EXPECT_NO_THROW(logLine("still delivered"));
    log::removeListener(&throwing);
    EXPECT_EQ(1u, witness.take().size());
}

const size_t PAYLOAD = 600; // above the first buffer size, so buffers grow under load

// True when `text` is a record as the load test writes it, unchanged.
bool isIntact(const std::string& text)
{
    // sscanf must fill all three fields. %600s reads at most 600 characters into the 601-byte
    // buffer, and the payload must be the thread's own letter repeated 600 times.
    int thread = -1;
    int record = -1;
    char payload[PAYLOAD + 1] = {};
    return sscanf(text.c_str(), "thread %d record %d %600s", &thread, &record, payload) == 3 && thread >= 0 &&
           thread < 8 && std::string(payload) == std::string(PAYLOAD, static_cast<char>('a' + thread));
}

// Checks each record it gets while it is registered.
class FlickerListener : public log::Listener
{
public:
    // Set true before addListener and false only after removeListener returns, so any call seen
    // while it is false came after removal finished.
    std::atomic<bool> registered{false};
    std::atomic<int> afterRemoval{0};
    std::atomic<int> corrupt{0};
    std::atomic<int> calls{0};

    void onMessage(const log::Message& m) override
    {
        ++calls;
        if (!registered.load())
            ++afterRemoval;
        if (!isIntact(m.message))
            ++corrupt;
    }
};

TEST(Log, ManyThreadsLogWhileListenersComeAndGo)
{
    struct Case
    {
        const char* name;
        bool steadyListener;
    };
    // Without a steady listener the hub itself is created and destroyed over
    // and over while the threads log.
    const Case cases[] = {{"with a steady listener", true}, {"hub comes and goes", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int threads = 8;
        const int records = 1000;
        std::unique_ptr<test::CapturingLogListener> steady;
        if (c.steadyListener)
            steady.reset(new test::CapturingLogListener);
        FlickerListener flickers[2];
        // Counts the writers still running; the churn thread stops once this reaches zero.
        std::atomic<int> running{threads};

        std::thread churn(
            [&]
            {
                int round = 0;
                while (running.load() > 0)
                {
                    // Alternates between two listeners, each added, given a moment, then removed.
                    FlickerListener& f = flickers[round++ % 2];
                    f.registered = true;
                    log::addListener(&f);
                    std::this_thread::yield();
                    log::removeListener(&f);
                    f.registered = false;
                }
            });
        std::vector<std::thread> writers;
        for (int t = 0; t < threads; ++t)
        {
            writers.emplace_back(
                [&, t]
                {
                    // Thread t writes the letter 'a'+t, so isIntact can tell that a record's
                    // payload belongs to its thread.
                    const std::string payload(PAYLOAD, static_cast<char>('a' + t));
                    for (int r = 0; r < records; ++r)
                        log::write("f.cpp", "w", "load", r, log::INFO, "thread %d record %d %s", t, r,
                                   payload.c_str());
                    --running;
                });
        }
        for (std::thread& w : writers)
            w.join();
        churn.join();

        for (FlickerListener& f : flickers)
        {
            // No call arrived after removal and no record was corrupt, even with buffers growing
            // under load.
            EXPECT_EQ(0, f.afterRemoval.load());
            EXPECT_EQ(0, f.corrupt.load());
        }
        if (steady)
        {
            const auto received = steady->take();
            std::set<std::pair<std::string, int>> distinct;
            for (const test::CapturedRecord& r : received)
            {
                EXPECT_TRUE(isIntact(r.message)) << r.message;
                // The line holds the record number and the message names thread and record, so all
                // 8 * 1000 = 8000 records are distinct.
                distinct.insert({r.message, r.line});
            }
            EXPECT_EQ(static_cast<size_t>(threads * records), received.size());
            // A count of 8000 shows none was lost, and a distinct count equal to it shows none was
            // delivered twice.
            EXPECT_EQ(received.size(), distinct.size());
        }
    }
}

} // namespace
