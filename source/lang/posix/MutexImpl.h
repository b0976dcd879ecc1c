#pragma once

#include "lang/Mutex.h"

#include <pthread.h>

namespace lang
{

/// A recursive, robust pthread mutex.
class Mutex::MutexImpl : public Object
{
public:
    MutexImpl();
    ~MutexImpl() override;

    void lock();
    bool tryLock();
    void unlock();

private:
    pthread_mutex_t mutex;
};

} // namespace lang
