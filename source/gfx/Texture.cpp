#include "gfx/Texture.h"

namespace gfx
{

// Out of line so the class has one home for its vtable and type info.
Texture::~Texture() {}

} // namespace gfx
