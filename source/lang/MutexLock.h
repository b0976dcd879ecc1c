#pragma once

#include "lang/Mutex.h"

namespace lang
{

/// Holds a lang::Mutex from construction to destruction.
class MutexLock
{
public:
    explicit MutexLock(Mutex& mutex) : mutex(&mutex) { mutex.lock(); }
    ~MutexLock() { mutex->unlock(); }

    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex* mutex;
};

} // namespace lang
