#pragma once

#include "lang/Ptr.h"

namespace gfx
{

class Shader;

/// An effect begun for a scope: begin at construction (its pass count is
/// kept), end when the scope closes. An end that fails while an exception
/// is already unwinding is logged, so the first error is the one that
/// arrives.
class ShaderScope
{
public:
    /// `shader` must not be null; it is retained.
    explicit ShaderScope(Shader* shader);
    ~ShaderScope() noexcept(false);

    ShaderScope(const ShaderScope&) = delete;
    ShaderScope& operator=(const ShaderScope&) = delete;

    int getPassCount() const { return passCount; }

private:
    lang::Ptr<Shader> shader;
    int passCount;
    int uncaughtAtStart;
};

} // namespace gfx
