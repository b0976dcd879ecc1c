#pragma once

#include "lang/Ptr.h"

namespace gfx
{

class Shader;

/// One pass of a begun effect for a scope: beginPass at construction,
/// endPass when the scope closes. An endPass that fails while an exception
/// is already unwinding is logged, not thrown.
class ShaderPassScope
{
public:
    /// `shader` must not be null; it is retained.
    ShaderPassScope(Shader* shader, int pass);
    ~ShaderPassScope() noexcept(false);

    ShaderPassScope(const ShaderPassScope&) = delete;
    ShaderPassScope& operator=(const ShaderPassScope&) = delete;

private:
    lang::Ptr<Shader> shader;
    int uncaughtAtStart;
};

} // namespace gfx
