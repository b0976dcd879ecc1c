#pragma once

#include "lang/Func.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

namespace lang
{

/// Runs its own clone of a delegate on a new thread, started by the
/// constructor. An exception that escapes the delegate ends the thread
/// quietly. The delegate's bound object is not owned here and must outlive
/// the body.
class Thread : public Object
{
public:
    class Impl;

    /// Priority levels in Windows' steps; setPriority clamps to this range.
    enum Priority
    {
        PRIORITY_LOWEST = -2,
        PRIORITY_BELOW_NORMAL = -1,
        PRIORITY_NORMAL = 0,
        PRIORITY_ABOVE_NORMAL = 1,
        PRIORITY_HIGHEST = 2,
    };

    /// Throws lang::Exception "Creating thread failed" when no thread could be
    /// started; the clone of the delegate is freed then.
    Thread(const Func& func, bool joinOnDestroy);
    /// Joins when joinOnDestroy is set (unless already joined); otherwise the
    /// body goes on running. Called on the body's own thread it never waits.
    ~Thread() override;

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    /// Waits without time limit until the body has ended. Later calls and the
    /// destructor do not wait again.
    void join();

    /// The level last set, PRIORITY_NORMAL at start.
    int getPriority() const;
    /// Best effort: the system may refuse to raise a thread's priority for an
    /// unprivileged process; the level is kept and reported all the same.
    void setPriority(int priority);

    /// Pauses the calling thread for at least one millisecond.
    static void sleep1ms();
    /// Gives up the rest of the calling thread's time slice.
    static void yield();

private:
    Ptr<Impl> impl;
    bool joinOnDestroy;
    bool joined;
};

} // namespace lang
