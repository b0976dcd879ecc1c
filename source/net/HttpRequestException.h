#pragma once

#include "lang/Exception.h"

namespace net
{

/// A failed HTTP transfer or a refused request setting.
class LANG_EXPORT HttpRequestException : public lang::Exception
{
public:
    HttpRequestException(const lang::Format& message) : lang::Exception(message) {}
    ~HttpRequestException() override;
};

} // namespace net
