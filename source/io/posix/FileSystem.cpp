/*
 * POSIX wrappers for querying and changing files and folders, reporting failure as false or -1,
 * mostly with errno from the failing call. Most paths go through getOpenPath first, but
 * createDirectory, pathExists and namesOpenFile use theirs as given. moveFileIfFree and
 * syncFolderOf support a save that writes a temporary and then moves it without overwriting.
 * readRegularFile reads a whole file under a size bound.
 */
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
    // The 0777 mode is narrowed by the umask, and an existing folder fails with EEXIST, so false
    // does not mean missing.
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
    // Only a regular file has a size here: a folder, a device or a missing path gives -1.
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
    // RENAME_NOREPLACE fails with EEXIST when the target exists, leaving no gap between the check
    // and the move.
    if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Only a missing flag or a missing system call falls back; EEXIST and other errors return
    // false with errno kept.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a hard link is made only where no
    // name is.
    if (link(source.c_str(), target.c_str()) != 0)
        return false;
    // The old name is removed after the link is made; if that removal fails, both names stay on
    // one file and true is still returned.
    unlink(source.c_str());
    return true;
}

bool removeFile(const std::string& path)
{
    // A file that is already gone counts as removed.
    return !path.empty() && (unlink(getOpenPath(path).c_str()) == 0 || errno == ENOENT);
}

bool syncPath(const std::string& path)
{
    // O_NOFOLLOW makes a symbolic link at the path fail instead of syncing the file it points to.
    const int fd = open(getOpenPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    // EINVAL: the file system has no sync to do.
    const int error = fsync(fd) != 0 && errno != EINVAL ? errno : 0;
    close(fd);
    // errno is set again after close, which could overwrite it.
    errno = error;
    return error == 0;
}

void syncFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // "a/b" syncs "a", "/b" syncs "/", and "b" syncs ".".
    syncPath(slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash));
}

bool readRegularFile(const std::string& path, size_t maxBytes, std::string& bytes)
{
    // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer.
    const int fd = open(getOpenPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info;
    // A file that is not regular, such as a folder or a FIFO, is rejected with EINVAL before any
    // read.
    int error = fstat(fd, &info) != 0 ? errno : !S_ISREG(info.st_mode) ? EINVAL : 0;
    bytes.clear();
    char buffer[65536];
    // The file is read in 64 KiB blocks until end of file. With maxBytes 100 and 80 bytes read, a
    // 30-byte block fails with EFBIG, and bytes keeps the 80.
    while (error == 0)
    {
        const ssize_t count = read(fd, buffer, sizeof(buffer));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
        {
            error = count < 0 ? errno : 0;
            break;
        }
        // The bound holds also for a file that grows while it is read.
        if (size_t(count) > maxBytes - bytes.size())
            error = EFBIG;
        else
            bytes.append(buffer, size_t(count));
    }
    close(fd);
    errno = error;
    // On failure, bytes keeps what was read up to that point.
    return error == 0;
}

bool namesOpenFile(const std::string& path, int fd, bool followLink)
{
    struct stat opened;
    struct stat current;
    if (fd < 0 || fstat(fd, &opened) != 0)
        return false;
    // followLink chooses between stat and lstat, so a link is compared either by the file it names
    // or as itself.
    if ((followLink ? stat(path.c_str(), &current) : lstat(path.c_str(), &current)) != 0)
        return false;
    // The same device and inode means the name still refers to the file open on fd.
    return opened.st_dev == current.st_dev && opened.st_ino == current.st_ino;
}

} // namespace io
