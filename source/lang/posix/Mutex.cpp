// The mutex is a robust recursive pthread mutex: robust so that a mutex whose
// owner thread ended while holding it is taken over, as the engine expects.
#include "lang/posix/MutexImpl.h"

#include "lang/Exception.h"

#include <cerrno>
#include <cstdio>

namespace lang
{

Mutex::MutexImpl::MutexImpl()
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    int rc = pthread_mutex_init(&mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    if (rc != 0)
        throw Exception(Format("Creating mutex failed ({0})", rc));
}

Mutex::MutexImpl::~MutexImpl()
{
    pthread_mutex_destroy(&mutex);
}

void Mutex::MutexImpl::lock()
{
    // EOWNERDEAD: the previous owner died holding it; we own it now.
    if (pthread_mutex_lock(&mutex) == EOWNERDEAD)
        pthread_mutex_consistent(&mutex);
}

bool Mutex::MutexImpl::tryLock()
{
    int rc = pthread_mutex_trylock(&mutex);
    if (rc == EOWNERDEAD)
    {
        // Ownership was granted: report it, or the lock would leak.
        pthread_mutex_consistent(&mutex);
        return true;
    }
    return rc == 0;
}

void Mutex::MutexImpl::unlock()
{
    int rc = pthread_mutex_unlock(&mutex);
    if (rc != 0)
        fprintf(stderr, "lang::Mutex::unlock by a thread that does not own the mutex (error %d)\n", rc);
}

Mutex::Mutex() : impl(new MutexImpl)
{
}

Mutex::~Mutex()
{
}

void Mutex::lock()
{
    impl->lock();
}

bool Mutex::tryLock()
{
    return impl->tryLock();
}

void Mutex::unlock()
{
    impl->unlock();
}

} // namespace lang
