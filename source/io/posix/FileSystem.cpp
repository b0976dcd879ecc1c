#include "io/FileSystem.h"

#include "io/FileNames.h"

#include <cstdio>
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

long long getFileSize(const std::string& path)
{
    struct stat info;
    if (path.empty() || stat(getOpenPath(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return static_cast<long long>(info.st_size);
}

bool renameFile(const std::string& from, const std::string& to)
{
    return !from.empty() && !to.empty() && rename(getOpenPath(from).c_str(), getOpenPath(to).c_str()) == 0;
}

} // namespace io
