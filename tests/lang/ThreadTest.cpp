/*
 * Tests lang::Thread, which runs a Func body on a new thread; its bool argument chooses whether
 * destroying the Thread waits for the body. Worker bodies meet the test at Latch gates (entered,
 * gate, done). This lets a test hold a body at a known point, destroy or change its Thread, and
 * then let the body go on. Also covered are explicit join, exceptions leaving a body, a body
 * dropping the last Ptr to its own Thread, priority levels as seen through getpriority, and the
 * millisecond and microsecond clocks.
 */
#include "lang/Exception.h"
#include "lang/Func.h"
#include "lang/Ptr.h"
#include "lang/Thread.h"
#include "lang/ThreadInterruptedException.h"
#include "lang/Time.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>

namespace
{

using lang::Func;
using lang::Ptr;
using lang::Thread;

/// A one-shot gate between threads. Waiting gives up after ten seconds so
/// that a broken thread fails the test instead of hanging it.
class Latch
{
public:
    void open()
    {
        // Notified under the lock: a waiter may destroy the latch as soon as
        // it has seen it open.
        std::lock_guard<std::mutex> guard(mutex);
        isOpen = true;
        changed.notify_all();
    }

    bool wait()
    {
        std::unique_lock<std::mutex> guard(mutex);
        // The predicate covers an open that came before the wait as well as spurious wakeups. The
        // result is false only when ten seconds pass with the latch still closed.
        return changed.wait_for(guard, std::chrono::seconds(10), [this] { return isOpen; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    // Nothing resets isOpen, so once opened a latch stays open.
    bool isOpen = false;
};

// The body thread writes the result fields and the test reads them only after a latch or a join
// has ordered the two.
struct Worker
{
    Latch entered;
    Latch gate;
    Latch done;
    std::string seen;
    std::atomic<bool> finished{false};
    int niceSeen = 0;
    Ptr<Thread> self;

    void recordTextAtGate(const std::string& text)
    {
        entered.open();
        gate.wait();
        // seen is written only after the gate opens, so it shows that the bound string outlived
        // the destroyed Thread.
        seen = text;
        done.open();
    }

    void finishAfter50ms()
    {
        entered.open();
        for (int i = 0; i < 50; ++i)
            Thread::sleep1ms();
        finished = true;
    }

    void throwKind(const std::string& kind)
    {
        entered.open();
        if (kind == "lang::Exception")
            throw lang::Exception(lang::Format("thrown by a thread body"));
        if (kind == "lang::ThreadInterruptedException")
            throw lang::ThreadInterruptedException();
        if (kind == "std::runtime_error")
            throw std::runtime_error("thrown by a thread body");
        // Any other kind throws a plain int, to test a thrown value that is not an exception
        // object.
        throw 42;
    }

    void releaseOwnThread()
    {
        gate.wait();
        // This may drop the last reference to the running thread's own Thread object, from inside
        // its body. With joinOnDestroy true, that destructor must not wait on the thread it runs
        // on.
        self = nullptr;
        done.open();
    }

    void recordNiceAtGate()
    {
        entered.open();
        gate.wait();
        // who = 0 reads the nice value from inside the body thread.
        niceSeen = getpriority(PRIO_PROCESS, 0);
        done.open();
    }
};

TEST(Thread, NonJoiningThreadDestroyedWhileRunningStillRunsItsDelegate)
{
    Worker worker;
    {
        // The caller's delegate dies at once: the body runs its own clone.
        Ptr<Thread> thread = new Thread(Func(&Worker::recordTextAtGate, &worker, std::string("bound text")), false);
        // The Ptr goes out of scope here while the body is still blocked at the gate.
        ASSERT_TRUE(worker.entered.wait());
    }
    worker.gate.open();
    ASSERT_TRUE(worker.done.wait());
    EXPECT_EQ(worker.seen, "bound text");
}

TEST(Thread, JoiningDestructorWaitsUntilTheBodyReturns)
{
    Worker worker;
    {
        Ptr<Thread> thread = new Thread(Func(&Worker::finishAfter50ms, &worker), true);
        ASSERT_TRUE(worker.entered.wait());
    }
    // The joining destructor returned only after the 50 ms body set finished.
    EXPECT_TRUE(worker.finished);
}

TEST(Thread, ExplicitJoinWaitsOnceAndTheDestructorDoesNotWaitAgain)
{
    struct Case
    {
        const char* name;
        bool joinOnDestroy;
    };
    const Case cases[] = {
        {"joining on destroy", true},
        {"not joining on destroy", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Worker worker;
        Ptr<Thread> thread = new Thread(Func(&Worker::finishAfter50ms, &worker), c.joinOnDestroy);
        thread->join();
        EXPECT_TRUE(worker.finished);
        // A second join, and the destructor on the next line, must return at once without waiting
        // again.
        thread->join();
        thread = nullptr;
    }
}

TEST(Thread, ExceptionsEscapingTheBodyEndTheThreadQuietly)
{
    struct Case
    {
        const char* name;
        const char* kind;
    };
    const Case cases[] = {
        {"engine exception", "lang::Exception"},
        {"interruption", "lang::ThreadInterruptedException"},
        {"standard exception", "std::runtime_error"},
        {"non-exception value", "int"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Worker worker;
        Ptr<Thread> thread = new Thread(Func(&Worker::throwKind, &worker, std::string(c.kind)), true);
        // join must return even when the body ended by throwing.
        thread->join();
        EXPECT_TRUE(worker.entered.wait());
    }
    // The process goes on and still starts threads.
    Worker worker;
    Ptr<Thread> thread = new Thread(Func(&Worker::finishAfter50ms, &worker), true);
    thread->join();
    EXPECT_TRUE(worker.finished);
}

TEST(Thread, BodyReleasingItsOwnThreadDoesNotWaitForItself)
{
    struct Case
    {
        const char* name;
        bool joinOnDestroy;
    };
    const Case cases[] = {
        {"joining on destroy", true},
        {"not joining on destroy", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Worker worker;
        // self is the only Ptr to the Thread, so the body's reset is its last release.
        worker.self = new Thread(Func(&Worker::releaseOwnThread, &worker), c.joinOnDestroy);
        // Opening the gate before the body reaches it is fine, because the latch stays open.
        worker.gate.open();
        ASSERT_TRUE(worker.done.wait());
    }
}

TEST(Thread, PriorityLevelIsKeptAndClamped)
{
    Worker worker;
    Ptr<Thread> thread = new Thread(Func(&Worker::recordTextAtGate, &worker, std::string()), true);
    // Levels step by one: NORMAL + 1 is ABOVE_NORMAL, and out-of-range values clamp to HIGHEST or
    // LOWEST.
    EXPECT_EQ(thread->getPriority(), Thread::PRIORITY_NORMAL);
    // Raising may be refused by the system; the level is reported all the same.
    thread->setPriority(thread->getPriority() + 1);
    EXPECT_EQ(thread->getPriority(), Thread::PRIORITY_ABOVE_NORMAL);
    thread->setPriority(100);
    EXPECT_EQ(thread->getPriority(), Thread::PRIORITY_HIGHEST);
    thread->setPriority(-100);
    EXPECT_EQ(thread->getPriority(), Thread::PRIORITY_LOWEST);
    worker.gate.open();
    thread->join();
    // After the body has ended only the level changes.
    thread->setPriority(Thread::PRIORITY_BELOW_NORMAL);
    EXPECT_EQ(thread->getPriority(), Thread::PRIORITY_BELOW_NORMAL);
}

TEST(Thread, LoweredPriorityReachesTheBody)
{
    struct Case
    {
        const char* name;
        bool afterStart;
    };
    const Case cases[] = {
        {"set right after construction", false},
        {"set while the body runs", true},
    };
    // The test thread's nice value is read once and serves as the base for both cases.
    const int baseNice = getpriority(PRIO_PROCESS, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Worker worker;
        Ptr<Thread> thread = new Thread(Func(&Worker::recordNiceAtGate, &worker), true);
        if (c.afterStart)
        {
            // In this case the body is already running before its priority changes.
            ASSERT_TRUE(worker.entered.wait());
        }
        // Lowering needs no privileges, so its effect is observable.
        thread->setPriority(Thread::PRIORITY_LOWEST);
        worker.gate.open();
        thread->join();
        // PRIORITY_LOWEST is expected to show in the body as a nice value two above the base,
        // capped at 19, the largest nice value.
        EXPECT_EQ(worker.niceSeen, std::min(baseNice + 2, 19));
    }
}

TEST(Time, ClocksAreMonotonicAndAgree)
{
    int64_t lastMicros = 0;
    int64_t lastMillis = 0;
    for (int i = 0; i < 10000; ++i)
    {
        const int64_t before = lang::currentTimeMicros();
        const int64_t millis = lang::currentTimeMillis();
        // Reading millis between two micros reads brackets it, so the truncated checks below
        // cannot fail because time passed between the calls.
        const int64_t after = lang::currentTimeMicros();
        ASSERT_GT(before, 0);
        ASSERT_GE(before, lastMicros);
        ASSERT_GE(millis, lastMillis);
        ASSERT_LE(before, after);
        // Both come from one clock, truncated: the millis lie between.
        ASSERT_LE(before / 1000, millis);
        ASSERT_LE(millis, after / 1000);
        // The next pass compares against after, so neither clock may go back between passes.
        lastMicros = after;
        lastMillis = millis;
    }
}

TEST(Time, SleepOfOneMillisecondLastsAtLeastThat)
{
    for (int i = 0; i < 20; ++i)
    {
        const int64_t before = lang::currentTimeMicros();
        Thread::sleep1ms();
        // Each sleep must last at least 1000 microseconds, as measured by the same clock.
        EXPECT_GE(lang::currentTimeMicros() - before, 1000);
    }
}

} // namespace
