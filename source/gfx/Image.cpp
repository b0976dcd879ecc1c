#include "gfx/Image.h"

namespace gfx
{

// Out of line so the class has one home for its vtable and type info.
Image::~Image() {}

} // namespace gfx
