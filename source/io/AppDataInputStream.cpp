#include "io/AppDataInputStream.h"

#include "io/DataFolders.h"
#include "io/FileInputStream.h"

namespace io
{

class AppDataInputStream::Impl : public lang::Object
{
public:
    explicit Impl(const std::string& path) : file(makeAppDataFilePath(path)) {}

    FileInputStream file;
};

AppDataInputStream::AppDataInputStream(const std::string& path) : impl(new Impl(path)) {}

AppDataInputStream::~AppDataInputStream() {}

int AppDataInputStream::read(void* buffer, int length)
{
    return impl->file.read(buffer, length);
}

int AppDataInputStream::skip(int count)
{
    return impl->file.skip(count);
}

bool AppDataInputStream::seek(int offset, int whence)
{
    return impl->file.seek(offset, whence);
}

int AppDataInputStream::available()
{
    return impl->file.available();
}

std::string AppDataInputStream::toString() const
{
    return impl->file.toString();
}

} // namespace io
