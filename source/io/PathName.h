#pragma once

#include <string>

namespace io
{

/// One path split into drive, directory, base name and extension, kept in a
/// fixed buffer so that splitting and joining never touch the heap.
/// Backslashes become '/', and whole "." and ".." segments are folded.
/// Parts are stored as offsets into the buffer, so copies need no fix-up.
class PathName
{
public:
    static const int BUFFER_SIZE = 500;

    PathName();
    PathName(const char* path);
    PathName(const std::string& path);
    /// Joins `base` and `relative` with one '/' (see set).
    PathName(const char* base, const char* relative);
    PathName(const std::string& base, const std::string& relative);
    PathName(const PathName& base, const PathName& relative);

    /// Builds the path from `base` and, unless null, `relative`: a leading
    /// '/' or '\' of `relative` is dropped when `base` is not empty, and one
    /// '/' joins them. Throws io::IOException when the parts do not fit the
    /// buffer; the path is then empty.
    void set(const char* base, const char* relative);

    std::string toString() const { return getFullPath(); }
    const char* getFullPath() const { return buffer + fullPath; }
    /// Everything through the first ':', or empty.
    const char* getDrive() const { return buffer + drive; }
    /// Everything after the drive through the last '/', or empty.
    const char* getDirectory() const { return buffer + directory; }
    /// The file name before its last '.'.
    const char* getBasename() const { return buffer + basename; }
    /// The file name from its last '.' on, the dot included, or empty.
    const char* getExtension() const { return buffer + extension; }
    /// Base name followed by extension.
    std::string getFileName() const;
    /// The enclosing folder: the path less one trailing '/', cut before its
    /// last '/'; empty when there is none.
    PathName getParent() const;

private:
    /// Takes `bytes` zero-filled bytes of the buffer; returns their offset.
    int allocate(int bytes);
    /// Takes a part of the full path as a new string; returns its offset.
    int copyPart(int begin, int length);
    [[noreturn]] void overflow(double requested, const std::string& pathSoFar);
    void clear();

    char buffer[BUFFER_SIZE];
    int used;
    int fullPath;
    int drive;
    int directory;
    int basename;
    int extension;
};

} // namespace io
