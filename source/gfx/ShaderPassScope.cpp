/*
 * Begins one pass of an effect for a scope and ends it when the scope closes.
 */
#include "gfx/ShaderPassScope.h"

#include "gfx/Shader.h"
#include "lang/Log.h"

#include <exception>

namespace gfx
{

ShaderPassScope::ShaderPassScope(Shader* shader, int pass)
    : shader(shader), uncaughtAtStart(std::uncaught_exceptions())
{
    shader->beginPass(pass);
}

ShaderPassScope::~ShaderPassScope() noexcept(false)
{
    // Equal counts mean a normal exit, so an endPass failure propagates to the caller.
    if (std::uncaught_exceptions() == uncaughtAtStart)
    {
        shader->endPass();
        return;
    }
    try
    {
        // The scope is closing through another exception, so this one is logged instead.
        shader->endPass();
    }
    catch (const std::exception& e)
    {
        LANG_LOG_ERROR("endPass failed while unwinding: %s", e.what());
    }
}

} // namespace gfx
