/*
 * Reads a local file through one C stdio FILE. The constructor opens it or throws; read, skip,
 * seek and available all work on that handle, and the destructor closes it. Failures become
 * io::IOException with the path in the message. After a failed read or a failed size query the
 * stream's error flag is cleared.
 */
#include "io/posix/FileInputStreamImpl.h"

#include "io/FileNames.h"
#include "io/IOException.h"

#include <cerrno>
#include <climits>
#include <sys/stat.h>

namespace io
{

FileInputStream::Impl::Impl(const std::string& path) : path(path), file(nullptr)
{
    // The "e" mode letter asks for close-on-exec. errno is saved at once because fstat and fclose
    // below may change it.
    file = fopen(getOpenPath(path).c_str(), "rbe");
    int error = errno;
    if (file)
    {
        // Linux opens a directory for reading; it is no file to read.
        struct stat info;
        if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode))
        {
            fclose(file);
            file = nullptr;
            // The error is reported as EISDIR instead of the success left by fopen.
            error = EISDIR;
        }
    }
    if (!file)
        throw IOException(lang::Format("Failed to open {0} with errno {1}", getPathForMessage(path), error));
}

FileInputStream::Impl::~Impl()
{
    fclose(file);
}

int FileInputStream::Impl::read(void* buffer, int length)
{
    // A short count on its own means end of file and is returned as it is, 0 once at the end; only
    // a stream error throws.
    size_t count = fread(buffer, 1, static_cast<size_t>(length), file);
    if (count < static_cast<size_t>(length) && ferror(file))
    {
        clearerr(file);
        throw IOException(lang::Format("Failed to read {0} bytes from {1}", length, path));
    }
    return static_cast<int>(count);
}

int FileInputStream::Impl::skip(int count)
{
    // Fails when the position would fall before the start of the file.
    if (fseeko(file, count, SEEK_CUR) != 0)
        throw IOException(lang::Format("Failed to skip {0} bytes from {1}", count, path));
    // The requested count is returned even when the new position lies past the end, which fseeko
    // allows.
    return count;
}

bool FileInputStream::Impl::seek(int offset, int whence)
{
    // The caller's 0, 1 and 2 stand for SEEK_SET, SEEK_CUR and SEEK_END.
    static const int WHENCE[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    return fseeko(file, offset, WHENCE[whence]) == 0;
}

int FileInputStream::Impl::available()
{
    // The size comes from seeking to the end and back to the saved position: at position 30 of a
    // 100-byte file, 70 bytes are left.
    off_t position = ftello(file);
    bool ok = position >= 0 && fseeko(file, 0, SEEK_END) == 0;
    off_t end = ok ? ftello(file) : -1;
    ok = ok && end >= 0 && fseeko(file, position, SEEK_SET) == 0;
    if (!ok || ferror(file))
    {
        clearerr(file);
        throw IOException(lang::Format("Failed to seek {0}", path));
    }
    // A position past the end (a skip beyond it) leaves nothing to read.
    off_t left = end - position;
    if (left < 0)
        return 0;
    // The result is capped at INT_MAX because it is returned as an int.
    return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

} // namespace io
