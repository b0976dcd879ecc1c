/*
 * Base defaults for context resources: empty destructor, no-op locking, object kind 3.
 */
#include "gfx/ContextObject.h"

namespace gfx
{

ContextObject::~ContextObject() {}

void ContextObject::lock(int) {}

void ContextObject::unlock() {}

int ContextObject::getObjectKind() const
{
    return 3;
}

} // namespace gfx
