// The name rule of the temporaries; the files themselves are the backing's.
#include "io/AppDataOutputStream.h"

namespace io
{

bool AppDataOutputStream::isTemporaryName(const std::string& fileName)
{
    // "." + six letters or digits + ".tmp", after a name of at least one byte.
    const size_t suffix = 1 + 6 + 4;
    if (fileName.size() <= suffix || fileName.compare(fileName.size() - 4, 4, ".tmp") != 0)
        return false;
    const size_t dot = fileName.size() - suffix;
    if (fileName[dot] != '.')
        return false;
    for (size_t i = dot + 1; i < dot + 7; ++i)
    {
        const char c = fileName[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

} // namespace io
