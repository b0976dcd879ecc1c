#pragma once

#include "lang/Exception.h"

namespace lang
{

/// A pattern that lang::Format cannot render.
class LANG_EXPORT FormatException : public Exception
{
public:
    FormatException() {}
    FormatException(const Format& format) : Exception(format) {}
    ~FormatException() override;
};

} // namespace lang
