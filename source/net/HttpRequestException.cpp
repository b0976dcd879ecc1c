/*
 * Holds the exception's only out-of-line member, its empty destructor.
 */
#include "net/HttpRequestException.h"

namespace net
{

HttpRequestException::~HttpRequestException() {}

} // namespace net
