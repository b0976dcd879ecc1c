/*
 * Forwarding base for byte sinks. forwardTo picks the given target, or the wrapped stream when the
 * target is the object itself. With neither, write returns 0 and toString is empty.
 */
#include "io/OutputStream.h"

namespace io
{

OutputStream::OutputStream() : target(this) {}

OutputStream::OutputStream(OutputStream* target) : target(target) {}

OutputStream::OutputStream(lang::Ptr<OutputStream> wrapped) : wrapped(wrapped), target(this) {}

OutputStream::~OutputStream() {}

OutputStream* OutputStream::forwardTo() const
{
    if (target == this)
        return wrapped.get();
    return target;
}

int OutputStream::write(const void* data, int length)
{
    OutputStream* t = forwardTo();
    return t ? t->write(data, length) : 0;
}

std::string OutputStream::toString() const
{
    OutputStream* t = forwardTo();
    return t ? t->toString() : std::string();
}

} // namespace io
