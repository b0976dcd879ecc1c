#include "io/posix/AppDataOutputStreamImpl.h"

#include "io/DataFolders.h"
#include "io/FileNames.h"
#include "io/FileSystem.h"
#include "io/IOException.h"
#include "lang/Log.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace io
{

namespace
{

/// Whether `name` is a temporary of a save whose process has ended.
bool isAbandoned(const std::string& name)
{
    const long writer = AppDataOutputStream::temporaryWriter(name);
    return writer > 0 && AppDataOutputStream::writerHasEnded(writer);
}

/// Whether process `pid` has ended and waits to be reaped, as its parent
/// may for long: the state in /proc/<pid>/stat, after the name in
/// parentheses, which may hold blanks and ')' itself.
bool isZombie(long pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[4096];
    size_t length = 0;
    ssize_t got = 0;
    while (length < sizeof(buffer) && (got = read(fd, buffer + length, sizeof(buffer) - length)) != 0)
    {
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            break;
        }
        length += static_cast<size_t>(got);
    }
    close(fd);
    const std::string stat(buffer, length);
    const size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos || nameEnd + 2 >= stat.size() || stat[nameEnd + 1] != ' ')
        return false;
    const char state = stat[nameEnd + 2];
    return state == 'Z' || state == 'X';
}

/// Removes the temporaries below `folder`, `depth` more folder levels down.
int removeTemporariesIn(const std::string& folder, int depth)
{
    DIR* listing = opendir(getOpenPath(folder).c_str());
    if (!listing)
        return 0;
    int removed = 0;
    std::vector<std::string> folders;
    while (dirent* entry = readdir(listing))
    {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "/" + name;
        struct stat info;
        // lstat: a link is never followed, nor removed.
        if (lstat(getOpenPath(path).c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode))
        {
            if (depth > 0)
                folders.push_back(path);
        }
        else if (S_ISREG(info.st_mode) && isAbandoned(name))
        {
            if (unlink(getOpenPath(path).c_str()) == 0)
                ++removed;
            else if (errno != ENOENT)
                LANG_LOG_ERROR("Failed to remove %s with errno %d", path.c_str(), errno);
        }
    }
    closedir(listing);
    for (const std::string& path : folders)
        removed += removeTemporariesIn(path, depth - 1);
    return removed;
}

/// Creates the temporary of this process for `path` with a random, unused
/// six-letter part, as mkstemp does, but with the permissions that the
/// umask gives a new file. Returns the descriptor (close-on-exec) and sets
/// `tmpPath`, or -1 with errno set.
int createTemporary(const std::string& path, std::string& tmpPath)
{
    static const char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const int attempts = 100;
    for (int i = 0; i < attempts; ++i)
    {
        std::string unique;
        for (int j = 0; j < 6; ++j)
            unique += LETTERS[arc4random_uniform(sizeof(LETTERS) - 1)];
        // The clean-up at start tells from the id whether the save still runs.
        const std::string name = AppDataOutputStream::temporaryName(path, getpid(), unique);
        // O_EXCL: never an existing file, nor the target of a planted link.
        int fd = open(getOpenPath(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
        {
            tmpPath = name;
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

} // namespace

AppDataOutputStream::Impl::Impl(const std::string& path)
    : path(path), file(nullptr), failed(false), writeError(0)
{
    int fd = createTemporary(path, tmpPath);
    if (fd >= 0)
    {
        file = fdopen(fd, "wb");
        if (!file)
        {
            int error = errno;
            ::close(fd);
            unlink(getOpenPath(tmpPath).c_str());
            errno = error;
        }
    }
    if (!file)
    {
        int error = errno;
        throw IOException(lang::Format("Failed to open {0} for writing, with errno {1}", path, error));
    }
}

AppDataOutputStream::Impl::~Impl()
{
    if (!file)
        return;
    try
    {
        close();
    }
    catch (const IOException& e)
    {
        LANG_LOG_ERROR("%s", e.what());
    }
}

int AppDataOutputStream::Impl::write(const void* data, int length)
{
    if (!file)
        throw IOException(lang::Format("Failed to write {1} bytes to {0}", path, length));
    if (length <= 0 || !data)
        return 0;
    size_t count = fwrite(data, 1, static_cast<size_t>(length), file);
    if (count < static_cast<size_t>(length))
    {
        // An incomplete file must never replace the old one.
        failed = true;
        writeError = ferror(file) ? errno : 0;
        if (ferror(file))
            throw IOException(lang::Format("Failed to write {1} bytes to {0}", path, length));
        return 0;
    }
    return length;
}

void AppDataOutputStream::Impl::discard(const char* step, int error)
{
    // Only this stream's own temporary: another one may belong to a save
    // in progress.
    if (unlink(getOpenPath(tmpPath).c_str()) != 0 && errno != ENOENT)
        LANG_LOG_ERROR("Failed to remove %s with errno %d", tmpPath.c_str(), errno);
    throw IOException(lang::Format("Failed to save {0}: {1} failed with errno {2}; the previous file is kept",
                                   path, step, error));
}

bool AppDataOutputStream::Impl::close(bool replace)
{
    if (!file)
        return true;
    // The order matters: the C runtime's buffer must reach the system before
    // the sync, and the file replaces the old one only when every step
    // before the move succeeded.
    FILE* stream = file;
    file = nullptr;
    if (failed)
    {
        fclose(stream);
        discard("write", writeError);
    }
    if (fflush(stream) != 0 || ferror(stream))
    {
        int error = errno;
        fclose(stream);
        discard("flush", error);
    }
    if (fsync(fileno(stream)) != 0 && errno != EINVAL)
    {
        // EINVAL: the file does not support syncing (not a disk file).
        int error = errno;
        fclose(stream);
        discard("sync", error);
    }
    if (fclose(stream) != 0)
        discard("close", errno);
    if (replace ? rename(getOpenPath(tmpPath).c_str(), getOpenPath(path).c_str()) != 0
                : !moveFileIfFree(tmpPath, path))
    {
        if (!replace && errno == EEXIST)
        {
            abandonTemporary();
            return false;
        }
        discard("move", errno);
    }
    syncFolderOf(getOpenPath(path));
    return true;
}

void AppDataOutputStream::Impl::abandon()
{
    if (!file)
        return;
    fclose(file);
    file = nullptr;
    abandonTemporary();
}

void AppDataOutputStream::Impl::abandonTemporary()
{
    if (unlink(getOpenPath(tmpPath).c_str()) != 0 && errno != ENOENT)
        LANG_LOG_ERROR("Failed to remove %s with errno %d", tmpPath.c_str(), errno);
}

bool AppDataOutputStream::writerHasEnded(long writer)
{
    // Any other answer than "no such process" keeps it, unless it is a
    // zombie: the writer may still run, and an id that another process took
    // over cannot be told from it.
    if (kill(static_cast<pid_t>(writer), 0) != 0 && errno == ESRCH)
        return true;
    return isZombie(writer);
}

int AppDataOutputStream::removeTemporaries(const std::string& folder, int depth)
{
    return removeTemporariesIn(folder.empty() ? std::string(".") : folder, depth);
}

AppDataOutputStream::AppDataOutputStream(const std::string& path) : impl(new Impl(makeAppDataFilePath(path)))
{
}

AppDataOutputStream::~AppDataOutputStream() {}

int AppDataOutputStream::write(const void* data, int length)
{
    return impl->write(data, length);
}

void AppDataOutputStream::close()
{
    impl->close();
}

std::string AppDataOutputStream::toString() const
{
    return impl->path;
}

} // namespace io
