#pragma once

#include "lang/Thread.h"

#include <pthread.h>
#include <sys/types.h>

#include <mutex>

namespace lang
{

/// The pthread behind a lang::Thread. The running body holds a reference too,
/// so the priority bookkeeping outlives a lang::Thread that did not join.
class Thread::Impl : public Object
{
public:
    Impl();
    ~Impl() override;

    /// Starts the body with `record` (a Start, see Thread.cpp) as its
    /// argument; false when the thread could not be created.
    bool start(void* record);
    void join();
    void detach();

    int getPriority() const;
    void setPriority(int priority);

    static void* run(void* record);

private:
    void bodyStarted();
    void bodyEnded();
    void applyPriority();

    pthread_t handle;

    // Guards the fields below, which the body and the owner both use.
    mutable std::mutex lock;
    // The kernel id, valid while `running`: setpriority is never aimed at a
    // thread that has ended, whose id the system may have handed on.
    pid_t tid;
    bool running;
    int level;
    int baseNice;
};

} // namespace lang
