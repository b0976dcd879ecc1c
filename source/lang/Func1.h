#pragma once

#include "lang/FuncBase.h"

namespace lang
{

/// Binds a member function without parameters to an object it does not own.
template <class R, class M, class P>
class Func1 : public FuncBase
{
public:
    Func1(M method, P object) : method(method), object(object) {}

    void call() override { (object->*method)(); }
    FuncBase* clone() const override { return new Func1(*this); }

private:
    M method;
    P object;
};

} // namespace lang
