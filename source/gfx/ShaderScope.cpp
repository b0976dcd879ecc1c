/*
 * Begins an effect for a scope, keeps its pass count, and ends it when the scope closes.
 */
#include "gfx/ShaderScope.h"

#include "gfx/Shader.h"
#include "lang/Log.h"

#include <exception>

namespace gfx
{

// If begin throws, construction fails and the destructor never runs, so end is not called.
ShaderScope::ShaderScope(Shader* shader)
    : shader(shader), passCount(shader->begin()), uncaughtAtStart(std::uncaught_exceptions())
{
}

ShaderScope::~ShaderScope() noexcept(false)
{
    if (std::uncaught_exceptions() == uncaughtAtStart)
    {
        shader->end();
        return;
    }
    try
    {
        // Unwinding already: the end failure is logged so the first exception arrives.
        shader->end();
    }
    catch (const std::exception& e)
    {
        LANG_LOG_ERROR("end failed while unwinding: %s", e.what());
    }
}

} // namespace gfx
