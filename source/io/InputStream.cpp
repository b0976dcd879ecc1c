#include "io/InputStream.h"

namespace io
{

InputStream::InputStream() : source(this) {}

InputStream::InputStream(InputStream* source) : source(source) {}

InputStream::InputStream(lang::Ptr<InputStream> wrapped) : wrapped(wrapped), source(this) {}

InputStream::~InputStream() {}

InputStream* InputStream::target() const
{
    // A stream that forwards to itself forwards to what it wraps; with
    // nothing there the operations answer as an empty stream.
    if (source == this)
        return wrapped.get();
    return source;
}

int InputStream::read(void* buffer, int length)
{
    InputStream* t = target();
    return t ? t->read(buffer, length) : 0;
}

int InputStream::skip(int count)
{
    InputStream* t = target();
    return t ? t->skip(count) : 0;
}

bool InputStream::seek(int offset, int whence)
{
    InputStream* t = target();
    return t ? t->seek(offset, whence) : false;
}

int InputStream::available()
{
    InputStream* t = target();
    return t ? t->available() : 0;
}

std::string InputStream::toString() const
{
    InputStream* t = target();
    return t ? t->toString() : std::string();
}

} // namespace io
