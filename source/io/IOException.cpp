#include "io/IOException.h"

namespace io
{

// Out of line so the class has one home for its vtable and type info.
IOException::~IOException() {}

} // namespace io
