#pragma once

#include "lang/Exception.h"

namespace gfx
{

/// Every failure of the renderer interface, its back ends and the surface code.
class LANG_EXPORT GraphicsException : public lang::Exception
{
public:
    GraphicsException(const lang::Format& message) : lang::Exception(message) {}
    ~GraphicsException() override;
};

} // namespace gfx
