#include "gfx/GraphicsException.h"

namespace gfx
{

// Out of line so the class has one home for its vtable and type info.
GraphicsException::~GraphicsException() {}

} // namespace gfx
