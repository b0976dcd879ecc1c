#pragma once

#include "lang/Object.h"

namespace lang
{

/// Intrusive smart pointer holding a lang::Object (or derived) by retain and release.
template <class T>
class Ptr
{
public:
    Ptr() : object(nullptr) {}
    Ptr(T* other) : object(other)
    {
        if (object)
            object->retain();
    }
    Ptr(const Ptr& other) : Ptr(other.object) {}
    template <class U>
    Ptr(const Ptr<U>& other) : Ptr(other.get())
    {
    }
    ~Ptr()
    {
        if (object)
            object->release();
    }

    // Retain the new object before releasing the old: assigning the same
    // object, or one only the old value kept alive, stays safe.
    Ptr& operator=(T* other)
    {
        if (other)
            other->retain();
        T* old = object;
        object = other;
        if (old)
            old->release();
        return *this;
    }
    Ptr& operator=(const Ptr& other) { return *this = other.object; }

    T* get() const { return object; }
    T* operator->() const { return object; }
    T& operator*() const { return *object; }
    explicit operator bool() const { return object != nullptr; }

    void swap(Ptr& other)
    {
        T* tmp = object;
        object = other.object;
        other.object = tmp;
    }

private:
    T* object;
};

template <class T, class U>
bool operator==(const Ptr<T>& a, const Ptr<U>& b)
{
    return a.get() == b.get();
}
template <class T, class U>
bool operator!=(const Ptr<T>& a, const Ptr<U>& b)
{
    return a.get() != b.get();
}

} // namespace lang
