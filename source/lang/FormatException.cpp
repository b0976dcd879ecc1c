#include "lang/FormatException.h"

namespace lang
{

FormatException::~FormatException() {}

} // namespace lang
