#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace writegame
{

/// The record that write_game leaves in a game folder (FILE_NAME): every
/// file it wrote there by path, size and SHA-1, one a line
///     SHA1 SIZE PATH
/// after '#' comment lines. A later write tells its own files, which it
/// replaces, from those that others put there or changed since.
class FolderRecord
{
public:
    /// The record's name in the game folder.
    static const char* const FILE_NAME;
    /// The most bytes a record is read to: lines for far more files than
    /// a game has.
    static const size_t MAX_BYTES;

    struct File
    {
        uint64_t size;
        /// 40 upper-case hexadecimal digits.
        std::string sha1;
    };

    /// Records `bytes` as written at `path` (relative, '/'-separated).
    void add(const std::string& path, const std::string& bytes);
    /// Records a file of `size` bytes whose SHA-1 is `sha1` as written at `path`.
    void add(const std::string& path, uint64_t size, const std::string& sha1);
    /// The file recorded at `path`, or null.
    const File* find(const std::string& path) const;
    /// The folders that hold recorded files, at every level.
    std::set<std::string> folders() const;

    std::string text() const;
    /// The record of `text`. Throws lang::Exception "<fileName>:<line>:
    /// <fault>" at the first line that is not a comment nor SHA1 SIZE PATH.
    static FolderRecord parse(const std::string& text, const std::string& fileName);

private:
    std::map<std::string, File> files;
};

} // namespace writegame
