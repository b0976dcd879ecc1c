#include "gfx/LockGuard.h"

#include "gfx/ContextObject.h"
#include "lang/Log.h"

#include <cassert>
#include <exception>

namespace gfx
{

LockGuard::LockGuard(ContextObject* object, int mode)
    : object(object), uncaughtAtStart(std::uncaught_exceptions())
{
    assert(object != nullptr);
    // Should this throw, the member above releases the object and the
    // destructor does not run.
    object->lock(mode);
}

LockGuard::~LockGuard() noexcept(false)
{
    if (std::uncaught_exceptions() <= uncaughtAtStart)
    {
        object->unlock();
        return;
    }
    try
    {
        object->unlock();
    }
    catch (const std::exception& e)
    {
        LANG_LOG_ERROR("unlock failed while unwinding: %s", e.what());
    }
    catch (...)
    {
        LANG_LOG_ERROR("unlock failed while unwinding");
    }
}

} // namespace gfx
