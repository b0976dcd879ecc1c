#pragma once

#include "lang/Ptr.h"

namespace gfx
{

class ContextObject;

/// Holds a context object locked for a scope: lock(mode) at construction,
/// unlock at the end. When lock throws, the object is released and unlock
/// is not called.
class LockGuard
{
public:
    /// Retains `object`, which must not be null; `mode` is a
    /// gfx::ContextObject::LockMode.
    LockGuard(ContextObject* object, int mode);
    /// An exception from unlock propagates, unless the scope is already
    /// ending through another one; then it is logged and dropped, so that the
    /// first error is the one that arrives.
    ~LockGuard() noexcept(false);

    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    lang::Ptr<ContextObject> object;
    int uncaughtAtStart;
};

} // namespace gfx
