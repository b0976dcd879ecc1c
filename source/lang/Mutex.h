#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

namespace lang
{

/// A recursive mutex. Copies share one implementation. A mutex whose owner
/// thread ended while holding it is taken over by the next locker.
class Mutex
{
public:
    class MutexImpl;

    Mutex();
    Mutex(const Mutex& other);
    Mutex& operator=(const Mutex& other);
    ~Mutex();

    /// Waits without time limit until the calling thread owns the mutex.
    void lock();
    /// Owns the mutex if that is possible without waiting.
    bool tryLock();
    /// Gives up one level of ownership.
    void unlock();

private:
    Ptr<MutexImpl> impl;
};

} // namespace lang
