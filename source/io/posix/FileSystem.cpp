#include "io/FileSystem.h"

#include "io/FileNames.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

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

bool moveFileIfFree(const std::string& from, const std::string& to)
{
    if (from.empty() || to.empty())
        return false;
    const std::string source = getOpenPath(from);
    const std::string target = getOpenPath(to);
    if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a hard link is made only where no
    // name is.
    if (link(source.c_str(), target.c_str()) != 0)
        return false;
    unlink(source.c_str());
    return true;
}

bool removeFile(const std::string& path)
{
    return !path.empty() && (unlink(getOpenPath(path).c_str()) == 0 || errno == ENOENT);
}

} // namespace io
