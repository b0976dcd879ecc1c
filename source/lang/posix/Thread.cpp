// Threads are pthreads. A body is never cancelled (pthread_cancel would unwind
// through the catch-all that swallows the body's exceptions); it ends when its
// delegate returns or throws.
#include "lang/posix/ThreadImpl.h"

#include "lang/Exception.h"
#include "lang/ThreadInterruptedException.h"

#include <cxxabi.h>
#include <errno.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <memory>

namespace lang
{

namespace
{

/// What the new thread owns: its clone of the delegate and a reference to
/// the bookkeeping it shares with the lang::Thread.
struct Start
{
    Func delegate;
    Ptr<Thread::Impl> impl;
};

// The Impl whose body runs on the calling thread, to keep a body from
// joining itself.
thread_local const Thread::Impl* currentBody = nullptr;

} // namespace

Thread::Impl::Impl() : handle(), tid(0), running(false), level(PRIORITY_NORMAL), baseNice(0)
{
}

Thread::Impl::~Impl()
{
}

bool Thread::Impl::start(void* record)
{
    return pthread_create(&handle, nullptr, &Impl::run, record) == 0;
}

void Thread::Impl::join()
{
    // Waiting for oneself never ends: let the body finish on its own.
    if (currentBody == this)
        pthread_detach(pthread_self());
    else
        pthread_join(handle, nullptr);
}

void Thread::Impl::detach()
{
    if (currentBody == this)
        pthread_detach(pthread_self());
    else
        pthread_detach(handle);
}

int Thread::Impl::getPriority() const
{
    std::lock_guard<std::mutex> guard(lock);
    return level;
}

void Thread::Impl::setPriority(int priority)
{
    std::lock_guard<std::mutex> guard(lock);
    level = priority;
    if (running)
        applyPriority();
}

void Thread::Impl::bodyStarted()
{
    std::lock_guard<std::mutex> guard(lock);
    tid = gettid();
    running = true;
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, id_t(tid));
    baseNice = errno == 0 ? nice : 0;
    // A level set before the body got here is applied now.
    if (level != PRIORITY_NORMAL)
        applyPriority();
}

void Thread::Impl::bodyEnded()
{
    std::lock_guard<std::mutex> guard(lock);
    running = false;
}

void Thread::Impl::applyPriority()
{
    // One nice step per level. Raising needs privileges; EPERM and EACCES
    // are expected for ordinary users and ignored.
    setpriority(PRIO_PROCESS, id_t(tid), baseNice - level);
}

void* Thread::Impl::run(void* arg)
{
    std::unique_ptr<Start> start(static_cast<Start*>(arg));
    Impl* impl = start->impl.get();
    currentBody = impl;
    impl->bodyStarted();
    struct EndGuard
    {
        Impl* impl;
        ~EndGuard() { impl->bodyEnded(); }
    } endGuard{impl};

    try
    {
        if (FuncBase* delegate = start->delegate.get())
            delegate->call();
    }
    catch (abi::__forced_unwind&)
    {
        // Thread exit unwinding must go on, or the runtime aborts.
        throw;
    }
    catch (const ThreadInterruptedException&)
    {
        // The body's way to end itself.
    }
    catch (...)
    {
        // An escaping exception ends the thread quietly.
    }
    return nullptr;
}

Thread::Thread(const Func& func, bool joinOnDestroy) : impl(new Impl), joinOnDestroy(joinOnDestroy), joined(false)
{
    FuncBase* delegate = func.get();
    std::unique_ptr<Start> start(new Start{Func(delegate ? delegate->clone() : nullptr), impl});
    if (!impl->start(start.get()))
        throw Exception(Format("Creating thread failed"));
    // The new thread owns it now.
    start.release();
}

Thread::~Thread()
{
    if (joined)
        return;
    if (joinOnDestroy)
        join();
    else
        impl->detach();
}

void Thread::join()
{
    if (joined)
        return;
    impl->join();
    joined = true;
}

int Thread::getPriority() const
{
    return impl->getPriority();
}

void Thread::setPriority(int priority)
{
    if (priority < PRIORITY_LOWEST)
        priority = PRIORITY_LOWEST;
    if (priority > PRIORITY_HIGHEST)
        priority = PRIORITY_HIGHEST;
    impl->setPriority(priority);
}

void Thread::sleep1ms()
{
    timespec left = {0, 1000000};
    while (nanosleep(&left, &left) != 0 && errno == EINTR)
    {
    }
}

void Thread::yield()
{
    sched_yield();
}

} // namespace lang
