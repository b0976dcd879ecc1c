#include "io/DataFolders.h"

#include "io/PathName.h"

namespace io
{

namespace
{

// Function-local so that they exist before any static initialiser of
// another file asks for them.
std::string& bundlePath()
{
    static std::string path(".");
    return path;
}

std::string& appDataPath()
{
    static std::string path(".");
    return path;
}

std::string makeFolderFilePath(const std::string& folder, const std::string& path)
{
    size_t start = !path.empty() && path[0] == '/' ? 1 : 0;
    return PathName(folder.c_str(), path.c_str() + start).toString();
}

} // namespace

std::string getBundlePath()
{
    return bundlePath();
}

void setBundlePath(const std::string& path)
{
    bundlePath() = path;
}

std::string getAppDataPath()
{
    return appDataPath();
}

void setAppDataPath(const std::string& path)
{
    appDataPath() = path;
}

std::string makeBundleFilePath(const std::string& path)
{
    return makeFolderFilePath(getBundlePath(), path);
}

std::string makeAppDataFilePath(const std::string& path)
{
    return makeFolderFilePath(getAppDataPath(), path);
}

} // namespace io
