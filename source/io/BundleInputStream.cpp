#include "io/BundleInputStream.h"

#include "io/DataFolders.h"
#include "io/FileInputStream.h"

namespace io
{

class BundleInputStream::Impl : public lang::Object
{
public:
    explicit Impl(const std::string& path) : file(makeBundleFilePath(path)) {}

    FileInputStream file;
};

BundleInputStream::BundleInputStream(const std::string& path) : impl(new Impl(path)) {}

BundleInputStream::~BundleInputStream() {}

int BundleInputStream::read(void* buffer, int length)
{
    return impl->file.read(buffer, length);
}

int BundleInputStream::skip(int count)
{
    return impl->file.skip(count);
}

bool BundleInputStream::seek(int offset, int whence)
{
    return impl->file.seek(offset, whence);
}

int BundleInputStream::available()
{
    return impl->file.available();
}

std::string BundleInputStream::toString() const
{
    return impl->file.toString();
}

} // namespace io
