#pragma once

#include "lang/Object.h"

namespace gfx
{

class Context;

/// Base of every resource a context creates. Resources are released through
/// their virtual destructor, so memory goes back to the library that
/// allocated it.
class ContextObject : public lang::Object
{
public:
    enum LockMode
    {
        /// Makes a texture's pixels readable by getData.
        LOCK_READ = 1,
        /// Opens a primitive for writing vertices; unlock uploads them.
        LOCK_WRITE = 2
    };

    /// `context` is not retained: a context outlives its objects.
    explicit ContextObject(Context* context) : context(context) {}
    ~ContextObject() override;

    /// No effect in the base.
    virtual void lock(int mode);
    /// No effect in the base.
    virtual void unlock();
    /// 3 in every class of this system.
    virtual int getObjectKind() const;

    Context* getContext() const { return context; }

protected:
    Context* context;
};

} // namespace gfx
