/*
 * Holds the two base folder paths, each starting as ".", and joins relative names onto them. The
 * setters change what later make*FilePath calls resolve against. resolveInFolder normalises a
 * name: it folds separators and "." and ".." segments, and it refuses a name that climbs out of
 * its folder, holds a NUL, or starts with a drive.
 */
#include "io/DataFolders.h"

#include "io/PathName.h"
#include "lang/Exception.h"

#include <vector>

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
    // Only the first '/' is dropped, so "/a.png" reaches PathName as "a.png".
    size_t start = !path.empty() && path[0] == '/' ? 1 : 0;
    return PathName(folder.c_str(), path.c_str() + start).toString();
}

bool isDrive(const std::string& segment)
{
    const char c = segment.empty() ? 0 : segment[0];
    return segment.size() == 2 && segment[1] == ':' && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
}

} // namespace

std::string shownName(const std::string& name)
{
    // Each NUL byte becomes a backslash and a 0, so a refused name shows visibly in the error.
    std::string text;
    for (char c : name)
        text += c == '\0' ? std::string("\\0") : std::string(1, c);
    return text;
}

std::string resolveInFolder(const std::string& function, const std::string& name)
{
    // Separators fold wherever they stand, so a leading one names the
    // folder's root and nothing before it.
    bool inside = name.find('\0') == std::string::npos;
    size_t begin = 0;
    std::vector<std::string> segments;
    // The <= lets a trailing separator yield one last empty segment, which is then ignored. For
    // "a/", begin reaches 3 after that segment and the loop stops.
    while (inside && begin <= name.size())
    {
        size_t end = name.find_first_of("/\\", begin);
        if (end == std::string::npos)
            end = name.size();
        const std::string segment = name.substr(begin, end - begin);
        begin = end + 1;
        if (segment == "..")
        {
            // A ".." with nothing left to pop marks the name as outside and ends the loop. For
            // "a/../../b", the first ".." pops "a" and the second fails.
            inside = !segments.empty();
            if (inside)
                segments.pop_back();
        }
        else if (!segment.empty() && segment != ".")
        {
            segments.push_back(segment);
        }
    }
    // Joined to a folder, a drive would start a path of its own.
    if (!inside || (!segments.empty() && isDrive(segments.front())))
        throw lang::Exception(
            lang::Format("{0}: \"{1}\" is not a name inside its folder", function, shownName(name)));
    // Segments are rejoined with '/' only, so "a\b" and "a/./b" both give "a/b".
    std::string resolved;
    for (const std::string& segment : segments)
        resolved += (resolved.empty() ? "" : "/") + segment;
    return resolved;
}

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
