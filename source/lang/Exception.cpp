/*
 * Exception's out-of-line destructor and a helper that throws its argument.
 */
#include "lang/Exception.h"

namespace lang
{

Exception::~Exception() {}

void throwException(Exception e)
{
    throw e;
}

} // namespace lang
