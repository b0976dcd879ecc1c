// The mutex is a robust recursive pthread mutex: robust so that a mutex whose
// owner thread ended while holding it is taken over, as the engine expects.
#include "lang/posix/MutexImpl.h"

#include "lang/Exception.h"
#include "lang/Log.h"

#include <cerrno>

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
        LANG_LOG_ERROR("Unlocking a mutex failed (error %d): the calling thread does not own it", rc);
}

Mutex::Mutex() : impl(new MutexImpl)
{
}

Mutex::Mutex(const Mutex& other) : impl(other.impl)
{
}

Mutex& Mutex::operator=(const Mutex& other)
{
    impl = other.impl;
    return *this;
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
