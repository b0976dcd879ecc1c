/*
 * Finds the running program's folder through the kernel's /proc/self/exe link, and cuts a
 * command-line path to its folder at either separator.
 */
#include "framework/sdl/ProgramPath.h"

#include <climits>
#include <cstdlib>

namespace framework
{

std::string getProgramPath()
{
    char* resolved = realpath("/proc/self/exe", nullptr);
    if (!resolved)
        return std::string();
    std::string path(resolved);
    free(resolved);
    return path;
}

std::string getProgramFolder()
{
    std::string path = getProgramPath();
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    // A program in the root, such as "/game", gets "/" rather than an empty folder.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string argumentFolder(const std::string& argument)
{
    size_t cut = argument.find_last_of("/\\");
    if (cut == std::string::npos)
        return std::string();
    // A lone leading '\' names no folder here.
    if (cut == 0)
        return argument.substr(0, 1) == "/" ? std::string("/") : std::string();
    return argument.substr(0, cut);
}

} // namespace framework
