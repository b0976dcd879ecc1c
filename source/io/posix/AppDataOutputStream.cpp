#include "io/posix/AppDataOutputStreamImpl.h"

#include "io/DataFolders.h"
#include "io/FileNames.h"
#include "io/IOException.h"
#include "lang/Log.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace io
{

namespace
{

/// Makes the rename durable; a failure here loses nothing, so it is ignored.
void syncFolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

} // namespace

AppDataOutputStream::Impl::Impl(const std::string& path)
    : path(path), tmpPath(path + ".tmp"), file(nullptr), failed(false)
{
    file = fopen(getOpenPath(tmpPath).c_str(), "wbe");
    if (!file)
    {
        int error = errno;
        throw IOException(lang::Format("Failed to open {0} for writing, with errno {1}", path, error));
    }
}

AppDataOutputStream::Impl::~Impl()
{
    commit();
}

int AppDataOutputStream::Impl::write(const void* data, int length)
{
    if (length <= 0 || !data)
        return 0;
    size_t count = fwrite(data, 1, static_cast<size_t>(length), file);
    if (count < static_cast<size_t>(length))
    {
        // An incomplete file must never replace the old one.
        failed = true;
        if (ferror(file))
            throw IOException(lang::Format("Failed to write {1} bytes to {0}", path, length));
        return 0;
    }
    return length;
}

void AppDataOutputStream::Impl::discard(const char* step, int error)
{
    if (unlink(getOpenPath(tmpPath).c_str()) != 0 && errno != ENOENT)
        LANG_LOG_ERROR("Failed to remove %s with errno %d", tmpPath.c_str(), errno);
    LANG_LOG_ERROR("Failed to save %s: %s failed with errno %d; the previous file is kept", path.c_str(),
                   step, error);
}

void AppDataOutputStream::Impl::commit()
{
    // The order matters: the C runtime's buffer must reach the system before
    // the sync, and the file replaces the old one only when every step
    // before the move succeeded.
    if (failed)
    {
        fclose(file);
        discard("write", 0);
        return;
    }
    if (fflush(file) != 0 || ferror(file))
    {
        int error = errno;
        fclose(file);
        discard("flush", error);
        return;
    }
    if (fsync(fileno(file)) != 0 && errno != EINVAL)
    {
        // EINVAL: the file does not support syncing (not a disk file).
        int error = errno;
        fclose(file);
        discard("sync", error);
        return;
    }
    if (fclose(file) != 0)
    {
        discard("close", errno);
        return;
    }
    if (rename(getOpenPath(tmpPath).c_str(), getOpenPath(path).c_str()) != 0)
    {
        // The complete ".tmp" stays beside the old file.
        LANG_LOG_ERROR("Failed to move %s onto %s with errno %d", tmpPath.c_str(), path.c_str(), errno);
        return;
    }
    syncFolderOf(getOpenPath(path));
}

AppDataOutputStream::AppDataOutputStream(const std::string& path) : impl(new Impl(makeAppDataFilePath(path)))
{
}

AppDataOutputStream::~AppDataOutputStream() {}

int AppDataOutputStream::write(const void* data, int length)
{
    return impl->write(data, length);
}

std::string AppDataOutputStream::toString() const
{
    return impl->path;
}

} // namespace io
