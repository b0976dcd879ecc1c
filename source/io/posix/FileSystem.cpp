#include "io/FileSystem.h"

#include <sys/stat.h>
#include <sys/types.h>

namespace io
{

bool createDirectory(const std::string& path)
{
    return !path.empty() && mkdir(path.c_str(), 0777) == 0;
}

bool pathExists(const std::string& path)
{
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0;
}

} // namespace io
