#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

#include <string>

namespace io
{

/// A byte sink. The base operations forward to the `target` stream or to
/// the owned `wrapped` stream; leaf streams override every operation.
class OutputStream : public lang::Object
{
public:
    /// Forwards to `target` without owning it; it must outlive this stream.
    explicit OutputStream(OutputStream* target);
    /// Forwards to `wrapped` and keeps a reference to it.
    explicit OutputStream(lang::Ptr<OutputStream> wrapped);
    ~OutputStream() override;

    // `target` may point to the object itself: a copy would forward to the
    // original.
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    /// Writes `length` bytes; returns the count written. Throws
    /// io::IOException on failure.
    virtual int write(const void* data, int length);
    /// The stream's name: a file path or a fixed class name.
    virtual std::string toString() const;

protected:
    /// A leaf stream: nothing wrapped, the object itself as the target.
    OutputStream();

private:
    OutputStream* forwardTo() const;

    lang::Ptr<OutputStream> wrapped;
    OutputStream* target;
};

} // namespace io
