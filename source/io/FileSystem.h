#pragma once

#include <cstddef>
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

/// Waits until the file or folder at `path` (no link followed) is on the
/// disk; false when the system reports a fault (errno tells which). Where
/// the file system has nothing to sync, it is done.
bool syncPath(const std::string& path);

/// Syncs the folder that holds `path`, so that a name moved into it lasts;
/// a failure there loses nothing and is ignored.
void syncFolderOf(const std::string& path);

/// Reads the regular file at `path` into `bytes`, no link followed and
/// never waiting on a device or pipe, when it holds at most `maxBytes`;
/// else false, with errno ELOOP for a link, EINVAL for anything but a
/// regular file, EFBIG for a longer one, or the system's fault.
bool readRegularFile(const std::string& path, size_t maxBytes, std::string& bytes);

/// Whether `path` (a system path) still names the file or folder open as
/// `fd`: false once another one was moved to its place. A link at `path` is
/// followed only when `followLink` says so.
bool namesOpenFile(const std::string& path, int fd, bool followLink);

} // namespace io
