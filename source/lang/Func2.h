#pragma once

#include "lang/FuncBase.h"

#include <string>

namespace lang
{

/// Binds a member function taking a text to an object it does not own and to
/// its own copy of the text.
template <class R, class M, class P, class A>
class Func2 : public FuncBase
{
public:
    Func2(M method, P object, const A& arg) : method(method), object(object), arg(arg) {}

    void call() override { (object->*method)(arg); }
    FuncBase* clone() const override { return new Func2(*this); }

private:
    M method;
    P object;
    A arg;
};

} // namespace lang
