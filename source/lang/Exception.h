#pragma once

#include "lang/Throwable.h"

namespace lang
{

/// The general error of all subsystems.
class LANG_EXPORT Exception : public Throwable
{
public:
    Exception() {}
    Exception(const Format& format) : Throwable(format) {}
    ~Exception() override;
};

/// Throws a copy of `e`.
[[noreturn]] void throwException(Exception e);

} // namespace lang
