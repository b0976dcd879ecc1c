/*
 * Exercises lang::Mutex and the scoped MutexLock. The tests cover recursive locking, copies that
 * share one underlying lock, release during exception unwinding, taking over a mutex whose owner
 * thread ended, and exclusion under contention. Whether the mutex is held is probed from a second
 * thread, because the holding thread could lock it again.
 */
#include "lang/MutexLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace
{

// The probe thread is joined before got is read, which orders its write. A successful probe
// unlocks at once, so the mutex is left as it was found.
bool tryLockFromOtherThread(lang::Mutex& mutex)
{
    bool got = false;
    std::thread t([&] {
        got = mutex.tryLock();
        if (got)
            mutex.unlock();
    });
    t.join();
    return got;
}

TEST(Mutex, RecursiveLockIsFreeAfterAsManyUnlocks)
{
    lang::Mutex m;
    m.lock();
    m.lock();
    m.unlock();
    // Two locks and one unlock leave the mutex still held.
    EXPECT_FALSE(tryLockFromOtherThread(m));
    m.unlock();
    EXPECT_TRUE(tryLockFromOtherThread(m));
}

TEST(Mutex, CopiesShareOneLock)
{
    lang::Mutex a;
    lang::Mutex b(a);
    a.lock();
    EXPECT_FALSE(tryLockFromOtherThread(b));
    a.unlock();
    EXPECT_TRUE(tryLockFromOtherThread(b));
}

TEST(MutexLock, ReleasesDuringExceptionUnwinding)
{
    lang::Mutex m;
    try
    {
        lang::MutexLock lock(m);
        throw std::runtime_error("unwind");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_TRUE(tryLockFromOtherThread(m));
}

TEST(Mutex, AbandonedMutexIsTakenOver)
{
    lang::Mutex m;
    std::thread owner([&] { m.lock(); });
    owner.join();
    // The owner ended holding it: both forms of locking take it over.
    EXPECT_TRUE(m.tryLock());
    m.unlock();
    m.lock();
    m.unlock();
    EXPECT_TRUE(tryLockFromOtherThread(m));
}

TEST(Mutex, GuardsCounterAcrossThreads)
{
    lang::Mutex m;
    int counter = 0;
    std::thread threads[4];
    for (auto& t : threads)
        t = std::thread([&] {
            for (int i = 0; i < 10000; ++i)
            {
                lang::MutexLock lock(m);
                ++counter;
            }
        });
    for (auto& t : threads)
        t.join();
    // Four threads times 10000 increments each; any increment lost to a race would leave the total
    // below 40000.
    EXPECT_EQ(counter, 40000);
}

} // namespace
