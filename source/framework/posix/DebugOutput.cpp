/*
 * Writes text to standard error, looping over short writes until every byte is out.
 */
#include "framework/posix/DebugOutput.h"

#include <cerrno>
#include <unistd.h>

namespace framework
{

void writeDebugOutput(const std::string& text)
{
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0)
    {
        ssize_t written = ::write(STDERR_FILENO, data, left);
        if (written < 0)
        {
            // An interrupted call is retried; any other error silently drops the rest.
            if (errno == EINTR)
                continue;
            return;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
}

} // namespace framework
