#include "gfx/Primitive.h"

namespace gfx
{

// Out of line so the class has one home for its vtable and type info.
Primitive::~Primitive() {}

} // namespace gfx
