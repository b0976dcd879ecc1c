#include "gfx/SceneGuard.h"

#include "gfx/Context.h"
#include "lang/Log.h"

#include <cassert>
#include <exception>

namespace gfx
{

SceneGuard::SceneGuard(Context* context) : context(context), uncaughtAtStart(std::uncaught_exceptions())
{
    assert(context != nullptr);
    // Should this throw, the member above releases the context and the
    // destructor does not run.
    context->beginScene();
}

SceneGuard::~SceneGuard() noexcept(false)
{
    if (std::uncaught_exceptions() <= uncaughtAtStart)
    {
        context->endScene();
        return;
    }
    try
    {
        context->endScene();
    }
    catch (const std::exception& e)
    {
        LANG_LOG_ERROR("endScene failed while unwinding: %s", e.what());
    }
    catch (...)
    {
        LANG_LOG_ERROR("endScene failed while unwinding");
    }
}

} // namespace gfx
