/*
 * An out-of-line virtual destructor, so deleting through the interface reaches derived classes.
 */
#include "framework/OSInterface.h"

namespace framework
{

OSInterface::~OSInterface() {}

} // namespace framework
