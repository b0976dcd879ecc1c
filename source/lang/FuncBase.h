#pragma once

namespace lang
{

/// A heap delegate: an object and one of its member functions, and at most one
/// bound text argument, run later by a thread or a callback.
class FuncBase
{
public:
    virtual void call() = 0;
    /// A new heap copy of this delegate; the caller owns it.
    virtual FuncBase* clone() const = 0;
    virtual ~FuncBase() {}
};

} // namespace lang
