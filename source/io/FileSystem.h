#pragma once

#include <string>

namespace io
{

/// Creates one folder at `path` (UTF-8); false when it exists already, its
/// parent is missing or the system refuses.
bool createDirectory(const std::string& path);

/// Whether a file or folder exists at `path` (UTF-8), exactly as written.
bool pathExists(const std::string& path);

/// The size in bytes of the regular file at `path`, without opening it; -1
/// when there is none (missing, a folder, or not accessible).
long long getFileSize(const std::string& path);

/// Moves the file at `from` to `to`, replacing a file there; false when the
/// system refuses.
bool renameFile(const std::string& from, const std::string& to);

/// Moves the file or folder at `from` to `to` only when nothing is at `to`;
/// false when something is (errno EEXIST), `from` is missing or the system
/// refuses (errno tells which).
bool moveFileIfFree(const std::string& from, const std::string& to);

/// Removes the file (or link) at `path`; true when it is gone, also when
/// there was none.
bool removeFile(const std::string& path);

} // namespace io
