#include "io/FileNames.h"

namespace io
{

std::string getOpenPath(const std::string& path)
{
    // Only a Windows drive ("/C:/..." or "/C:") qualifies; "/a:b/c" is an
    // ordinary POSIX path.
    bool drive = path.size() >= 3 && path[0] == '/' && path[2] == ':' &&
                 ((path[1] >= 'A' && path[1] <= 'Z') || (path[1] >= 'a' && path[1] <= 'z')) &&
                 (path.size() == 3 || path[3] == '/');
    return drive ? path.substr(1) : path;
}

std::string getPathForMessage(const std::string& path)
{
    const size_t limit = 128;
    const size_t tail = 124;
    if (path.size() <= limit)
        return path;
    return "... " + path.substr(path.size() - tail);
}

} // namespace io
