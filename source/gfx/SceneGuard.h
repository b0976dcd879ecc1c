#pragma once

#include "lang/Ptr.h"

namespace gfx
{

class Context;

/// Holds a context's scene open for a scope: beginScene at construction,
/// endScene at the end. When beginScene throws, the context is released and
/// endScene is not called.
class SceneGuard
{
public:
    /// Retains `context`, which must not be null.
    explicit SceneGuard(Context* context);
    /// An exception from endScene propagates, unless the scope is already
    /// ending through another one; then it is logged and dropped, so that the
    /// first error is the one that arrives.
    ~SceneGuard() noexcept(false);

    SceneGuard(const SceneGuard&) = delete;
    SceneGuard& operator=(const SceneGuard&) = delete;

private:
    lang::Ptr<Context> context;
    int uncaughtAtStart;
};

} // namespace gfx
