#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

#include <string>

namespace io
{

/// A byte source. The base operations forward to another stream: the one
/// given as `source`, or the owned `wrapped` stream. Leaf streams override
/// every operation.
class InputStream : public lang::Object
{
public:
    /// Forwards to `source` without owning it; it must outlive this stream.
    explicit InputStream(InputStream* source);
    /// Forwards to `wrapped` and keeps a reference to it.
    explicit InputStream(lang::Ptr<InputStream> wrapped);
    ~InputStream() override;

    // `source` may point to the object itself: a copy would forward to the
    // original.
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;

    /// Copies up to `length` bytes; returns the count, 0 at the end.
    virtual int read(void* buffer, int length);
    /// Passes over up to `count` bytes; returns the number passed over.
    virtual int skip(int count);
    /// `whence` 0 counts from the start, 1 from the current position, 2 from
    /// the end. Never throws.
    virtual bool seek(int offset, int whence);
    /// The bytes left; negative when the length is unknown.
    virtual int available();
    /// The stream's name: a file path or a fixed class name.
    virtual std::string toString() const;

protected:
    /// A leaf stream: nothing wrapped, the object itself as the source.
    InputStream();

private:
    InputStream* target() const;

    lang::Ptr<InputStream> wrapped;
    InputStream* source;
};

} // namespace io
