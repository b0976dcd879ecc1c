#include "io/ReplacingFileOutputStream.h"

#include "io/posix/AppDataOutputStreamImpl.h"

namespace io
{

// The writable folder's saves and these share one commit.
ReplacingFileOutputStream::ReplacingFileOutputStream(const std::string& path)
    : impl(new AppDataOutputStream::Impl(path))
{
}

ReplacingFileOutputStream::~ReplacingFileOutputStream()
{
    // Only an explicit close replaces the file.
    impl->abandon();
}

int ReplacingFileOutputStream::write(const void* data, int length)
{
    return impl->write(data, length);
}

void ReplacingFileOutputStream::close()
{
    impl->close();
}

bool ReplacingFileOutputStream::closeIfFree()
{
    return impl->close(false);
}

std::string ReplacingFileOutputStream::toString() const
{
    return impl->path;
}

} // namespace io
