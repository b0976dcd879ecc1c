// The argument checks of the file stream; the file itself is the backing's.
#include "io/FileInputStream.h"

#include "io/PathName.h"
#include "io/posix/FileInputStreamImpl.h"

namespace io
{

// The backing opens the normalised path, which toString then reports.
FileInputStream::FileInputStream(const std::string& path) : impl(new Impl(PathName(path).toString())) {}

FileInputStream::~FileInputStream() {}

int FileInputStream::read(void* buffer, int length)
{
    // A null buffer or a length of zero or less returns 0 without touching the file.
    if (length <= 0 || !buffer)
        return 0;
    return impl->read(buffer, length);
}

int FileInputStream::skip(int count)
{
    if (count == 0)
        return 0;
    return impl->skip(count);
}

bool FileInputStream::seek(int offset, int whence)
{
    // A whence outside 0 to 2 answers false instead of reaching the backing.
    if (whence < 0 || whence > 2)
        return false;
    return impl->seek(offset, whence);
}

int FileInputStream::available()
{
    return impl->available();
}

std::string FileInputStream::toString() const
{
    return impl->path;
}

} // namespace io
