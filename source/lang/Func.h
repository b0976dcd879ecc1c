#pragma once

#include "lang/Func1.h"
#include "lang/Func2.h"

#include <string>

namespace lang
{

/// Owns exactly one heap delegate. Move-only: the delegate is copied through
/// FuncBase::clone where a second owner is needed (lang::Thread).
class Func
{
public:
    Func() : func(nullptr) {}
    /// Takes ownership of a heap delegate.
    explicit Func(FuncBase* owned) : func(owned) {}

    template <class R, class C>
    Func(R (C::*method)(), C* object) : func(new Func1<R, R (C::*)(), C*>(method, object))
    {
    }

    template <class R, class C>
    Func(R (C::*method)(const std::string&), C* object, const std::string& arg)
        : func(new Func2<R, R (C::*)(const std::string&), C*, std::string>(method, object, arg))
    {
    }

    Func(Func&& other) noexcept : func(other.func) { other.func = nullptr; }
    Func& operator=(Func&& other) noexcept
    {
        if (this != &other)
        {
            delete func;
            func = other.func;
            other.func = nullptr;
        }
        return *this;
    }
    Func(const Func&) = delete;
    Func& operator=(const Func&) = delete;

    ~Func() { delete func; }

    /// The owned delegate, or null.
    FuncBase* get() const { return func; }

private:
    FuncBase* func;
};

} // namespace lang
