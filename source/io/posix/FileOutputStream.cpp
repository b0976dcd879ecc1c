/*
 * Writes a local file through a C stdio FILE that the constructor creates or truncates and the
 * destructor closes. The public FileOutputStream forwards write and toString to its Impl, which
 * opens the path after PathName has turned it into a string.
 */
#include "io/posix/FileOutputStreamImpl.h"

#include "io/FileNames.h"
#include "io/IOException.h"
#include "io/PathName.h"
#include "lang/Log.h"

#include <cerrno>

namespace io
{

FileOutputStream::Impl::Impl(const std::string& path) : path(path), file(nullptr)
{
    // "w" truncates an existing file, and "e" sets close-on-exec.
    file = fopen(getOpenPath(path).c_str(), "wbe");
    if (!file)
    {
        int error = errno;
        throw IOException(
            lang::Format("Failed to open {0} for writing with errno {1}", getPathForMessage(path), error));
    }
}

FileOutputStream::Impl::~Impl()
{
    // The close writes out what is still buffered; a destructor cannot
    // report that, so it is logged.
    if (fclose(file) != 0)
        LANG_LOG_ERROR("Failed to close %s with errno %d", path.c_str(), errno);
}

int FileOutputStream::Impl::write(const void* data, int length)
{
    // Nothing to write, or no data, is not an error and returns 0.
    if (length <= 0 || !data)
        return 0;
    size_t count = fwrite(data, 1, static_cast<size_t>(length), file);
    if (count < static_cast<size_t>(length))
    {
        if (ferror(file))
        {
            clearerr(file);
            throw IOException(lang::Format("Failed to write {0} bytes to {1}", length, path));
        }
        // A short write without the error flag set returns 0, not the partial count.
        return 0;
    }
    return length;
}

// The path passes through PathName before the Impl opens it through getOpenPath.
FileOutputStream::FileOutputStream(const std::string& path) : impl(new Impl(PathName(path).toString())) {}

FileOutputStream::~FileOutputStream() {}

int FileOutputStream::write(const void* data, int length)
{
    return impl->write(data, length);
}

std::string FileOutputStream::toString() const
{
    return impl->path;
}

} // namespace io
