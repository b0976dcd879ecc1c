#include "lang/ThreadInterruptedException.h"

namespace lang
{

// Out of line, so that the type information has one home.
ThreadInterruptedException::~ThreadInterruptedException()
{
}

} // namespace lang
