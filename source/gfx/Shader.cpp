#include "gfx/Shader.h"

namespace gfx
{

// Out of line so the class has one home for its vtable and type info.
Shader::~Shader() {}

} // namespace gfx
