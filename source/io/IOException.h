#pragma once

#include "lang/Exception.h"

namespace io
{

/// Every failure of the streams, path names and the virtual file system.
class LANG_EXPORT IOException : public lang::Exception
{
public:
    IOException(const lang::Format& message) : lang::Exception(message) {}
    ~IOException() override;
};

} // namespace io
