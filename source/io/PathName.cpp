#include "io/PathName.h"

#include "io/IOException.h"

#include <cstring>

namespace io
{

namespace
{

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

/// Removes the characters [begin, end) of the terminated text `s`.
void removeRange(char* s, int begin, int end)
{
    int length = static_cast<int>(strlen(s));
    memmove(s + begin, s + end, length - end + 1);
    memset(s + length - (end - begin) + 1, 0, end - begin);
}

bool isDriveLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

/// The length of the root that starts an absolute path: "/", "C:/" or
/// "/C:/"; 0 for a relative path.
int rootLength(const char* s)
{
    int drive = s[0] == '/' ? 1 : 0;
    if (isDriveLetter(s[drive]) && s[drive + 1] == ':' && s[drive + 2] == '/')
        return drive + 3;
    return drive;
}

/// Folds "./" and "dir/../" in place. Only whole segments count, so names
/// that merely contain dots ("b..c", "dir.") are left alone. A path that
/// starts with "../" is left as it is from there on. In an absolute path
/// "../", or a final "..", right after the root is dropped, so the path
/// stays at or below the root.
void foldDots(char* s)
{
    const int root = rootLength(s);
    int p = 0;
    while (s[p] != 0 && s[p + 1] != 0)
    {
        bool segmentStart = p == 0 || s[p - 1] == '/';
        if (segmentStart && p > 0 && p == root && s[p] == '.' && s[p + 1] == '.' && s[p + 2] == 0)
        {
            removeRange(s, p, p + 2);
        }
        else if (segmentStart && s[p] == '.' && s[p + 1] == '.' && s[p + 2] == '/')
        {
            if (p == 0)
                break;
            if (p == root)
            {
                removeRange(s, p, p + 3);
                continue;
            }
            // s[p - 1] is the '/' ending the previous segment; find the one
            // before that segment.
            int r = p - 2;
            while (r >= 0 && s[r] != '/')
                --r;
            removeRange(s, r + 1, p + 3);
            p = r + 1;
        }
        else if (segmentStart && s[p] == '.' && s[p + 1] == '/')
        {
            removeRange(s, p, p + 2);
        }
        else
        {
            ++p;
        }
    }
}

} // namespace

PathName::PathName()
{
    set("", nullptr);
}

PathName::PathName(const char* path)
{
    set(path, nullptr);
}

PathName::PathName(const std::string& path)
{
    set(path.c_str(), nullptr);
}

PathName::PathName(const char* base, const char* relative)
{
    // A null relative part stands for an empty one here: the two-part form
    // always joins.
    set(base, relative ? relative : "");
}

PathName::PathName(const std::string& base, const std::string& relative)
{
    set(base.c_str(), relative.c_str());
}

PathName::PathName(const PathName& base, const PathName& relative)
{
    set(base.getFullPath(), relative.getFullPath());
}

void PathName::clear()
{
    memset(buffer, 0, sizeof(buffer));
    used = 1;
    fullPath = drive = directory = basename = extension = 0;
}

int PathName::allocate(int bytes)
{
    if (used + bytes > BUFFER_SIZE)
        overflow(static_cast<double>(used) + bytes, getFullPath());
    int offset = used;
    memset(buffer + offset, 0, bytes);
    used += bytes;
    return offset;
}

int PathName::copyPart(int begin, int length)
{
    int offset = allocate(length + 1);
    memcpy(buffer + offset, buffer + fullPath + begin, length);
    return offset;
}

void PathName::overflow(double requested, const std::string& pathSoFar)
{
    clear();
    throw IOException(lang::Format("Path name buffer overflow, {0} bytes. Initial path name was \"{1}\".",
                                   requested, pathSoFar));
}

void PathName::set(const char* base, const char* relative)
{
    if (!base)
        base = "";
    if (relative && base[0] != 0 && isSeparator(relative[0]))
        ++relative;

    size_t baseLength = strlen(base);
    size_t relativeLength = relative ? strlen(relative) : 0;
    bool addSeparator = relative && baseLength > 0 && !isSeparator(base[baseLength - 1]);
    size_t fullSize = baseLength + relativeLength + 2;

    // The inputs may point into this buffer: gather the joined text on the
    // stack before the buffer is reset.
    char joined[BUFFER_SIZE];
    if (1 + fullSize > static_cast<size_t>(BUFFER_SIZE))
    {
        std::string text(base);
        if (addSeparator)
            text += '/';
        if (relative)
            text += relative;
        overflow(1.0 + static_cast<double>(fullSize), text);
    }
    memcpy(joined, base, baseLength);
    size_t length = baseLength;
    if (addSeparator)
        joined[length++] = '/';
    if (relative)
    {
        memcpy(joined + length, relative, relativeLength);
        length += relativeLength;
    }
    joined[length] = 0;

    clear();
    fullPath = allocate(static_cast<int>(fullSize));
    char* full = buffer + fullPath;
    memcpy(full, joined, length + 1);
    for (char* c = full; *c; ++c)
    {
        if (*c == '\\')
            *c = '/';
    }
    foldDots(full);

    int fullLength = static_cast<int>(strlen(full));
    const char* colon = strchr(full, ':');
    int driveEnd = colon ? static_cast<int>(colon - full) + 1 : 0;
    if (driveEnd > 0)
        drive = copyPart(0, driveEnd);

    int directoryEnd = driveEnd;
    for (int i = fullLength - 1; i >= driveEnd; --i)
    {
        if (buffer[fullPath + i] == '/')
        {
            directoryEnd = i + 1;
            break;
        }
    }
    if (directoryEnd > driveEnd)
        directory = copyPart(driveEnd, directoryEnd - driveEnd);

    int dot = -1;
    for (int i = fullLength - 1; i >= directoryEnd; --i)
    {
        if (buffer[fullPath + i] == '.')
        {
            dot = i;
            break;
        }
    }
    if (dot >= 0)
    {
        basename = copyPart(directoryEnd, dot - directoryEnd);
        extension = copyPart(dot, fullLength - dot);
    }
    else if (fullLength > directoryEnd)
    {
        basename = copyPart(directoryEnd, fullLength - directoryEnd);
    }
}

std::string PathName::getFileName() const
{
    return std::string(getBasename()) + getExtension();
}

PathName PathName::getParent() const
{
    char text[BUFFER_SIZE];
    strcpy(text, getFullPath());
    size_t length = strlen(text);
    if (length > 0 && text[length - 1] == '/')
        text[--length] = 0;
    char* slash = strrchr(text, '/');
    if (slash)
        *slash = 0;
    else
        text[0] = 0;
    return PathName(text);
}

} // namespace io
