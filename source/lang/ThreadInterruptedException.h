#pragma once

#include "lang/Exception.h"

namespace lang
{

/// Thrown by a thread body to end itself; lang::Thread ends quietly on it.
class LANG_EXPORT ThreadInterruptedException : public Exception
{
public:
    ThreadInterruptedException() {}
    ThreadInterruptedException(const Format& format) : Exception(format) {}
    ~ThreadInterruptedException() override;
};

} // namespace lang
