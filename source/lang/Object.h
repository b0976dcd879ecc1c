#pragma once

#include <atomic>
#include <cassert>
#include <cstdint>

namespace lang
{

/// Base of the engine's shared objects: a virtual destructor and an intrusive
/// reference count that starts at 0. The count is atomic, since the audio
/// feeder thread releases clips that the main thread holds.
class Object
{
public:
    Object() : refCount(0) {}
    // A copy is a new object: it never inherits the count of its source.
    Object(const Object&) : refCount(0) {}
    Object& operator=(const Object&) { return *this; }
    virtual ~Object() {}

    void retain() { refCount.fetch_add(1, std::memory_order_relaxed); }

    /// Deletes the object when the count reaches 0. Releasing an object whose
    /// count is already 0 is a programmer error (asserted in debug builds).
    void release()
    {
        int32_t before = refCount.fetch_sub(1, std::memory_order_acq_rel);
        assert(before > 0 && "release of an object nobody holds");
        if (before == 1)
            delete this;
    }

    int32_t getRefCount() const { return refCount.load(std::memory_order_relaxed); }

private:
    std::atomic<int32_t> refCount;
};

} // namespace lang
